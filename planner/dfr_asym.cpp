// Demand of a calculated column (alias). Either the input delivers the alias itself and
// evaluates it below (pushed as a column), or the step evaluates the expression and the
// input delivers only the columns that the expression uses (pushed as an expression).
#include "records/sqlgcb.h"
#include "host/abi/m037_services.h"
#include "planner/dfl_tests.h"
#include "planner/dfr_demand.h"
#include "semantic/sqltrav.h"

using namespace dfr_lists;

namespace {

constexpr int32_t kExact = 1;

// Modes of push_asym (set by dfr_push from the step and its input).
enum : int32_t {
  kModeSubquery = 0,  // an argument of a subquery
  kModeDecide = 1,    // the column decision applies
  kModeSource = 2,    // the input is a scan, a pass-through or a set operation
  kModeSummary = 3,   // the step is an AGGR
  kModeJoin = 4,      // an outer join whose tag does not decide it
  kModeOuter = 5,     // the step is an OTRJ
};

bool covers(const sql_node* n, const sql_symbol* s) { return n != nullptr && xowxtgc(&n->tags, &s->tags); }

// The step's select list defines the alias through an ASGN.
bool assigned_in(const sql_symbol* alias, sql_node* step) {
  sql_node* list = type_child(step, 0);
  for (int32_t i = 0; i < type_child_count(list); ++i)
    if (sql_node* item = type_child(list, i); is_kind(item, NK_ASGN) && match_sym(alias, item) != nullptr) return true;
  return false;
}

void push_as_column(SQLGCB* gcb, sql_symbol* alias, sql_node* input, sql_node* step, int32_t top_flag) {
  push_sym(gcb, nullptr, alias, input, step, top_flag);
  // An alias of a view's modified column needs that column too.
  sql_node* def = definition(alias);
  sql_symbol* m = sym_of(def);
  if (m != nullptr && m->kind == SYMK_M && (m->symbol_class & kSymbolFromView) != 0 && !demanded(def))
    push_sym(gcb, nullptr, m, input, step, top_flag);
}

// The column decision: true when the input is to deliver the alias itself.
bool decide_column(SQLGCB* gcb, sql_node* sym_node, sql_symbol* alias, sql_node* input, sql_node* step) {
  const int32_t q = isaQENism(gcb, sym_node, alias);
  const int32_t d = stepUsesDBIEng(gcb, step);
  sql_node* def = definition(alias);
  sql_node* lower = is_kind(input, NK_FROM) ? input : type_child(input, 1);
  int32_t a = 0, e = 0;
  if (is_kind(lower, NK_FROM)) {
    a = isAliasDefinedInSubtree(gcb, sym_node, lower, kExact);
    // The first member that answers either question decides.
    for (int32_t i = 0; a == 0 && e == 0 && i < type_child_count(lower); ++i) {
      sql_node* member = type_child(lower, i);
      if (!is_step(member)) continue;
      a = isAliasOnWhereOrErlyAtLowerLevel(gcb, sym_node, member);
      if (q == 0) e = isExprSymDefinedAtLowerLevel(gcb, def, member, kExact);
    }
    if (a == 0 && is_kind(input, NK_JOIN) && temporary_name(alias) && d == 0) a = 1;
  } else if (is_step(lower)) {
    a = isAliasDefinedInSubtree(gcb, sym_node, lower, kExact) || isAliasOnWhereOrErlyAtLowerLevel(gcb, sym_node, lower) ||
        isAliasUsedAsCalcInObjList(gcb, type_child(step, 0), alias);
    if (a == 0 && q == 0) e = isExprSymDefinedAtLowerLevel(gcb, def, lower, kExact);
  }
  const sql_symbol* def_sym = sym_of(def);
  if (a == 0 && e == 0 && d == 0 && def_sym != nullptr &&
      ((def_sym->kind == SYMK_A && find_sym(gcb, def_sym, type_child(step, 0)) != nullptr) || def_sym->kind == SYMK_M))
    return false;
  if (a != 0) return true;
  if (q != 0) return false;
  if (e != 0 && isAliasOnTree(gcb, sym_node, type_child(step, 2)) == 0) return false;
  if (isaCalcExpr(gcb, def) != 0) return false;
  if (isaConstExpr(gcb, def) != 0 && d != 0) return false;
  if (is_kind(def, NK_CASE) && temporary_name(alias)) return false;
  return true;
}

// Below an AGGR: 1 when the alias goes down as a column after all, -1 when nothing is
// to be done, 0 when the AGGR evaluates the expression.
int32_t summary_decision(SQLGCB* gcb, sql_node* sym_node, sql_symbol* alias, sql_node* input, sql_node* step) {
  sql_node* def = definition(alias);
  if (has_stat(gcb, step, def) != 0) {
    // It uses this step's own summary results.
    if (sym_node != nullptr) as_sym(sym_node)->flags |= kSymOwnStatistic;
    return 0;
  }
  sql_node* group = type_child(step, 3);
  if (xowxtgm(&alias->tags) != 0) {
    // An item of no table is evaluated here, unless it is a grouping key: the rows are
    // sorted by their keys below this step, so the input delivers it.
    return group != nullptr && isAliasOnTree(gcb, sym_node, group) != 0 ? 1 : 0;
  }
  int32_t scan = 0;
  sql_node* list = get_obj(gcb, &alias->tags, input, &scan);
  if (list == nullptr) return 0;
  const bool step_input = is_step(input);
  if (isaConstExpr(gcb, def) == 0) {
    return isAliasOnTree(gcb, sym_node, group) != 0 || findCalcAlias(gcb, group, alias) != 0 ||
                   isaCalcExpr(gcb, def) == 0 || isAliasOnWhereOrErlyAtLowerLevel(gcb, sym_node, input) != 0 ||
                   isAliasOnTree(gcb, sym_node, input) != 0
               ? 1
               : 0;
  }
  if (!xowxtgc(&alias->tags, &input->tags) && !xowxtgc(&input->tags, &alias->tags)) return -1;
  const bool column =
      (step_input && isAliasOnTree(gcb, sym_node, type_child(input, 1)) != 0) ||
      isAliasDefinedInSubtree(gcb, sym_node, input, kExact) != 0 ||
      (step_input && findCalcAlias(gcb, type_child(input, 0), alias) != 0) ||
      (step_input && findCalcAlias(gcb, type_child(input, 2), alias) != 0) ||
      isAliasUsedAsCalcInObjList(gcb, group, alias) != 0 || input->kind == NK_JOIN ||
      !step_input || list != type_child(input, 0);
  return column ? 1 : -1;
}

}  // namespace

