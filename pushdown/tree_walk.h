// Small tree routines shared by the marks and alias links of push-down: a child through
// continuation blocks, the parent of a node below a root, and the symbol of a SYM node.
#pragma once
#include <cstdint>

#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

struct sql_symbol;

inline bool is_step_node(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }

inline sql_node* child_at(sql_node* n, int32_t i) {
  if (n == nullptr || !holds_children(n) || i < 0 || i >= n->count) return nullptr;
  return sqwget(n, i);
}

// The node under `root` that holds `target` as a child, or null.
inline sql_node* parent_of(sql_node* root, const sql_node* target) {
  const int32_t n = holds_children(root) ? root->count : 0;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* c = child_at(root, i);
    if (c == target) return root;
    if (c != nullptr && !is_leaf(c)) {
      if (sql_node* p = parent_of(c, target)) return p;
    }
  }
  return nullptr;
}

inline sql_symbol* symbol_of(const sql_node* n) { return n != nullptr && n->kind == NK_SYM ? as_sym(n)->symbol : nullptr; }

// The defining expression of a select item (a kind-A symbol's owner; its first word holds
// only the item's type), or null.
inline sql_node* alias_definition(const sql_symbol* s) {
  return s != nullptr && s->kind == SYMK_A ? static_cast<sql_node*>(s->owner) : nullptr;
}
