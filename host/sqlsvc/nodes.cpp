// Node storage of module 37: allocation, child slots through continuation blocks, freeing,
// copying and compacting of statement trees, and owned leaf texts.
//
// Every node and every owned text carries a small header (its pool, a mark, its owner), so
// that a single node can go back to the pool it came from and a text is freed only by the
// leaf that owns it (a byte copy of a leaf shares the text but never frees it). A node
// without the mark was not made here; it is left alone rather than freed.
#include <cstring>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/nodes.h"
#include "records/sql_node.h"

namespace qen::host::nodes {
namespace {

constexpr uint32_t kNodeMark = 0x514E4F44u;  // "QNOD"
constexpr uint32_t kTextMark = 0x51545854u;  // "QTXT"
constexpr uint32_t kDeadMark = 0x44454144u;  // freed
constexpr uint16_t kOwnsText = 0x1;          // reserved0: the text block is this leaf's

struct alignas(16) block_header {
  host_pool* pool;
  const void* owner;  // texts: the owning leaf
  uint32_t mark;
  uint32_t size;
};

host_pool* pick_pool(SQLGCB* gcb) {
  if (gcb && gcb->stmt_pool) return gcb->stmt_pool;
  if (gcb && gcb->aux_stmt_pool) return gcb->aux_stmt_pool;
  return global()->global_pool;
}

void* raw_alloc(host_pool* pool, size_t size, uint32_t mark, const void* owner) {
  auto* h = static_cast<block_header*>(pool->methods->allocate(pool, sizeof(block_header) + size, 0x2000));
  if (h == nullptr) return nullptr;
  std::memset(h, 0, sizeof(block_header) + size);
  h->pool = pool;
  h->owner = owner;
  h->mark = mark;
  h->size = static_cast<uint32_t>(size);
  return h + 1;
}

block_header* header_of(const void* p) {
  return const_cast<block_header*>(static_cast<const block_header*>(p) - 1);
}

void raw_free(void* p) {
  block_header* h = header_of(p);
  h->mark = kDeadMark;
  h->pool->methods->release(h->pool, h, sizeof(block_header) + h->size, 0);
}

bool text_kind(uint16_t kind) {
  return kind == NK_LITC || kind == NK_LABL || kind == NK_EXTQ || kind == NK_CMSG;
}

// Number of continuation blocks a node of `count` children has.
int32_t block_count(int32_t count) { return count <= 0 ? 0 : (count - 1) / kNodeSlots; }

// The word holding child i; i == count names the extra pointer, which after a full last
// block is that block's continuation word. Null on a broken chain.
sql_node** slot_of(sql_node* n, int32_t i) {
  bool in_link = i == n->count && i > 0 && i % kNodeSlots == 0;
  int32_t block = in_link ? i / kNodeSlots - 1 : i / kNodeSlots;
  sql_node* b = chain_block(n, block);
  if (b == nullptr) return nullptr;
  return in_link ? &b->continuation : &b->child[i % kNodeSlots];
}

[[noreturn]] void out_of_memory() { abort_with(1016, 0x80000803u); }

void free_text(sql_node* n) {
  if (!(n->reserved0 & kOwnsText)) return;
  n->reserved0 &= static_cast<uint16_t>(~kOwnsText);
  leaf_text* t = as_text(n);
  if (t->text == nullptr || t->text == t->inline_text) return;
  block_header* h = header_of(t->text);
  if (h->mark != kTextMark || h->owner != n) return;  // a copy's view of another leaf's text
  raw_free(t->text);
  t->text = nullptr;
}

void free_one(sql_node* n) {
  if (n == nullptr || header_of(n)->mark != kNodeMark) return;
  if (!holds_children(n)) {
    if (text_kind(n->kind)) free_text(n);
  } else {
    int32_t blocks = block_count(n->count);
    sql_node* b = n->continuation;
    for (int32_t k = 0; k < blocks && b; ++k) {
      sql_node* next = b->continuation;
      if (header_of(b)->mark == kNodeMark) raw_free(b);
      b = next;
    }
  }
  raw_free(n);
}

}  // namespace

sql_node* alloc(SQLGCB* gcb, int32_t kind) {
  void* p = raw_alloc(pick_pool(gcb), sizeof(sql_node), kNodeMark, nullptr);
  if (p == nullptr) out_of_memory();
  auto* n = static_cast<sql_node*>(p);
  n->kind = static_cast<uint16_t>(kind);
  return n;
}

namespace {

// Child `child` after the last one, `last` being the parent's last block (null: found by
// walking the chain). Returns the last block afterwards, or null, changing nothing, when
// the chain is broken. The extra pointer after the last child moves one slot on; after a
// full block it is that block's continuation word, and it moves into the new block.
sql_node* append_at_end(SQLGCB* gcb, sql_node* parent, sql_node* last, sql_node* child) {
  const int32_t index = parent->count;
  if (last == nullptr) {
    last = chain_block(parent, block_count(index));
    if (last == nullptr) return nullptr;
  }
  if (index > 0 && index % kNodeSlots == 0) {
    sql_node* extra = last->continuation;
    sql_node* block = alloc(gcb, 0);
    last->continuation = block;
    block->child[0] = child;
    block->child[1] = extra;
    parent->count = index + 1;
    return block;
  }
  const int32_t at = index % kNodeSlots;
  sql_node* extra = last->child[at];
  last->child[at] = child;
  parent->count = index + 1;
  if (at + 1 < kNodeSlots) last->child[at + 1] = extra;
  else last->continuation = extra;
  return last;
}

}  // namespace

sql_node* get(const sql_node* n, int32_t i) {
  if (n == nullptr || !holds_children(n) || i < 0 || i >= n->count) return nullptr;
  const sql_node* b = chain_block(n, i / kNodeSlots);
  return b ? b->child[i % kNodeSlots] : nullptr;
}

void set(SQLGCB* gcb, sql_node* parent, int32_t index, sql_node* child) {
  if (parent == nullptr || !holds_children(parent)) return;
  if (index < 0) index = parent->count;
  // Appending, the common case of a growing list: one walk to the last block.
  if (index == parent->count && append_at_end(gcb, parent, nullptr, child) != nullptr) return;
  if (index >= parent->count) {
    // Keep the extra pointer after the last child: it moves to the new end.
    sql_node** old_extra = slot_of(parent, parent->count);
    sql_node* extra = old_extra ? *old_extra : nullptr;
    if (old_extra) *old_extra = nullptr;
    int32_t need = block_count(index + 1);
    sql_node* b = parent;
    for (int32_t k = 0; k < need; ++k) {
      if (b->continuation == nullptr) b->continuation = alloc(gcb, 0);
      b = b->continuation;
    }
    parent->count = index + 1;
    if (sql_node** e = slot_of(parent, parent->count)) *e = extra;
  }
  if (sql_node** s = slot_of(parent, index)) *s = child;
}

sql_node* append(SQLGCB* gcb, sql_node* parent, sql_node* last, sql_node* child) {
  if (parent == nullptr || !holds_children(parent)) return nullptr;
  if (sql_node* end = append_at_end(gcb, parent, last, child)) return end;
  set(gcb, parent, parent->count, child);  // a broken chain: the general path repairs what it can
  return nullptr;
}

void free_node(SQLGCB*, sql_node** node) {
  if (node == nullptr) return;
  free_one(*node);
  *node = nullptr;
}

void free_tree(SQLGCB*, sql_node** tree) {
  if (tree == nullptr || *tree == nullptr) return;
  std::vector<sql_node*> work{*tree};
  *tree = nullptr;
  while (!work.empty()) {
    sql_node* n = work.back();
    work.pop_back();
    if (header_of(n)->mark != kNodeMark) continue;
    if (holds_children(n))
      for (int32_t i = 0; i < n->count; ++i)
        if (sql_node* c = get(n, i)) work.push_back(c);
    free_one(n);
  }
}

int32_t set_text(SQLGCB* gcb, sql_node* leaf, const char* text, int32_t length) {
  if (leaf == nullptr || !text_kind(leaf->kind)) return 0;
  if (length < 0) length = 0;
  if (length > 32767) length = 32767;
  free_text(leaf);
  leaf_text* t = as_text(leaf);
  if (length + 1 <= kLeafInlineText) {
    std::memset(t->inline_text, 0, sizeof t->inline_text);
    if (length) std::memcpy(t->inline_text, text, static_cast<size_t>(length));
    t->text = t->inline_text;
  } else {
    host_pool* pool = header_of(leaf)->mark == kNodeMark ? header_of(leaf)->pool : pick_pool(gcb);
    auto* p = static_cast<char*>(raw_alloc(pool, static_cast<size_t>(length) + 1, kTextMark, leaf));
    if (p == nullptr) return kOutOfMemory;
    std::memcpy(p, text, static_cast<size_t>(length));
    t->text = p;
    leaf->reserved0 |= kOwnsText;
  }
  t->length = static_cast<int16_t>(length);
  return 0;
}

namespace {
// One node's own fields into a fresh node (children are hung by the caller).
sql_node* copy_one(SQLGCB* gcb, const sql_node* from) {
  sql_node* to = alloc(gcb, from->kind);
  if (!holds_children(from)) {
    std::memcpy(to, from, sizeof(sql_node));
    to->reserved0 = 0;
    if (text_kind(from->kind)) {
      const leaf_text* t = as_text(from);
      if (t->text) set_text(gcb, to, t->text, t->length);
    }
    return to;
  }
  to->type = from->type;
  to->scratch = from->scratch;
  to->flags = from->flags;
  to->flags2 = from->flags2;
  to->link = from->link;
  to->code_thread = from->code_thread;
  to->tags = from->tags;
  to->extra = from->extra;
  return to;
}
}  // namespace

sql_node* copy_tree(SQLGCB* gcb, const sql_node* node) {
  if (node == nullptr) return nullptr;
  struct pending {
    const sql_node* from;
    sql_node* to;
  };
  sql_node* root = copy_one(gcb, node);
  std::vector<pending> work{{node, root}};
  while (!work.empty()) {
    pending p = work.back();
    work.pop_back();
    if (!holds_children(p.from)) continue;
    if (p.from->count > 0) set(gcb, p.to, p.from->count - 1, nullptr);
    // Both chains are walked block by block, side by side: a list of n children costs n.
    const sql_node* fb = p.from;
    sql_node* tb = p.to;
    for (int32_t i = 0; i < p.from->count && fb && tb; ++i) {
      if (i > 0 && i % kNodeSlots == 0) {
        fb = fb->continuation;
        tb = tb->continuation;
        if (fb == nullptr || tb == nullptr) break;
      }
      const sql_node* c = fb->child[i % kNodeSlots];
      if (c == nullptr) continue;
      sql_node* cc = copy_one(gcb, c);
      tb->child[i % kNodeSlots] = cc;
      work.push_back({c, cc});
    }
  }
  return root;
}

void compact(SQLGCB* gcb, sql_node* node) {
  if (node == nullptr || !holds_children(node)) return;
  int32_t n = node->count;
  sql_node** extra_slot = slot_of(node, n);
  sql_node* extra = extra_slot ? *extra_slot : nullptr;
  if (extra_slot) *extra_slot = nullptr;
  // One pass with a read and a write position, each moving block by block.
  int32_t w = 0;
  sql_node* rb = node;
  sql_node* wb = node;
  for (int32_t i = 0; i < n && rb; ++i) {
    if (i > 0 && i % kNodeSlots == 0) rb = rb->continuation;
    if (rb == nullptr) break;
    sql_node* c = rb->child[i % kNodeSlots];
    rb->child[i % kNodeSlots] = nullptr;
    if (c == nullptr) continue;
    if (w > 0 && w % kNodeSlots == 0) wb = wb->continuation;
    wb->child[w % kNodeSlots] = c;
    ++w;
  }
  // Blocks no longer needed go back to the pool.
  int32_t keep = block_count(w);
  sql_node* b = node;
  for (int32_t k = 0; k < keep && b; ++k) b = b->continuation;
  if (b && block_count(n) > keep) {
    sql_node* extra_blocks = b->continuation;
    b->continuation = nullptr;
    for (int32_t k = keep; k < block_count(n) && extra_blocks; ++k) {
      sql_node* next = extra_blocks->continuation;
      if (header_of(extra_blocks)->mark == kNodeMark) raw_free(extra_blocks);
      extra_blocks = next;
    }
  }
  node->count = w;
  if (sql_node** e = slot_of(node, w)) *e = extra;
  (void)gcb;
}

namespace {
sql_node* s_sqlaloc(SQLGCB* gcb, int32_t kind) { return alloc(gcb, kind); }
void s_sqlset(SQLGCB* gcb, sql_node* p, int32_t i, sql_node* c) { set(gcb, p, i, c); }
void s_sqlfree(SQLGCB* gcb, sql_node** n) { free_node(gcb, n); }
void s_sqlfret(SQLGCB* gcb, sql_node** n) { free_tree(gcb, n); }
sql_node* s_sqlcpy(SQLGCB* gcb, sql_node* n) { return copy_tree(gcb, n); }
void s_sqlcln(SQLGCB* gcb, sql_node* n) { compact(gcb, n); }
int32_t s_sqlstxt(SQLGCB* gcb, sql_node* n, const char* t, int32_t l) { return set_text(gcb, n, t, l); }

registrar r([] {
  QEN_PROVIDE(sqlaloc, &s_sqlaloc);
  QEN_PROVIDE(sqlset, &s_sqlset);
  QEN_PROVIDE(sqlfree, &s_sqlfree);
  QEN_PROVIDE(sqlfret, &s_sqlfret);
  QEN_PROVIDE(sqlcpy, &s_sqlcpy);
  QEN_PROVIDE(sqlcln, &s_sqlcln);
  QEN_PROVIDE(sqlstxt, &s_sqlstxt);
});
}  // namespace

}  // namespace qen::host::nodes