void push_asym(SQLGCB* gcb, sql_node* sym_node, sql_symbol* alias, sql_node* input, sql_node* step, int32_t mode,
               int32_t top_flag, int32_t subquery_flag) {
  if (alias == nullptr || input == nullptr) return;
  if (xowxtgm(&alias->tags) != 0 && input->kind == NK_FROM) return push_constant(gcb, alias, input);
  int32_t scan = 0;
  sql_node* list = get_obj(gcb, &alias->tags, input, &scan);
  if (sql_node* hit = find_sym(gcb, alias, list)) {
    demand(hit);
    return;
  }
  if (mode == kModeOuter) {
    sql_node* tag = type_child(step, 4);
    mode = is_kind(tag, NK_JTAG) && as_jtag(tag)->code % 100 <= 2 && covers(tag, alias) ? kModeDecide : kModeJoin;
  } else if (mode == kModeSubquery) {
    // A summary of this step's own alias passed to a subquery is computed here.
    if (subquery_flag != 0 && is_kind(step, NK_AGGR) && (is_kind(input, NK_SLCT) || is_kind(input, NK_VIEW)) &&
        covers(input, alias) && assigned_in(alias, step))
      return;
    if (covers(input, alias)) mode = kModeDecide;
  }
  if (list != nullptr && scan == 0 && mode == kModeDecide) {
    if (input->kind == NK_SELU) return;
    if (decide_column(gcb, sym_node, alias, input, step)) return push_as_column(gcb, alias, input, step, top_flag);
  }
  // Pushed as an expression, once.
  if ((alias->symbol_class & kSymbolPushedExpr) != 0) return;
  if (mode == kModeSummary) {
    const int32_t decision = summary_decision(gcb, sym_node, alias, input, step);
    if (decision < 0) return;
    if (decision > 0) return push_as_column(gcb, alias, input, step, top_flag);
  } else if (mode == kModeJoin) {
    if (push_join_sym(gcb, sym_node, alias, input) != 0) return;
  }
  push_expr(gcb, sym_node, definition(alias), input, step, mode, top_flag);
  alias->symbol_class |= kSymbolPushedExpr;
}

void push_expr(SQLGCB* gcb, sql_node* sym_node, sql_node* expression, sql_node* input, sql_node* step, int32_t mode,
               int32_t top_flag) {
  if (expression == nullptr) return;
  sql_node* list = type_child(step, 0);
  for (tree_walk w(gcb, expression, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind == NK_SUBC) {
      sqlhold(gcb);
      for (int32_t i = 1; i < type_child_count(n); ++i)
        if (sql_node* argument = type_child(n, i); sym_of(argument) != nullptr)
          push_by_kind(gcb, argument, sym_of(argument), input, step, mode, top_flag, 1);
      continue;
    }
    sql_symbol* x = sym_of(n);
    if (x == nullptr) continue;
    if (sql_node* modifier = find_modifier(gcb, x, list, sym_node)) {
      demand(modifier);
      continue;
    }
    if ((as_sym(n)->flags & kSymCalculated) != 0) {
      // CALCULATED: the alias's own expression is evaluated here too.
      if (x->kind == SYMK_A) push_expr(gcb, sym_node, definition(x), input, step, mode, top_flag);
      continue;
    }
    if (find_stat(step, x) != 0) {
      auto* argument = static_cast<sql_symbol*>(x->owner);
      sql_node* argument_def = definition(argument);
      if (argument != nullptr && argument->kind == SYMK_A && isaCalcExpr(gcb, argument_def) != 0 &&
          isAliasSymOnTree(gcb, argument, input) == 0) {
        push_expr(gcb, sym_node, argument_def, input, step, mode, top_flag);
        continue;
      }
    }
    push_by_kind(gcb, n, x, input, step, mode, top_flag, 0);
  }
}
