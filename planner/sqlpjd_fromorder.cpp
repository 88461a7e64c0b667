// Joins in FROM order: until join determination and the join order exist, a step over a
// FROM list of several inputs reads a left-deep chain of two-input JOIN steps in the
// order the FROM clause names them, and the step keeps the WHERE (the joins are
// step-loop joins, which take any condition). Each join delivers the columns of its
// inputs, once each. A FROM list of one input is replaced by that input.
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

bool listed(sql_node* list, const sql_symbol* s) {
  for (int32_t i = 0; i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    if (item != nullptr && item->kind == NK_SYM && as_sym(item)->symbol == s) return true;
  }
  return false;
}

void add_columns(SQLGCB* gcb, sql_node* list, sql_node* input) {
  sql_node* from = kid(input, 0);
  for (int32_t i = 0; from != nullptr && i < from->count; ++i) {
    sql_node* item = sqwget(from, i);
    if (item == nullptr || item->kind != NK_SYM || listed(list, as_sym(item)->symbol)) continue;
    sql_node* copy = sqlcpy(gcb, item);
    sqlset(gcb, list, -1, copy);
    xowxtgu(&list->tags, &copy->tags);
  }
}

sql_node* join_of(SQLGCB* gcb, sql_node* left, sql_node* right) {
  sql_node* pair = sqlaloc(gcb, NK_FROM);
  sqlset(gcb, pair, 0, left);
  sqlset(gcb, pair, 1, right);
  pair->tags = left->tags;
  xowxtgu(&pair->tags, &right->tags);
  sql_node* list = sqlaloc(gcb, NK_OBJ);
  add_columns(gcb, list, left);
  add_columns(gcb, list, right);
  sql_node* join = sqlaloc(gcb, NK_JOIN);
  sqlset(gcb, join, 0, list);
  sqlset(gcb, join, 1, pair);
  join->tags = pair->tags;
  return join;
}

}  // namespace

void sqlpjd_fromorder(SQLGCB* gcb) {
  std::vector<sql_node*> steps;
  for (tree_walk w(gcb, gcb->current_stmt, TRAV_PRE); sql_node* n = w.next();) {
    if (!kind_in(n->kind, NK_STLO, NK_STHI) || n->kind == NK_JOIN || n->kind == NK_OTRJ ||
        kind_in(n->kind, NK_SETL, NK_SETH))
      continue;
    sql_node* in = kid(n, 1);
    if (in != nullptr && in->kind == NK_FROM && in->count > 0) steps.push_back(n);
  }
  for (sql_node* step : steps) {
    sql_node* from = kid(step, 1);
    sql_node* left = sqwget(from, 0);
    for (int32_t m = 1; m < from->count; ++m) left = join_of(gcb, left, sqwget(from, m));
    sqlset(gcb, step, 1, left);
    for (int32_t m = 0; m < from->count; ++m) sqlset(gcb, from, m, nullptr);
    from->count = 0;
    sqlfree(gcb, &from);
  }
}
