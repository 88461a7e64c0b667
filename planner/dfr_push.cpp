// The demand a step makes of its input: every column that the step itself uses (its
// demanded select items, its WHERE, its GROUP BY or ORDER BY list, and the arguments of
// the subqueries it passes down) is demanded from the input by the kind of its symbol.
#include <algorithm>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "planner/dfr_demand.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltrav.h"

using namespace dfr_lists;

void push_by_kind(SQLGCB* gcb, sql_node* sym_node, sql_symbol* symbol, sql_node* input, sql_node* step,
                  int32_t mode, int32_t top_flag, int32_t subquery_flag) {
  if (symbol == nullptr) return;
  switch (symbol->kind) {
    case SYMK_V: case SYMK_R: case SYMK_B: case SYMK_E: case SYMK_M:
      push_sym(gcb, sym_node, symbol, input, step, top_flag);
      return;
    case SYMK_A: case SYMK_U:
      push_asym(gcb, sym_node, symbol, input, step, mode, top_flag, subquery_flag);
      return;
    case SYMK_G:
      push_stat(gcb, sym_node, symbol, input, step, top_flag);
      return;
    case SYMK_S: case SYMK_N: case SYMK_F:
      return;
    default:
      xpmlog(105);
      gcb->status_flags |= SQ_ERROR;
      return;
  }
}

namespace {

void unresolved_name(SQLGCB* gcb) {
  // One report is enough once the statement has failed on that alone.
  if (gcb->status_flags != SQ_ERROR) xpmlog(110);
  gcb->status_flags |= SQ_ERROR;
}

// A subquery passes its arguments down, and its select list is delivered whole.
void push_subquery(SQLGCB* gcb, sql_node* subc, sql_node* input, sql_node* step, int32_t top_flag) {
  for (int32_t i = 1; i < type_child_count(subc); ++i)
    if (sql_node* argument = type_child(subc, i); sym_of(argument) != nullptr)
      push_by_kind(gcb, argument, sym_of(argument), input, step, 0, top_flag, 1);
  sql_node* query = type_child(subc, 0);
  if (is_kind(query, NK_SALL) || is_kind(query, NK_SANY)) query = type_child(query, 0);
  if (!is_step(query)) return;
  sql_node* list = type_child(query, 0);
  bool removed = false;
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = type_child(list, i);
    if (item == nullptr) continue;
    switch (item->kind) {
      case NK_STAR:
        sqlfret(gcb, &item);
        sqlset(gcb, list, i, nullptr);
        removed = true;
        break;
      case NK_LITN: case NK_LITC: case NK_SUBC:
        break;
      case NK_SYM:
        demand(item);
        break;
      case NK_ASGN:
        demand(type_child(item, 0));
        break;
      default:
        if (item->kind == NK_SUBP || !is_leaf(item)) {
          sql_node* temp = sqltmx(gcb, item, nullptr, 0, list, i);
          demand(temp);
          insert_into_assoc_array(gcb, list, temp);
        } else {
          xpmlog(109);
          gcb->status_flags |= SQ_ERROR;
        }
        break;
    }
  }
  // Only the emptied slots go: literals stay, which clean_obj would remove.
  if (removed) sqlcln(gcb, list);
}

void push_slot(SQLGCB* gcb, sql_node* step, sql_node* input, sql_node* tree, bool select, int32_t mode,
               int32_t top_flag) {
  int32_t in_assignment = 0;  // between an ASGN's pre- and post-order visits
  for (tree_walk w(gcb, tree, select ? TRAV_PRE | TRAV_POST : TRAV_PRE); sql_node* n = w.next();) {
    if (w.visit() == TRAV_POST) {
      if (n->kind == NK_ASGN && in_assignment > 0) --in_assignment;
      continue;
    }
    if (is_step(n)) {
      sqlhold(gcb);
      continue;
    }
    switch (n->kind) {
      case NK_NAME: case NK_ANAM:
        unresolved_name(gcb);
        break;
      case NK_SYM:
        if (in_assignment > 0 || (select && !demanded(n))) break;
        push_by_kind(gcb, n, as_sym(n)->symbol, input, step, mode, top_flag, 0);
        break;
      case NK_ASGN: {
        if (!select) break;
        ++in_assignment;
        sql_node* target = item_sym(n);
        if (!demanded(target)) break;
        // An ASGN defines an alias; anything else in its place goes by the kind table.
        sql_symbol* s = sym_of(target);
        if (s != nullptr && (s->kind == SYMK_A || s->kind == SYMK_U))
          push_asym(gcb, target, s, input, step, mode, top_flag, 0);
        else
          push_by_kind(gcb, target, s, input, step, mode, top_flag, 0);
        break;
      }
      case NK_SUBC:
        sqlhold(gcb);
        push_subquery(gcb, n, input, step, top_flag);
        break;
      default:
        break;
    }
  }
}

}  // namespace

void dfr_push(SQLGCB* gcb, sql_node* step, sql_node* input, int32_t top_flag) {
  if (!is_step(step)) return;
  int32_t mode = 1;
  if (is_kind(input, NK_SRC) || is_kind(input, NK_SOB) || is_kind(input, NK_EXTR) || is_setop(input)) mode = 2;
  else if (step->kind == NK_AGGR) mode = 3;
  else if (step->kind == NK_OTRJ) mode = 5;
  for (int32_t k = 0; k < std::min(4, type_child_count(step)); ++k) {
    if (k == 1) continue;
    if (k == 2) push_where_to_contributor(gcb, step, input);
    if (sql_node* tree = type_child(step, k)) push_slot(gcb, step, input, tree, k == 0, mode, top_flag);
  }
}
