// Node storage for the common SQL services: statement nodes through the module 37 node
// routines, and private copies (no control block) made and freed here for the trees
// that outlive a statement.
#include <cstdlib>
#include <new>
#include <vector>

#include "host/abi/m037_nodes.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqlsvc.h"

namespace qen::host::sqlsvc {

namespace {

// Stands for statement storage without a control block (the node routines then use the
// host's global pool).
char g_no_block;

SQLGCB* gcb_of(void* store) { return store == &g_no_block ? nullptr : static_cast<SQLGCB*>(store); }

node* clone_alloc(uint16_t kind) {
  auto* n = static_cast<node*>(std::calloc(1, sizeof(node)));
  if (n) n->kind = kind;
  return n;
}

// Slot i of a private node, adding continuation blocks as needed.
bool clone_set(node* parent, int32_t i, node* child) {
  node* b = parent;
  for (int32_t k = i / 15; k > 0; --k) {
    if (b->continuation == nullptr) {
      b->continuation = clone_alloc(0);
      if (b->continuation == nullptr) return false;
    }
    b = b->continuation;
  }
  b->child[i % 15] = child;
  if (i >= parent->count) parent->count = i + 1;
  return true;
}

// The children of a private node, set in order with the blocks they need: one pass
// over the chain however long the list.
bool clone_fill(node* parent, const std::vector<node*>& children) {
  node* b = parent;
  for (size_t i = 0; i < children.size(); ++i) {
    if (i > 0 && i % 15 == 0) {
      if (b->continuation == nullptr) {
        b->continuation = clone_alloc(0);
        if (b->continuation == nullptr) return false;
      }
      b = b->continuation;
    }
    b->child[i % 15] = children[i];
  }
  if (static_cast<int32_t>(children.size()) > parent->count) parent->count = static_cast<int32_t>(children.size());
  return true;
}

void clone_free_payload(node* n) { free_leaf_storage(n); }

}  // namespace

void* statement_store(SQLGCB* gcb) { return gcb ? static_cast<void*>(gcb) : &g_no_block; }

node* new_node(void* gcb, uint16_t kind) {
  if (gcb == nullptr) return clone_alloc(kind);
  return sqlaloc(gcb_of(gcb), kind);
}

void set_child(void* gcb, node* parent, int32_t index, node* child) {
  if (gcb == nullptr) {
    clone_set(parent, index, child);
    return;
  }
  sqlset(gcb_of(gcb), parent, index, child);
}

void set_count(void* gcb, node* n, int32_t count) {
  if (count <= nchildren(n)) return;
  set_child(gcb, n, count - 1, nullptr);
}

node* copy_tree(void* gcb, const node* n) {
  if (gcb == nullptr) return clone_tree(n);
  return sqlcpy(gcb_of(gcb), const_cast<node*>(n));
}

void free_tree(void* gcb, node* n) {
  if (n == nullptr) return;
  if (gcb == nullptr) {
    free_clone(n);
    return;
  }
  sqlfret(gcb_of(gcb), &n);
}

void* alloc_bytes(void* gcb, size_t size) {
  if (gcb == nullptr) return std::calloc(1, size ? size : 1);
  host_pool* pool = statement_pool(gcb_of(gcb));
  if (pool == nullptr) pool = global()->global_pool;
  return pool->methods->allocate(pool, size ? size : 1, 0x2000);
}

void clear_children(node* n) {
  if (is_leaf(n)) return;
  // Child words only: a continuation word may hold the extra pointer after the last child.
  node* b = n;
  for (int32_t i = 0; i < n->count && b; ++i) {
    if (i > 0 && i % 15 == 0) {
      b = b->continuation;
      if (b == nullptr) break;
    }
    b->child[i % 15] = nullptr;
  }
  n->count = 0;
}

bool set_text(void* gcb, node* leaf, const char* text, int32_t length) {
  if (gcb == nullptr) return set_lit_text(leaf, text, length, nullptr);
  return sqlstxt(gcb_of(gcb), leaf, text, length) == 0;
}

void release_children(void* gcb, node* n) {
  if (n == nullptr) return;
  if (is_leaf(n)) {
    if (gcb == nullptr) clone_free_payload(n);
    clear_leaf_payload(n);
    return;
  }
  std::vector<node*> kids;
  append_children(n, kids);
  for (node* c : kids)
    if (c) free_tree(gcb, c);
  clear_children(n);
  if (gcb == nullptr) {
    // Private blocks are this node's alone (a private node has no extra pointer).
    for (node* b = n->continuation; b;) {
      node* next = b->continuation;
      std::free(b);
      b = next;
    }
    n->continuation = nullptr;
  }
}

node* clone_tree(const node* n) {
  if (n == nullptr) return nullptr;
  struct pending {
    const node* from;
    node* to;
  };
  node* root = clone_alloc(n->kind);
  if (root == nullptr) return nullptr;
  std::vector<pending> work{{n, root}};
  std::vector<node*> from_kids, to_kids;
  bool ok = true;
  while (ok && !work.empty()) {
    const pending p = work.back();
    work.pop_back();
    copy_node_fields(p.from, p.to);
    if (is_leaf(p.from)) {
      ok = clone_leaf_payload(p.from, p.to);
      continue;
    }
    from_kids.clear();
    to_kids.clear();
    append_children(p.from, from_kids);
    for (const node* c : from_kids) {
      node* cc = nullptr;
      if (c) {
        cc = clone_alloc(c->kind);
        if (cc == nullptr) { ok = false; break; }
        work.push_back({c, cc});
      }
      to_kids.push_back(cc);
    }
    // Whatever was made is hung in place, so that a failure frees it with the rest.
    ok = clone_fill(p.to, to_kids) && ok;
  }
  if (!ok) {
    free_clone(root);
    return nullptr;
  }
  return root;
}

void free_clone(node* n) {
  if (n == nullptr) return;
  std::vector<node*> work{n};
  while (!work.empty()) {
    node* x = work.back();
    work.pop_back();
    if (is_leaf(x)) {
      clone_free_payload(x);
    } else {
      const size_t before = work.size();
      append_children(x, work);
      // Absent children leave no work.
      size_t keep = before;
      for (size_t i = before; i < work.size(); ++i)
        if (work[i] != nullptr) work[keep++] = work[i];
      work.resize(keep);
      for (node* b = x->continuation; b;) {
        node* next = b->continuation;
        std::free(b);
        b = next;
      }
    }
    if (x->kind == 96 && x->extra) std::free(x->extra);  // an inline view's own name block
    std::free(x);
  }
}

bool literal_kind_pair(const node* a, const node* b) {
  return a && b && a->kind == b->kind && (a->kind == kLITN || a->kind == kLITC);
}

}  // namespace qen::host::sqlsvc
