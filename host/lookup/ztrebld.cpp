// `ztrebld` and `ztrelst`: the host's lookup tree over records that carry their own
// links (module 10). Insertion allocates nothing; an equal key returns the record already
// there, which is how callers find duplicates. `ztrelst` threads the records into a list
// in key order once the caller is done inserting.
#include <cstddef>
#include <cstring>
#include <vector>

#include "host/abi/m010_lookup.h"
#include "host/abi/m197_debug.h"
#include "host/kernel/kernel.h"
#include "runtime/ztree.h"

namespace qen::host::trees {
namespace {

// `ztrelst` also lists trees that the runtime's own tree routines built.
static_assert(sizeof(lookup_links) == sizeof(ztree_link) && offsetof(lookup_links, right) == offsetof(ztree_link, right) &&
              offsetof(lookup_links, balance) == offsetof(ztree_link, balance));

lookup_links* links(void* record) { return static_cast<lookup_links*>(record); }

int compare(const void* a, const void* b, int32_t n, int32_t off) {
  const auto* pa = static_cast<const unsigned char*>(a) + off;
  const auto* pb = static_cast<const unsigned char*>(b) + off;
  if (n < 0) {
    double x, y;
    std::memcpy(&x, pa, 8);
    std::memcpy(&y, pb, 8);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  int c = std::memcmp(pa, pb, static_cast<size_t>(n));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void*& child(void* t, int dir) { return dir < 0 ? links(t)->left : links(t)->right; }

// Height-balanced insertion with one rebalancing point (the last unbalanced record on
// the path).
void* l_ztrebld(void** root, void* record, int32_t n, int32_t off) {
  if (root == nullptr || record == nullptr || n == 0) return nullptr;
  links(record)->left = links(record)->right = nullptr;
  links(record)->balance = 0;
  if (*root == nullptr) {
    *root = record;
    return record;
  }
  void* a = *root;         // rebalancing point
  void* a_parent = nullptr;
  void* parent = nullptr;
  void* t = *root;
  for (;;) {
    int c = compare(record, t, n, off);
    if (c == 0) return t;
    if (links(t)->balance != 0) {
      a = t;
      a_parent = parent;
    }
    void*& next = child(t, c);
    if (next == nullptr) {
      next = record;
      break;
    }
    parent = t;
    t = next;
  }
  int a_dir = compare(record, a, n, off);
  void* s = child(a, a_dir);
  for (void* p = s; p != record;) {
    int c = compare(record, p, n, off);
    if (c == 0) {
      xebug("ztrebld: invalid compare");
      return nullptr;
    }
    links(p)->balance = static_cast<int16_t>(c);
    p = child(p, c);
  }
  int16_t ab = links(a)->balance;
  if (ab == 0) {
    links(a)->balance = static_cast<int16_t>(a_dir);
    return record;
  }
  if (ab == -a_dir) {
    links(a)->balance = 0;
    return record;
  }
  void* top;
  if (links(s)->balance == a_dir) {  // single rotation
    child(a, a_dir) = child(s, -a_dir);
    child(s, -a_dir) = a;
    links(a)->balance = links(s)->balance = 0;
    top = s;
  } else {  // double rotation through R, S's child toward -a
    void* r = child(s, -a_dir);
    child(s, -a_dir) = child(r, a_dir);
    child(a, a_dir) = child(r, -a_dir);
    child(r, a_dir) = s;
    child(r, -a_dir) = a;
    int16_t rb = links(r)->balance;
    links(a)->balance = static_cast<int16_t>(rb == a_dir ? -a_dir : 0);
    links(s)->balance = static_cast<int16_t>(rb == -a_dir ? a_dir : 0);
    links(r)->balance = 0;
    top = r;
  }
  if (a_parent == nullptr) {
    *root = top;
  } else if (links(a_parent)->left == a) {
    links(a_parent)->left = top;
  } else {
    links(a_parent)->right = top;
  }
  return record;
}

void* l_ztrelst(void** root) {
  if (root == nullptr || *root == nullptr) return nullptr;
  // In-order walk; each record is linked to the next once it is passed.
  std::vector<void*> stack;
  void* head = nullptr;
  void* last = nullptr;
  void* t = *root;
  while (t != nullptr || !stack.empty()) {
    while (t != nullptr) {
      stack.push_back(t);
      t = links(t)->left;
    }
    t = stack.back();
    stack.pop_back();
    void* right = links(t)->right;
    links(t)->left = links(t)->right = nullptr;
    links(t)->balance = 0;
    if (last == nullptr) {
      head = t;
    } else {
      links(last)->left = t;
    }
    last = t;
    t = right;
  }
  *root = head;
  return head;
}

registrar r([] {
  QEN_PROVIDE(ztrebld, &l_ztrebld);
  QEN_PROVIDE(ztrelst, &l_ztrelst);
});

}  // namespace
}  // namespace qen::host::trees
