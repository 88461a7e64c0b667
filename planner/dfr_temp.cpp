// GROUP BY and ORDER BY items that are not plain columns: a position into the select
// list becomes the column at that position, and an expression becomes a temporary column
// that the step's input delivers, so that the step groups or sorts on a column.
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "planner/dfl_tests.h"
#include "planner/dfr_demand.h"
#include "semantic/sqlgroup.h"
#include "semantic/sqlrewr.h"

using namespace dfr_lists;

namespace {

void summary_named(SQLGCB* gcb) {
  xpmlog(100);
  xpmlog(28);
  gcb->status_flags |= SQ_ERROR;
}

// The expression as a temporary A symbol appended to the input's select list, demanded;
// null when the input has no select list (it is not a step).
sql_node* temporary_column(SQLGCB* gcb, sql_node* expression, sql_node* input) {
  sql_node* list = select_list(gcb, input);
  if (list == nullptr) return nullptr;
  sql_node* temp = sqltmxa(gcb, expression, nullptr, 0, list, -1);
  demand(temp);
  xowxtgu(&list->tags, &temp->tags);
  insert_into_assoc_array(gcb, list, temp);
  return temp;
}

// A clause reference to the temporary column is not itself a modified-column item.
sql_node* clause_copy(SQLGCB* gcb, sql_node* sym) {
  sql_node* copy = sqlcpy(gcb, sym);
  as_sym(copy)->flags &= ~kSymModifiedItem;
  return copy;
}

// Replaces holder[index] by `with`, freeing what was there.
void replace(SQLGCB* gcb, sql_node* holder, int32_t index, sql_node* with) {
  sql_node* old = type_child(holder, index);
  sqlset(gcb, holder, index, with);
  if (old != nullptr && old != with) sqlfret(gcb, &old);
}

bool view_or_join(const sql_node* n) {
  return is_kind(n, NK_VIEW) || is_kind(n, NK_ILVW) || is_kind(n, NK_JOIN);
}

}  // namespace

void dfr_temp(SQLGCB* gcb, sql_node* holder, int32_t index, sql_node* list, int32_t n, sql_node* input,
              sql_node* step) {
  const bool aggr = is_kind(step, NK_AGGR);
  const int32_t count = type_child_count(list);
  if (n >= count) {
    xpmlog(aggr ? 101 : 102, count, n + 1);
    gcb->status_flags |= SQ_ERROR;
    return;
  }
  if (n < 0) {
    xpmlog(aggr ? 103 : 104);
    gcb->status_flags |= SQ_ERROR;
    return;
  }
  sql_node* clause = type_child(holder, index);
  sql_node* item = type_child(list, n);
  if (clause == nullptr || item == nullptr) return;
  const bool positional = clause->kind == NK_LITN;
  sql_node* result = nullptr;
  sql_node* defining = nullptr;  // an alias item's definition
  if (item->kind == NK_ASGN) {
    result = type_child(item, 0);
    defining = type_child(item, 1);
  } else if (item->kind == NK_SYM) {
    result = item;
  } else {
    if (aggr && positional && sqlrsf(gcb, item) != 0) return summary_named(gcb);
    sql_node* temp = temporary_column(gcb, item, input);
    if (temp == nullptr) {
      // No select list below: the step evaluates the expression itself.
      if (positional) replace(gcb, holder, index, sqlcpy(gcb, item));
      return;
    }
    result = sqlcpy(gcb, temp);
    sqlset(gcb, list, n, result);
    if (list->kind == NK_OBJ) insert_into_assoc_array(gcb, list, result);
  }
  if (result == nullptr || result->kind != NK_SYM) return;
  if (positional) {
    // Overwritten in place: whoever holds the clause item keeps it.
    void* link = clause->link;
    *clause = *result;
    clause->link = link;
    as_sym(clause)->flags &= ~kSymModifiedItem;
  }
  if (!aggr) return;
  // A GROUP BY column must come from below, unless it is a summary of a view or join.
  sql_node* u = sym_of(defining) != nullptr ? defining : result;
  bool below = on_OBJ_clause(input, u) != 0;
  if (!below && is_kind(input, NK_SLCT) && type_child_count(input) == 2 && view_or_join(type_child(input, 1)))
    below = on_OBJ_clause(type_child(input, 1), u) != 0;
  if (!below && !view_or_join(input) && sqlrsf(gcb, u) != 0) summary_named(gcb);
}

void dfr_temp_expr(SQLGCB* gcb, sql_node* holder, int32_t index, sql_node* input, sql_node*) {
  sql_node* expression = type_child(holder, index);
  if (expression == nullptr || is_leaf(expression)) return;
  // Leaving the expression in place when there is no select list below is sound: the
  // step then demands its columns like those of any other clause.
  sql_node* temp = temporary_column(gcb, expression, input);
  if (temp != nullptr) sqlset(gcb, holder, index, clause_copy(gcb, temp));
}
