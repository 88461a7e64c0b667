// Star expansion over a NATURAL join: each column the joined sources share comes first,
// once, as COALESCE of the sources' columns; then the other columns of the right side's
// sources, then of the left side's, each source in its own column order.
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "semantic/nj_columns.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlrslv.h"

namespace {

bool failed(const SQLGCB* gcb) { return (gcb->status_flags & SQ_ERROR) != 0; }

bool has_arg(sql_node* call, const nj_column& c) {
  for (int32_t i = 1; i < call->count; ++i)
    if (nj_is_column(sqwget(call, i), c)) return true;
  return false;
}

// The COALESCE call of the shared item of that name between first and end, or null.
sql_node* common_found(sql_node* list, int32_t first, int32_t end, const char* name, int32_t length) {
  for (int32_t i = first; i < end; ++i) {
    sql_node* item = sqwget(list, i);
    sql_node* call = nj_coalesce_of(item);
    if (call == nullptr) continue;
    const char* text = nullptr;
    int32_t tlen = 0;
    if (nj_node_name(node_child(item, 0), &text, &tlen) && same_name(text, tlen, name, length)) return call;
  }
  return nullptr;
}

// True when the column is an argument of one of the shared items.
bool in_shared(sql_node* list, int32_t first, int32_t end, const nj_column& c) {
  sql_node* call = common_found(list, first, end, c.name, c.length);
  return call != nullptr && has_arg(call, c);
}

void pair_sources(SQLGCB* gcb, sql_node* join, sql_node* r, sql_node* l, sql_node* list, int32_t first) {
  std::vector<nj_column> rc, lc;
  if (!nj_columns(gcb, r, &rc) || !nj_columns(gcb, l, &lc)) return;
  for (const nj_column& x : rc) {
    if (!nj_allowed(join, x.name, x.length)) continue;
    for (const nj_column& y : lc) {
      if (!same_name(x.name, x.length, y.name, y.length)) continue;
      if (!nj_same_type(gcb, x, y)) return;
      // A table's column comes before a dictionary table's, whichever side it is on.
      const bool swap = x.source->kind == NK_SOBT && y.source->kind == NK_TABL;
      const nj_column& a = swap ? y : x;
      const nj_column& b = swap ? x : y;
      sql_node* call = common_found(list, first, list->count, x.name, x.length);
      if (call == nullptr) {
        sql_node* item = nj_coalesce_item(gcb, x.name, x.length, nullptr);
        list_append(gcb, list, item);
        call = node_child(item, 1);
      }
      if (!has_arg(call, a)) sqlset(gcb, call, -1, nj_new_sym(gcb, a));
      if (!has_arg(call, b)) sqlset(gcb, call, -1, nj_new_sym(gcb, b));
    }
  }
}

// The shared columns of every NATURAL join inside the join, outermost first.
void common_var(SQLGCB* gcb, sql_node* node, sql_node* list, int32_t first) {
  if (node == nullptr || failed(gcb) || !nj_is_join(node)) return;
  sql_node* ops = node_child(node, 1);
  if (nj_is_natural(node)) {
    if (dup_check(gcb, node) != 0) {
      gcb->status_flags |= SQ_ERROR;
      return;
    }
    std::vector<sql_node*> right, left;
    nj_leaves(sqwget(ops, 1), &right);
    nj_leaves(sqwget(ops, 0), &left);
    for (sql_node* r : right)
      for (sql_node* l : left) {
        if (failed(gcb)) return;
        pair_sources(gcb, node, r, l, list, first);
      }
  }
  for (int32_t i = 0; ops != nullptr && i < ops->count; ++i) common_var(gcb, sqwget(ops, i), list, first);
}

// The columns of one side that no shared item holds, source by source.
void rslv_the_rest(SQLGCB* gcb, sql_node* side, sql_node* list, int32_t first, int32_t end) {
  if (side == nullptr || failed(gcb)) return;
  if (side->kind == NK_TABL || side->kind == NK_SOBT) {
    std::vector<nj_column> columns;
    if (!nj_columns(gcb, side, &columns)) return;
    for (const nj_column& c : columns)
      if (!in_shared(list, first, end, c)) list_append(gcb, list, nj_new_sym(gcb, c));
    return;
  }
  if (side->kind == NK_VIEW || side->kind == NK_ILVW) {
    // A view's items in order; an item without a name (a literal) is shown as it is.
    std::vector<nj_column> columns;
    nj_columns(gcb, side, &columns);
    sql_node* items = nj_view_items(side);
    for (int32_t i = 0; items != nullptr && i < items->count; ++i) {
      sql_node* item = sqwget(items, i);
      if (item == nullptr) continue;
      sql_node* column = nj_view_column(item);
      bool shared = false;
      for (const nj_column& c : columns)
        if (c.item == column && column != nullptr) shared = in_shared(list, first, end, c);
      if (!shared) list_append(gcb, list, sqlcpy(gcb, column != nullptr ? column : item));
    }
    return;
  }
  if (is_leaf(side)) return;
  if (nj_is_join(side)) {
    sql_node* ops = node_child(side, 1);
    for (int32_t i = 0; ops != nullptr && i < ops->count; ++i) rslv_the_rest(gcb, sqwget(ops, i), list, first, end);
    return;
  }
  for (int32_t i = 0; i < side->count; ++i) rslv_the_rest(gcb, sqwget(side, i), list, first, end);
}

}  // namespace

void copy_obj_nj(SQLGCB* gcb, sql_node* join, sql_node* list) {
  if (failed(gcb) || join == nullptr || list == nullptr) return;
  const int32_t first = list->count;
  common_var(gcb, join, list, first);
  if (failed(gcb)) return;
  const int32_t end = list->count;
  sql_node* ops = node_child(join, 1);
  rslv_the_rest(gcb, sqwget(ops, 1), list, first, end);
  rslv_the_rest(gcb, sqwget(ops, 0), list, first, end);
}
