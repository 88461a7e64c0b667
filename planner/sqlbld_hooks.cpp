// The places where planning calls passes that are not built yet: each hook does nothing
// (or the least that keeps a plan runnable) until the pass exists, and then calls it.
// Joins take the step-loop join here until the join-method choice is built.
#include <utility>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "records/sql_node.h"

// Implicit pass-through of the query (sqlpsel).
void plan_hook_pass_through(SQLGCB*) {}

// IN-subquery lookup rewrite (sqlpbrn): its result starts the accumulated result.
int32_t plan_hook_in_lookup(SQLGCB*) { return 0; }

// Join determination and join order (sqlpjd): joins in FROM order until it exists.
void sqlpjd_fromorder(SQLGCB* gcb);
void plan_hook_join_determination(SQLGCB* gcb) { sqlpjd_fromorder(gcb); }

// The list toolkit's operation table (sqllsti); none until the toolkit exists.
list_ops* plan_hook_list_ops(SQLGCB*) { return nullptr; }

// View-updatability test of an opened view's statement (sqlpupd).
int32_t plan_hook_view_update(SQLGCB*) { return 0; }

// A comparison with an ANY or ALL subquery becomes a SUBA step (do_anyall).
int32_t do_anyall(SQLGCB* gcb, sql_node* comparison, sql_node* item);
int32_t plan_hook_anyall(SQLGCB* gcb, sql_node* comparison, sql_node* subquery) {
  return do_anyall(gcb, comparison, subquery);
}

// Sort and hash optimisation (sqlpooi).
void plan_hook_sort_optimisation(SQLGCB*) {}

// The subquery item's own step (do_subcall).
int32_t do_subcall(SQLGCB* gcb, sql_node* item, QxSt* enclosing, list_ops* ops);
int32_t plan_hook_subcall(SQLGCB* gcb, sql_node* item, QxSt* enclosing, list_ops* ops) {
  return do_subcall(gcb, item, enclosing, ops);
}

// A pass-through query inside a correlated subquery is spooled through an STJ step.
void spool_pass_through(SQLGCB* gcb, sql_node* extr, QxSt* enclosing);
void plan_hook_extr_spool(SQLGCB* gcb, sql_node* extr, QxSt* enclosing) { spool_pass_through(gcb, extr, enclosing); }

// Order information of a step (what its rows are sorted and unique by).
void plan_hook_order_info(SQLGCB*, QxSt*, list_ops*) {}

namespace {

// The join kind of the step from its join-kind leaf (child 4): 0 inner, 1 one side
// preserved, 2 both, plus 0x8 for the standard's missing-value rules. The operators
// preserve only the right input of a one-sided join, so a preserved left input (the
// side whose tag set covers the leaf's, else the one the code names) changes places.
void set_join_kind(sql_node* join, QxSt* st) {
  sql_node* tag = join->count > 4 ? sqwget(join, 4) : nullptr;
  if (tag == nullptr || tag->kind != NK_JTAG) return;
  const int32_t code = as_jtag(tag)->code % 100;
  uint32_t kind = 0;
  if (join->kind == NK_OTRJ && code % 10 == 3) kind = 2;
  if (join->kind == NK_OTRJ && (code % 10 == 1 || code % 10 == 2)) {
    kind = 1;
    sql_node* inputs = sqwget(join, 1);
    if (inputs != nullptr && inputs->kind == NK_FROM && inputs->count == 2) {
      sql_node* left = sqwget(inputs, 0);
      sql_node* right = sqwget(inputs, 1);
      bool left_kept = code % 10 == 1;
      const bool l = left != nullptr && xowxtgc(&left->tags, &tag->tags);
      const bool r = right != nullptr && xowxtgc(&right->tags, &tag->tags);
      if (l != r) left_kept = l;
      if (left_kept) std::swap(inputs->child[0], inputs->child[1]);
    }
  }
  if (code >= 10) kind |= 0x8;
  st->join_kind = kind;
}

// A UNION JOIN pairs no rows: each row of either input comes once with the other's
// columns missing. It runs as a full join whose ON (child 3) is false.
void refuse_every_pair(SQLGCB* gcb, sql_node* join) {
  sql_node* tag = join->count > 4 ? sqwget(join, 4) : nullptr;
  if (join->kind != NK_OTRJ || tag == nullptr || tag->kind != NK_JTAG || as_jtag(tag)->code < 200) return;
  if (join->count > 3 && sqwget(join, 3) != nullptr) return;
  sql_node* never = sqlaloc(gcb, NK_LITN);
  as_litn(never)->value = 0;
  never->type = -8;
  sqlset(gcb, join, 3, never);
}

}  // namespace

int32_t plan_join_method(SQLGCB* gcb, sql_node* join, list_ops*, int32_t*, int32_t) {
  // Until the join-method choice (do_join, plan_otrj) exists every join, inner or outer,
  // is a step-loop join: it takes any condition and needs no sorted inputs.
  QxSt* st = qx_step(join);
  if (st == nullptr) return -1;
  set_join_kind(join, st);
  refuse_every_pair(gcb, join);
  sqlbopr(gcb, st, "sqxjsl", QXI_JSL);
  return 0;
}
