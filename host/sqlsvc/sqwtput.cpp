// sqwtput: serialises a tree (a stored view's body, a CHECK condition) into a chain of
// pool pieces {next, 32-bit length, bytes} whose bytes, read in order, are the 4-byte
// body length and the body (layout in sqwtree.h). The walk keeps its own stack, so a
// deep tree cannot overflow the machine stack.
#include <new>

#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqlsvc.h"
#include "host/sqlsvc/sqwtree.h"

namespace qen::host::sqlsvc {

namespace {

constexpr int32_t kPieceBytes = 65536;
constexpr int kILVW = 96;
constexpr uint32_t kViewAssociation = 0x80;

void put_node_head(tree_writer& w, const node* n) {
  w.u16(n->kind);
  w.i16(n->type);
  // A view association belongs to one statement's run and is not kept; its flag goes
  // with it so that no reader looks for an association that is not there.
  const bool ident = n->kind == kILVW && n->extra != nullptr && !(n->flags & kViewAssociation);
  uint32_t flags = n->flags;
  if (!ident) flags &= ~kViewAssociation;
  w.u32(flags);
  w.u32(n->flags2);
  w.raw(&n->tags, 32);
  if (ident) {
    const auto* t = static_cast<const table_ident*>(n->extra);
    w.u8(1);
    w.raw(t->name, 32);
    w.i16(t->name_length);
    w.raw(t->alias, 32);
    w.i16(t->alias_length);
    w.i32(t->alias_given);
  } else {
    w.u8(0);
  }
}

}  // namespace

int32_t write_tree(const node* root, tree_writer& w) {
  w.raw(kTreeMarker, 5);
  w.u32(kTreeFormat);
  const size_t count_at = w.bytes.size();
  w.u32(0);
  uint32_t nodes = 0;
  struct frame {
    const node* n;
    int32_t next;
  };
  std::vector<frame> stack;
  auto entry = [&](const node* n) -> bool {
    if (n == nullptr) {
      w.u8(0);
      return true;
    }
    w.u8(1);
    ++nodes;
    put_node_head(w, n);
    if (is_leaf(n)) {
      put_leaf(w, n);
      return true;
    }
    w.u32(static_cast<uint32_t>(nchildren(n)));
    if (stack.size() >= static_cast<size_t>(kMaxTreeDepth)) return false;
    stack.push_back({n, 0});
    return true;
  };
  if (!entry(root)) return kTreeTooDeep;
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.next >= nchildren(f.n)) {
      stack.pop_back();
      continue;
    }
    const node* c = child_at(f.n, f.next++);
    if (!entry(c)) return kTreeTooDeep;
  }
  w.raw(kTreeMarker, 5);
  std::memcpy(w.bytes.data() + count_at, &nodes, 4);
  return 0;
}

int32_t serialise_tree(const node* root, std::vector<uint8_t>* out) {
  tree_writer w;
  w.u32(0);  // body length, filled below
  const int32_t rc = write_tree(root, w);
  if (rc < 0) return rc;
  const uint32_t body = static_cast<uint32_t>(w.bytes.size() - 4);
  std::memcpy(w.bytes.data(), &body, 4);
  *out = std::move(w.bytes);
  return 0;
}

namespace {

int32_t h_sqwtput(sql_node* tree, host_pool* pool, qen::sqlsvc::tree_piece** first) {
  using qen::sqlsvc::tree_piece;
  if (first == nullptr || pool == nullptr) return kTreeBadNode;
  *first = nullptr;
  std::vector<uint8_t> bytes;
  int32_t rc;
  try {
    rc = serialise_tree(tree, &bytes);
  } catch (const std::bad_alloc&) {
    rc = kTreeNoMemory;
  }
  if (rc < 0) return rc;
  tree_piece** link = first;
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min(bytes.size() - at, static_cast<size_t>(kPieceBytes));
    auto* piece = static_cast<tree_piece*>(
        pool->methods->allocate(pool, offsetof(tree_piece, bytes) + n, 0x2000));
    if (piece == nullptr) {
      // Give back what was made: the caller sees no chain at all.
      for (tree_piece* p = *first; p;) {
        tree_piece* next = p->next;
        pool->methods->release(pool, p, offsetof(tree_piece, bytes) + static_cast<size_t>(p->length), 0);
        p = next;
      }
      *first = nullptr;
      return kTreeNoMemory;
    }
    piece->next = nullptr;
    piece->length = static_cast<int32_t>(n);
    std::memcpy(piece->bytes, bytes.data() + at, n);
    *link = piece;
    link = &piece->next;
    at += n;
  }
  return 0;
}

registrar r([] { QEN_PROVIDE(sqwtput, &h_sqwtput); });

}  // namespace
}  // namespace qen::host::sqlsvc
