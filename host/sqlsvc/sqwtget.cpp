// sqwtget: rebuilds a tree from a serialised body (layout in sqwtree.h) into an empty
// node the caller provides. The body comes from a file, so nothing in it is trusted:
// every kind, count and length is checked against the vocabulary and against the bytes
// that remain and every node against the slot rules of its kind (sqwshape.cpp), and a
// damaged body fails with 0x8001D00E leaving no node behind.
#include <cstdlib>
#include <new>

#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqlsvc.h"
#include "host/sqlsvc/sqwtree.h"

namespace qen::host::sqlsvc {

namespace {

constexpr int kILVW = 96;
constexpr size_t kMinEntry = 1;                        // an empty slot
constexpr size_t kMinNode = 1 + 2 + 2 + 4 + 4 + 32 + 1 + 4;  // the smallest leaf entry

// Reads one node's head into n (already allocated with its kind); false when damaged.
bool get_node_head(tree_reader& r, node* n, uint16_t kind, void* gcb) {
  n->type = r.i16();
  // A view association is never stored, so its flag cannot be trusted from a file.
  n->flags = r.u32() & ~static_cast<uint32_t>(NF_VIEW_ASSOC);
  n->flags2 = r.u32();
  r.take(&n->tags, 32);
  const uint8_t extra = r.u8();
  if (r.bad || extra > 1) return false;
  if (extra == 1) {
    if (kind != kILVW) return false;
    auto* t = static_cast<table_ident*>(alloc_bytes(gcb, sizeof(table_ident)));
    if (t == nullptr) return false;
    n->extra = t;  // hung at once, so that a failure below frees it with the node
    r.take(t->name, 32);
    t->name_length = r.i16();
    r.take(t->alias, 32);
    t->alias_length = r.i16();
    t->alias_given = r.i32();
    if (r.bad || t->name_length < 0 || t->name_length > 32 || t->alias_length < 0 ||
        t->alias_length > 32)
      return false;
  }
  return !r.bad;
}

}  // namespace

int32_t read_tree(tree_reader& r, void* gcb, node* root) {
  char mark[5];
  r.take(mark, 5);
  const uint32_t format = r.u32();
  const uint32_t declared = r.u32();
  if (r.bad || std::memcmp(mark, kTreeMarker, 5) != 0 || format != kTreeFormat) return kTreeDamaged;
  if (declared == 0 || declared > r.left() / kMinNode + 1) return kTreeDamaged;

  const node saved = *root;  // given back on failure
  struct frame {
    node* n;
    uint32_t count;
    uint32_t next;
  };
  std::vector<frame> stack;
  uint32_t nodes = 0;
  bool ok = true;

  // One entry into `target` (the root) or as child `index` of `parent`.
  auto entry = [&](node* parent, uint32_t index, node* target) -> bool {
    const uint8_t present = r.u8();
    if (r.bad || present > 1) return false;
    if (present == 0) return target == nullptr;  // the root is never an empty slot
    const uint16_t kind = r.u16();
    if (r.bad || !known_kind(kind)) return false;
    if (++nodes > declared) return false;
    node* n = target;
    if (n == nullptr) {
      n = new_node(gcb, kind);
      if (n == nullptr) return false;
      set_child(gcb, parent, static_cast<int32_t>(index), n);
    } else {
      n->kind = kind;
    }
    if (!get_node_head(r, n, kind, gcb)) return false;
    if (is_leaf(n)) return get_leaf(r, n, gcb) && !r.bad;
    const uint32_t count = r.u32();
    // Each child takes at least one byte, so a count above what is left is a lie.
    if (r.bad || count > kMaxChildren || count > r.left() / kMinEntry) return false;
    if (stack.size() >= static_cast<size_t>(kMaxTreeDepth)) return false;
    stack.push_back({n, count, 0});
    return true;
  };

  ok = entry(nullptr, 0, root);
  while (ok && !stack.empty()) {
    frame& f = stack.back();
    if (f.next >= f.count) {
      // Trailing empty slots still count as children.
      if (nchildren(f.n) < static_cast<int32_t>(f.count)) set_count(gcb, f.n, static_cast<int32_t>(f.count));
      ok = shape_ok(f.n);
      stack.pop_back();
      continue;
    }
    node* parent = f.n;
    const uint32_t index = f.next++;
    ok = entry(parent, index, nullptr);
  }
  if (ok) {
    r.take(mark, 5);
    ok = !r.bad && std::memcmp(mark, kTreeMarker, 5) == 0 && nodes == declared && r.left() == 0;
  }
  if (!ok) {
    // Everything built hangs under the root: free it all and give the root back as it was.
    release_children(gcb, root);
    if (gcb == nullptr && root->kind == kILVW && root->extra != saved.extra) std::free(root->extra);
    *root = saved;
    return kTreeDamaged;
  }
  return 0;
}

// A self-contained copy (clone_tree storage) from bytes with the 4-byte length prefix
// left off: used for CHECK conditions, which live beyond any statement.
node* read_tree_clone(const uint8_t* body, int32_t length, int32_t* rc) {
  if (body == nullptr || length <= 0) {
    if (rc) *rc = kTreeDamaged;
    return nullptr;
  }
  node* root = new_node(nullptr, kNULL);
  if (root == nullptr) {
    if (rc) *rc = kTreeNoMemory;
    return nullptr;
  }
  tree_reader r{body, body + length};
  const int32_t code = read_tree(r, nullptr, root);
  if (rc) *rc = code;
  if (code < 0) {
    free_tree(nullptr, root);
    return nullptr;
  }
  return root;
}

namespace {

// body/length: the body without its 4-byte length (the view reader has taken that off).
int32_t h_sqwtget(SQLGCB* gcb, const uint8_t* body, int32_t length, sql_node* root) {
  if (root == nullptr || body == nullptr || length < 10 || nchildren(root) != 0) return kTreeDamaged;
  if (std::memcmp(body, body + length - 5, 5) != 0) return kTreeDamaged;
  tree_reader r{body, body + length};
  try {
    return read_tree(r, statement_store(gcb), root);
  } catch (const std::bad_alloc&) {
    release_children(statement_store(gcb), root);
    return kTreeNoMemory;
  }
}

registrar r([] { QEN_PROVIDE(sqwtget, &h_sqwtget); });

}  // namespace
}  // namespace qen::host::sqlsvc
