// Planning's entry (`sqlplan`): the passes of plan building in their fixed order over the
// current statement. The first walk, post-order so every input is planned before the
// step that reads it, chooses each step's layout and operator and inserts the sorts the
// operators need; the second walk links every step to its control block and to the
// subquery it runs in; buffer binding and empty-result folding follow, and the operators
// are installed only when every part succeeded.
#include <cstring>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "planner/dfr.h"
#include "planner/sqlbbnd.h"
#include "planner/sqlbld.h"
#include "planner/sqlpdml.h"
#include "planner/sqlplan_dml.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlgroup.h"
#include "semantic/sqltagn.h"
#include "semantic/sqltrav.h"

// Scans that read only the records of their constant keys through an index.
void plan_point_lookups(SQLGCB* gcb);

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

QxSt* record_of(const sql_node* n) {
  QxSt* st = qx_step(n);
  return st != nullptr && std::memcmp(st->tag, "QxSt", 4) == 0 ? st : nullptr;
}

}  // namespace

bool planner_notes() {
  int32_t rc = 0;
  const char* level = xoptcgt("MSGLEVEL", &rc);
  return rc == 0 && level != nullptr && (level[0] == 'I' || level[0] == 'i');
}

namespace {

// An operand of an enclosing union needs no duplicate elimination of its own.
void nested_union_becomes_all(SQLGCB* gcb, sql_node* n) {
  sql_node* parent = nullptr;
  sql_node* grandparent = nullptr;
  int32_t at = 0;
  sqlupn(gcb, 1, &parent, &at);
  if (parent == nullptr || parent->kind != NK_FROM) return;
  sqlupn(gcb, 2, &grandparent, &at);
  if (grandparent != nullptr && grandparent->kind == NK_UNIO) n->kind = NK_UALL;
}

int32_t plan_summary(SQLGCB* gcb, sql_node* n, list_ops* ops, bool* remerge) {
  QxSt* st = qx_step(n);
  if (st == nullptr) return -1;
  int32_t refers = 0;
  if (sqlprmd(gcb, n, &refers) != 0) {
    st->planner_flags |= kPlanRemerge;
    *remerge = true;
  }
  if (refers != 0) st->planner_flags |= kPlanRefersSummary;
  if (kid(n, 3) != nullptr) st->planner_flags |= kPlanGrouped;
  return do_aggr(gcb, n, ops);
}

int32_t first_walk(SQLGCB* gcb, list_ops* ops, int32_t notes, bool* remerge) {
  int32_t result = 0;
  int32_t cartesian = 0;
  for (tree_walk w(gcb, gcb->current_stmt, TRAV_POST); sql_node* n = w.next();) {
    if (n->kind == NK_SSEL) {
      result |= do_select(gcb, n);
      continue;
    }
    if (n->kind == NK_SDEL) {
      result |= do_delete(gcb, n);
      continue;
    }
    if (kind_in(n->kind, NK_CLO, NK_CHI)) {
      if (sql_node* s = kid(n, 1); s != nullptr && s->kind == NK_SUBC) result |= plan_hook_anyall(gcb, n, s);
      continue;
    }
    if (!kind_in(n->kind, NK_STLO, NK_STHI)) continue;
    result |= do_step(gcb, n, ops);
    if (n->kind == NK_UNIO) nested_union_becomes_all(gcb, n);
    if (kind_in(n->kind, NK_SETL, NK_SETH)) result |= do_setop(gcb, n, ops);
    else if (n->kind == NK_JOIN || n->kind == NK_OTRJ) result |= plan_join_method(gcb, n, ops, &cartesian, notes);
    else if (n->kind == NK_AGGR) result |= plan_summary(gcb, n, ops, remerge);
  }
  return result;
}

// Only the row counts of a REPS step's tables are used: their select lists go.
void empty_reps_tables(SQLGCB* gcb, sql_node* reps) {
  sql_node* tables = kid(reps, 3);
  if (tables == nullptr) return;
  const int32_t n = tables->kind == NK_FROM ? tables->count : 1;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* t = tables->kind == NK_FROM ? sqwget(tables, i) : tables;
    if (t == nullptr || !holds_children(t)) continue;
    sql_node* list = kid(t, 0);
    if (list != nullptr) sqlfret(gcb, &list);
    sqlset(gcb, t, 0, sqlaloc(gcb, NK_OBJ));
  }
}

