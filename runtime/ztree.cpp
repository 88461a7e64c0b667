// The intrusive height-balanced (AVL) tree with a single rebalancing point per insert.
#include "runtime/ztree.h"

#include <cstring>

#include "host/abi/m197_debug.h"

namespace {

// Keeps records in a balanced search tree threaded through the header at the start of each record,
// so insertion allocates nothing. Lookup and insertion descend through one shared comparison that
// reduces results to -1, 0 or 1. Insertion then corrects the balances along the new record's path
// and rotates at one place at most. The tree does not store its key description, so calls on one
// tree must agree on n, off and the comparator.
ztree_link* L(void* p) { return static_cast<ztree_link*>(p); }

int32_t compare_keys(const void* r, const void* t, int32_t n, int32_t off, ztree_compare c) {
  if (c) {
    int32_t v = c(r, t, n, off);
    return v < 0 ? -1 : v > 0 ? 1 : 0;
  }
  if (n > 0) return ztrecc(r, t, n, off);
  double x, y;
  // Copying the bytes lets the key sit at an offset that is not aligned for a double.
  std::memcpy(&x, static_cast<const uint8_t*>(r) + off, 8);
  std::memcpy(&y, static_cast<const uint8_t*>(t) + off, 8);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

int32_t ztrecc(const void* a, const void* b, int32_t n, int32_t off) {
  int v = std::memcmp(static_cast<const uint8_t*>(a) + off, static_cast<const uint8_t*>(b) + off, static_cast<size_t>(n));
  return v < 0 ? -1 : v > 0 ? 1 : 0;
}

void* ztrefdf(void** root, const void* key, int32_t n, int32_t off, ztree_compare c) {
  void* t = root ? *root : nullptr;
  while (t) {
    int32_t v = compare_keys(key, t, n, off, c);
    if (v == 0) return t;
    t = v < 0 ? L(t)->left : L(t)->right;
  }
  return nullptr;
}

void* ztrebdf(void** root, void* record, int32_t n, int32_t off, ztree_compare c) {
  ztree_link* q = L(record);
  if (*root == nullptr) {
    q->left = q->right = nullptr;
    q->balance = 0;
    *root = record;
    return record;
  }
  // Step 1: find the place, remembering the last unbalanced record A and its parent.
  void* a = *root;
  void* a_parent = nullptr;
  void* parent = nullptr;
  void* p = *root;
  int32_t dir = 0;
  // The descent changes no link or balance, so meeting an equal key can return with the tree as it
  // was.
  while (p) {
    dir = compare_keys(record, p, n, off, c);
    if (dir == 0) return p;
    if (L(p)->balance != 0) {
      // Records on the path below the final A all have balance 0, so added height passes through
      // them and is settled at A.
      a = p;
      a_parent = parent;
    }
    parent = p;
    p = dir < 0 ? L(p)->left : L(p)->right;
  }
  q->left = q->right = nullptr;
  q->balance = 0;
  if (dir < 0) L(parent)->left = record;
  else L(parent)->right = record;

  // Step 2: balances from S down to the new record's parent.
  int32_t da = compare_keys(record, a, n, off, c);
  void* s = da < 0 ? L(a)->left : L(a)->right;
  for (p = s; p != record;) {
    int32_t v = compare_keys(record, p, n, off, c);
    // The descent met no equal key, so a zero here means the comparison contradicts itself.
    if (v == 0) {
      xebug("ztrebld: invalid compare");
      return nullptr;
    }
    L(p)->balance = static_cast<int16_t>(v < 0 ? -1 : 1);
    p = v < 0 ? L(p)->left : L(p)->right;
  }

  // Step 3: rebalance at A.
  int16_t sa = static_cast<int16_t>(da < 0 ? -1 : 1);
  ztree_link* A = L(a);
  // A can be even only when it is still the root and the whole path was even; the tree just grows
  // one level.
  if (A->balance == 0) {
    A->balance = sa;
    return record;
  }
  // The new record went to the lower side, so A becomes even and its height does not change.
  if (A->balance == -sa) {
    A->balance = 0;
    return record;
  }
  ztree_link* S = L(s);
  void* top;
  // S leans the same way as A: inserting 1, 2, 3 makes A 1 and S 2, and 2 ends on top.
  if (S->balance == sa) {
    // Single rotation.
    if (sa < 0) {
      A->left = S->right;
      S->right = a;
    } else {
      A->right = S->left;
      S->left = a;
    }
    A->balance = S->balance = 0;
    top = s;
  } else {
    // Double rotation through R, S's child toward -a.
    void* r = sa < 0 ? S->right : S->left;
    // Inserting 3, 1, 2 makes A 3, S 1 and R 2; R rises above both and hands its two subtrees to
    // them.
    ztree_link* R = L(r);
    if (sa < 0) {
      S->right = R->left;
      A->left = R->right;
      R->left = s;
      R->right = a;
    } else {
      S->left = R->right;
      A->right = R->left;
      R->right = s;
      R->left = a;
    }
    // Whichever of A and S receives R's lower subtree ends up leaning away from it. If R is the
    // new record itself, both become even.
    if (R->balance == sa) {
      A->balance = static_cast<int16_t>(-sa);
      S->balance = 0;
    } else if (R->balance == -sa) {
      S->balance = sa;
      A->balance = 0;
    } else {
      S->balance = A->balance = 0;
    }
    R->balance = 0;
    top = r;
  }
  // The rotated part is hung where A was; without a parent, A was the root, so the caller's root
  // pointer changes.
  if (a_parent == nullptr) *root = top;
  else if (L(a_parent)->left == a) L(a_parent)->left = top;
  else L(a_parent)->right = top;
  return record;
}
