// The data-flow pass for the query blocks it knows so far: a SELECT block over one table
// becomes a filter step over a table-scan step. The scan delivers only the columns the
// block uses (column demand); the select list's calculated items move to the filter's
// assignment list run after its WHERE, leaving their targets in the select list.
// Blocks of any other shape (joins, groups, subqueries, set operations) are left as
// they are; plan building then leaves them unplanned.
#include <vector>

#include "driver/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqldfl.h"
#include "semantic/rslv_later.h"
#include "semantic/sql_node.h"
#include "semantic/sqltrav.h"

namespace {

// Nothing below the block that this pass cannot yet plan.
bool simple_block(SQLGCB* gcb, sql_node* block) {
  for (int32_t i = 3; i < block->count; ++i)
    if (sqwget(block, i) != nullptr) return false;
  for (tree_walk w(gcb, block, TRAV_PRE); sql_node* n = w.next();) {
    if (n == block) continue;
    if (kind_in(n->kind, NK_STLO, NK_STHI) || n->kind == NK_SUBC || n->kind == NK_SUBA || n->kind == NK_FROM ||
        n->kind == NK_STAR)
      return false;
    if (n->kind == NK_SYM && as_sym(n)->symbol != nullptr && as_sym(n)->symbol->kind == SYMK_G) return false;
    // A call that is not of a library function (a summary function not yet turned into
    // a statistic) needs a summary step.
    if (n->kind == NK_FLST) {
      sql_node* name = sqwget(n, 0);
      if (name == nullptr || name->kind != NK_SYM || as_sym(name)->symbol == nullptr ||
          as_sym(name)->symbol->kind != SYMK_F)
        return false;
    }
  }
  return true;
}

sql_node* sym_leaf(SQLGCB* gcb, sql_symbol* s) {
  sql_node* n = sqlaloc(gcb, NK_SYM);
  as_sym(n)->symbol = s;
  n->type = static_cast<int16_t>(s->type == 2 ? s->length : -static_cast<int32_t>(s->length));
  n->tags = s->tags;
  return n;
}

}  // namespace

int32_t sqldfl_block(SQLGCB* gcb, sql_node* block) {
  sql_node* table = sqwget(block, 1);
  if (block->kind != NK_SLCT || table == nullptr || table->kind != NK_TABL || !simple_block(gcb, block)) return 0;
  // Column demand: every table column the block refers to, once, in first-use order.
  std::vector<sql_symbol*> columns;
  for (tree_walk w(gcb, block, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind != NK_SYM) continue;
    sql_symbol* s = as_sym(n)->symbol;
    if (s == nullptr || (s->kind != SYMK_V && s->kind != SYMK_R)) continue;
    bool seen = false;
    for (sql_symbol* c : columns) seen = seen || c == s;
    if (!seen) columns.push_back(s);
  }
  sql_node* scan = sqlaloc(gcb, NK_SRC);
  sql_node* scan_list = sqlaloc(gcb, NK_OBJ);
  for (sql_symbol* s : columns) sqlset(gcb, scan_list, -1, sym_leaf(gcb, s));
  sqlset(gcb, scan, 0, scan_list);
  sqlset(gcb, scan, 1, table);
  scan->tags = table->tags;
  sqlset(gcb, block, 1, scan);
  // Calculated items: the filter evaluates them after its WHERE, except those the WHERE
  // uses, which go before it together with every item listed ahead of them (an item may
  // use the ones before it).
  sql_node* list = sqwget(block, 0);
  sql_node* where = sqwget(block, 2);
  int32_t last_early = -1;
  for (int32_t i = 0; list != nullptr && where != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    sql_node* target = item != nullptr && item->kind == NK_ASGN ? sqwget(item, 0) : nullptr;
    if (target == nullptr || target->kind != NK_SYM) continue;
    for (tree_walk w(gcb, where, TRAV_PRE); sql_node* n = w.next();)
      if (n->kind == NK_SYM && as_sym(n)->symbol == as_sym(target)->symbol) last_early = i;
  }
  sql_node* lists[2] = {nullptr, nullptr};  // before and after the WHERE
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    if (item == nullptr || item->kind != NK_ASGN) continue;
    sql_node* target = sqwget(item, 0);
    if (target == nullptr || target->kind != NK_SYM) continue;
    sql_node*& into = lists[i <= last_early ? 0 : 1];
    if (into == nullptr) into = sqlaloc(gcb, NK_ALST);
    sqlset(gcb, into, -1, item);
    sqlset(gcb, list, i, sym_leaf(gcb, as_sym(target)->symbol));
  }
  while (block->count < 6) sqlset(gcb, block, -1, nullptr);
  if (lists[0] != nullptr) sqlset(gcb, block, 5, lists[0]);
  if (lists[1] != nullptr) sqlset(gcb, block, 6, lists[1]);
  block->kind = NK_FIL;
  return 1;
}
