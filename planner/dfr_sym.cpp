// Placing the definitions of calculated columns where they are evaluated: every alias
// a clause of a step uses gets an assignment in the step's early list (WHERE, GROUP BY)
// or its select-time list, after the aliases its own definition uses.
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "planner/dfr.h"
#include "planner/dfr_util.h"
#include "semantic/sqltrav.h"

using dfr::kid;

namespace {

constexpr int32_t kMaxNesting = 50;

bool placeable(const sql_node* n) {
  if (n == nullptr || n->kind != NK_SYM) return false;
  const sql_symbol* s = as_sym(n)->symbol;
  return s != nullptr && (s->kind == SYMK_A || s->kind == SYMK_U) && (s->symbol_class & kSymbolPlaced) == 0 &&
         s->owner != nullptr;
}

struct placer {
  SQLGCB* gcb;
  sql_node* step;
  int32_t to_slot;
  uint16_t list_kind;
  bool too_deep = false;

  sql_node* target_list() {
    sql_node* list = kid(step, to_slot);
    if (list == nullptr) {
      list = sqlaloc(gcb, list_kind);
      while (step->count <= to_slot) sqlset(gcb, step, -1, nullptr);
      sqlset(gcb, step, to_slot, list);
    }
    return list;
  }

  // The aliases the definition uses first, depth first, then the alias itself.
  void dfr_expr(sql_node* sym, int32_t depth) {
    if (too_deep) return;
    if (depth > kMaxNesting) {
      xpmlog(99);
      gcb->status_flags |= SQ_ERROR;
      too_deep = true;
      return;
    }
    sql_symbol* s = as_sym(sym)->symbol;
    auto* definition = static_cast<sql_node*>(s->owner);
    s->symbol_class |= kSymbolPlaced;  // set first: a definition that names itself ends here
    dfr_eval(definition, depth + 1);
    if (too_deep) {
      s->symbol_class &= ~kSymbolPlaced;
      return;
    }
    sql_node* asgn = sqlaloc(gcb, NK_ASGN);
    sql_node* copy = sqlcpy(gcb, sym);
    sqlset(gcb, asgn, 0, copy);
    sqlset(gcb, asgn, 1, definition);
    asgn->tags = copy->tags;
    sql_node* list = target_list();
    sqlset(gcb, list, -1, asgn);
    xowxtgu(&list->tags, &asgn->tags);
  }

  // Every placeable alias of a subtree; inside a subquery item only its arguments.
  void dfr_eval(sql_node* tree, int32_t depth) {
    if (tree == nullptr) return;
    if (placeable(tree)) {
      dfr_expr(tree, depth);
      return;
    }
    for (tree_walk w(gcb, tree, TRAV_PRE); sql_node* n = w.next();) {
      if (too_deep) return;
      if (n->kind == NK_SUBC) {
        sqlhold(gcb);
        for (int32_t i = 1; i < n->count; ++i) dfr_eval(sqwget(n, i), depth);
        continue;
      }
      if (dfr::is_step(n) && n != tree) {
        sqlhold(gcb);
        continue;
      }
      if (placeable(n)) dfr_expr(n, depth);
    }
  }
};

}  // namespace

void dfr_sym(SQLGCB* gcb, sql_node* step, int32_t from_slot, int32_t to_slot, uint16_t list_kind) {
  placer p{gcb, step, to_slot, list_kind};
  p.dfr_eval(kid(step, from_slot), 0);
}
