// The NATURAL-join name rule: a select item that names a column both sides of the join
// offer becomes that column once, COALESCE of the sides' columns (the left side's
// first), so that an outer join still shows the value of the matched side; the same
// name in WHERE or GROUP BY means that column too (`rslv_nj_clauses`).
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "semantic/nj_columns.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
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

// The shared column of that name as a COALESCE call, or null when the name is not shared.
sql_node* shared_call(SQLGCB* gcb, sql_node* join, const char* name, int32_t length) {
  if (!nj_allowed(join, name, length)) return nullptr;
  sql_node* ops = node_child(join, 1);
  std::vector<nj_column> left, right;
  named_columns(gcb, sqwget(ops, 0), name, length, &left);
  named_columns(gcb, sqwget(ops, 1), name, length, &right);
  if ((gcb->status_flags & SQ_ERROR) != 0 || left.empty() || right.empty()) return nullptr;
  if (!nj_same_type(gcb, left.front(), right.front())) return nullptr;
  sql_node* item = nj_coalesce_item(gcb, name, length, nullptr);
  sql_node* call = node_child(item, 1);
  sql_node* anam = node_child(item, 0);
  for (const nj_column& c : left) sqlset(gcb, call, -1, nj_new_sym(gcb, c));
  for (const nj_column& c : right) sqlset(gcb, call, -1, nj_new_sym(gcb, c));
  sqlset(gcb, item, 0, nullptr);
  sqlset(gcb, item, 1, nullptr);
  sqlfree(gcb, &item);
  sqlfree(gcb, &anam);
  return call;
}

// The name node of the select list's shared-column item of that name, or null.
sql_node* shared_item_name(sql_node* list, const char* name, int32_t length) {
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    if (nj_coalesce_of(item) == nullptr) continue;
    const char* text = nullptr;
    int32_t tlen = 0;
    if (nj_node_name(node_child(item, 0), &text, &tlen) && same_name(text, tlen, name, length))
      return node_child(item, 0);
  }
  return nullptr;
}

void clause_names(SQLGCB* gcb, sql_node* join, sql_node* list, sql_node* parent, int32_t index, bool group) {
  sql_node* n = sqwget(parent, index);
  if (n == nullptr || (gcb->status_flags & SQ_ERROR) != 0) return;
  if (kind_in(n->kind, NK_STLO, NK_STHI) || n->kind == NK_VDOT) return;  // subqueries, qualified names
  if (!is_leaf(n)) {
    for (int32_t i = 0; i < n->count; ++i) clause_names(gcb, join, list, n, i, group);
    return;
  }
  if (n->kind != NK_NAME || as_name(n)->value != nullptr) return;
  // GROUP BY k groups by the select item k when there is one, as the summary pass expects.
  sql_node* named = group ? shared_item_name(list, as_name(n)->name, as_name(n)->length) : nullptr;
  if (named != nullptr) {
    sqlcopo(named, n);
    return;
  }
  sql_node* call = shared_call(gcb, join, as_name(n)->name, as_name(n)->length);
  if (call == nullptr) return;
  sqlset(gcb, parent, index, call);
  sqlfree(gcb, &n);
}

}  // namespace

void rslv_nj_clauses(SQLGCB* gcb, sql_node* step, sql_node* join) {
  sql_node* list = node_child(step, 0);
  for (int32_t slot = 2; slot < step->count; ++slot) {
    sql_node* clause = sqwget(step, slot);
    if (clause == nullptr || (slot != 2 && clause->kind != NK_GRP)) continue;  // later lists see the select items
    if (clause->kind == NK_GRP) {
      for (int32_t i = 0; i < clause->count; ++i) clause_names(gcb, join, list, clause, i, true);
    } else {
      clause_names(gcb, join, list, step, slot, false);
    }
  }
}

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
