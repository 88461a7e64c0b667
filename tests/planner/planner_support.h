// Test support shared by the planner's unit tests: the driver services the planner
// reaches through the host vector (child reading through continuation blocks, the extra
// word after the last child, step records chained in the control block) stood in for,
// and hand-made symbols and SYM leaves.
#pragma once
#include <cstring>
#include <initializer_list>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace planner_test {

inline sql_node* on_sqwget(sql_node* n, int32_t i) {
  if (n == nullptr || !holds_children(n) || i < 0 || i >= n->count) return nullptr;
  const sql_node* b = n;
  for (int32_t k = i / kNodeSlots; k > 0 && b != nullptr; --k) b = b->continuation;
  return b != nullptr ? b->child[i % kNodeSlots] : nullptr;
}
inline void** extra_word(sql_node* n) {
  return reinterpret_cast<void**>(n->count < kNodeSlots ? &n->child[n->count] : &n->continuation);
}
inline void* on_sqlsetx(sql_node* n, void* p) { return *extra_word(n) = p; }
inline void* on_sqlgetx(sql_node* n) { return *extra_word(n); }
// A zeroed step record with its eye-catcher, hung on the node and chained newest first.
inline QxSt* on_sqxstep(SQLGCB* gcb, sql_node* node) {
  auto* st = static_cast<QxSt*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(QxSt)));
  std::memset(st, 0, sizeof *st);
  std::memcpy(st->tag, "QxSt", 4);
  st->gcb = gcb;
  st->plan_node = node;
  node->link = st;
  st->older = gcb->step_chain;
  gcb->step_chain = st;
  return st;
}

// A symbol from the statement pool: kind, name, type (1 numeric, 2 character), length.
inline sql_symbol* make_symbol(SQLGCB* gcb, uint16_t kind, const char* name, uint16_t type = 1,
                               uint16_t length = 8) {
  auto* s = static_cast<sql_symbol*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(sql_symbol)));
  std::memset(s, 0, sizeof *s);
  s->kind = kind;
  s->type = type;
  s->length = length;
  s->name_length = static_cast<uint16_t>(std::strlen(name));
  std::memcpy(s->name, name, s->name_length);
  return s;
}
// A SYM leaf of the symbol, typed as the symbol and carrying its tags.
inline sql_node* sym_leaf(SQLGCB* gcb, sql_symbol* s, uint32_t leaf_flags = 0) {
  sql_node* n = sqlaloc(gcb, NK_SYM);
  as_sym(n)->symbol = s;
  as_sym(n)->flags = leaf_flags;
  n->type = static_cast<int16_t>(s->type == 2 ? s->length : -8);
  n->tags = s->tags;
  return n;
}

}  // namespace planner_test
