// The NATURAL-join name rule for select items: a select item that names a column both
// sides of the join offer becomes that column once, COALESCE of the sides' columns (the
// left side's first), so that an outer join still shows the value of the matched side.
#include <vector>

#include "driver/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "semantic/nj_columns.h"
#include "semantic/rslv_later.h"
#include "semantic/sql_node.h"
#include "semantic/sqlrslv.h"

namespace {

void named_columns(SQLGCB* gcb, sql_node* side, const char* name, int32_t length,
                   std::vector<nj_column>* out) {
  std::vector<sql_node*> leaves;
  nj_leaves(side, &leaves);
  for (sql_node* leaf : leaves) {
    std::vector<nj_column> columns;
    if (!nj_columns(gcb, leaf, &columns)) return;
    for (const nj_column& c : columns)
      if (same_name(c.name, c.length, name, length)) out->push_back(c);
  }
}

}  // namespace

// `sources` is the join itself (so that a USING list restricts the rule) or its source list.
void rslv_nj_step_arg(SQLGCB* gcb, const char* name, int32_t length, sql_node* list, int32_t slot,
                      sql_node* sources) {
  if (sources == nullptr || (gcb->status_flags & SQ_ERROR) != 0) return;
  sql_node* ops = sources;
  if (nj_is_join(sources)) {
    if (!nj_allowed(sources, name, length)) return;
    ops = node_child(sources, 1);
  }
  std::vector<nj_column> left, right;
  named_columns(gcb, sqwget(ops, 0), name, length, &left);
  named_columns(gcb, sqwget(ops, 1), name, length, &right);
  if ((gcb->status_flags & SQ_ERROR) != 0 || left.empty() || right.empty()) return;
  if (!nj_same_type(gcb, left.front(), right.front())) return;
  sql_node* item = sqwget(list, slot);
  // An item written with an alias keeps it: only its value becomes the shared column.
  sql_node* name_node = item->kind == NK_ASGN ? node_child(item, 0) : nullptr;
  sql_node* shared = nj_coalesce_item(gcb, name, length, name_node);
  sql_node* call = node_child(shared, 1);
  for (const nj_column& c : left) sqlset(gcb, call, -1, nj_new_sym(gcb, c));
  for (const nj_column& c : right) sqlset(gcb, call, -1, nj_new_sym(gcb, c));
  if (item->kind == NK_ASGN) {
    sql_node* old = node_child(item, 1);
    sqlset(gcb, item, 0, nullptr);
    sqlset(gcb, item, 1, call);
    sqlset(gcb, shared, 0, nullptr);
    sqlset(gcb, shared, 1, nullptr);
    sqlfree(gcb, &shared);
    if (old != nullptr) sqlfree(gcb, &old);
    sqlset(gcb, item, 0, name_node);
    return;
  }
  sqlfree(gcb, &item);
  sqlset(gcb, list, slot, shared);
}