int32_t second_walk(SQLGCB* gcb, list_ops* ops) {
  int32_t result = 0;
  QxSt* enclosing = nullptr;
  for (tree_walk w(gcb, gcb->current_stmt, TRAV_PRE | TRAV_POST); sql_node* n = w.next();) {
    if (w.visit() != TRAV_PRE) {
      if (n->kind == NK_SUBC)
        if (QxSt* st = record_of(n)) enclosing = st->enclosing_subq;
      continue;
    }
    if (n->kind == NK_SUBC) {
      result |= plan_hook_subcall(gcb, n, enclosing, ops);
      if (QxSt* st = record_of(n)) {
        st->gcb = gcb;
        enclosing = st;
      }
      continue;
    }
    if (!kind_in(n->kind, NK_STLO, NK_STHI)) continue;
    if (n->kind == NK_EXTR && enclosing != nullptr) plan_hook_extr_spool(gcb, n, enclosing);
    if (n->kind == NK_REPS) empty_reps_tables(gcb, n);
    if (QxSt* st = record_of(n)) {
      st->enclosing_subq = enclosing;
      st->gcb = gcb;
    }
  }
  return result;
}

// The step the statement's own step reads (its query; for INSERT, the row source) gets it
// as parent: buffer binding links only steps below steps.
void link_statement_step(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  QxSt* top = record_of(stmt);
  if (top == nullptr) return;
  sql_node* input = kid(stmt, stmt->kind == NK_SINS ? 2 : 0);
  if (input != nullptr && kind_in(input->kind, NK_STLO, NK_STHI))
    if (QxSt* st = record_of(input)) st->parent = top;
}

// Whether the data-flow pass reshaped the statement: no query block or view is left.
// Validations and opened views are planned only then.
bool reshaped(SQLGCB* gcb) {
  for (tree_walk w(gcb, gcb->current_stmt, TRAV_PRE); sql_node* n = w.next();)
    if (n->kind == NK_SLCT || n->kind == NK_SELU || n->kind == NK_VIEW || n->kind == NK_ILVW) return false;
  return true;
}

}  // namespace

int32_t sqlplan(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  if (stmt == nullptr) return 0;
  // UPDATE and DELETE bodies still get their data flow here.
  if ((stmt->kind == NK_SUPD || stmt->kind == NK_SDEL) && sqlplan_change_flow(gcb) != 0) return 1;
  // An INSERT of a shape the data flow did not reshape stays without operators.
  if (stmt->kind == NK_SINS && (kid(stmt, 0) == nullptr || kid(stmt, 0)->kind != NK_FIL)) return 0;
  if ((stmt->kind == NK_SVAL || stmt->kind == NK_SVW) && !reshaped(gcb)) return 0;

  const bool subqueries = (stmt->flags & kStmtHasSubquery) != 0;
  if (subqueries) sqltagn(gcb, TAGN_SETS_ONLY);
  plan_hook_pass_through(gcb);
  if (subqueries) sqltagn(gcb, TAGN_NO_LEAVES);
  // Push-down refused the statement (a function only the database has stayed here).
  if ((gcb->status_flags & SQ_ERROR) != 0) return 1;
  if (gcb->text_state.flags & TS_HANDED_WHOLE) return 0;
  const int32_t notes = planner_notes() ? 1 : 0;

  int32_t result = plan_hook_in_lookup(gcb);
  plan_hook_join_determination(gcb);
  list_ops* ops = plan_hook_list_ops(gcb);

  switch (stmt->kind) {
    case NK_SINS:
      sqlplan_insert_target(gcb);
      // A refused insert stops here: nothing below would run it.
      if (do_insert(gcb) != 0) return 1;
      break;
    case NK_SUPD:
      result |= do_update(gcb, stmt);
      break;
    case NK_SVW:
      result |= plan_hook_view_update(gcb);
      break;
    default:
      break;
  }

  bool remerge = false;
  result |= first_walk(gcb, ops, notes, &remerge);
  if (remerge) xpmlog(285);  // once per statement; the note alone changes no status
  plan_point_lookups(gcb);
  plan_hook_sort_optimisation(gcb);
  result |= second_walk(gcb, ops);
  result |= sqlpbuf(gcb);
  look_for_pfwcs(gcb);
  link_statement_step(gcb);
  if (result == 0) sqlbins(gcb);
  return result;
}

int32_t sqlbld_query(SQLGCB* gcb, sql_node* stmt) {
  if (stmt == nullptr || stmt->kind != NK_SSEL || kid(stmt, 0) == nullptr) return 0;
  sql_node* saved = gcb->current_stmt;
  gcb->current_stmt = stmt;
  const int32_t result = sqlplan(gcb);
  gcb->current_stmt = saved;
  return result != 0 ? -1 : 1;
}
