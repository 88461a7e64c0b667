// The step of a subquery item (SUBC): its operator, the mode it runs in, the row through
// which its value is read and the correlation row through which the outer values pass.
// ANY and ALL comparisons are refused by the caller until their spool and comparison
// steps are planned here.
#include <cstring>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m477_sqx.h"
#include "records/subq_params.h"
#include "planner/sqlbld.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "semantic/sqltrav.h"

namespace {

sql_node* child(sql_node* n, int32_t i) { return n != nullptr && i >= 0 && i < n->count ? sqwget(n, i) : nullptr; }

uint32_t mode_from_parent(const sql_node* parent, int32_t slot) {
  if (parent == nullptr) return SUBQ_SCALAR;
  if (parent->kind == NK_EXST || parent->kind == NK_NEXS) return SUBQ_EXISTS;
  // Only the value list of an IN is a set; a subquery as the tested value is scalar.
  if ((parent->kind == NK_IN || parent->kind == NK_NIN) && slot == 1) return SUBQ_IN;
  return SUBQ_SCALAR;
}

// One correlation column per argument child, laid out like computed columns.
int32_t lay_out_correlation(SQLGCB* gcb, sql_node* item, QxSt* st, QxSt* enclosing) {
  const int32_t count = item->count - 1;
  if (count <= 0) return 0;
  auto* cols = static_cast<step_column*>(sqlmem(gcb, count * static_cast<int32_t>(sizeof(step_column)), 2));
  int32_t offset = 0;
  for (int32_t i = 0; i < count; ++i) {
    sql_node* arg = child(item, i + 1);
    step_column& c = cols[i];
    if (arg != nullptr && arg->kind == NK_SYM && as_sym(arg)->symbol != nullptr) {
      c.symbol = as_sym(arg)->symbol;
      c.type = c.symbol->type == 2 ? 2 : 1;
      c.length = c.symbol->length;
    } else if (arg != nullptr && arg->kind == NK_SUBP && enclosing != nullptr && as_subp(arg)->column >= 1 &&
               as_subp(arg)->column <= enclosing->correlation_count) {
      // Correlation that passes through a nested subquery.
      const step_column& outer = enclosing->correlation[as_subp(arg)->column - 1];
      c.symbol = outer.symbol;
      c.type = outer.type;
      c.length = outer.length;
    } else {
      xebugm(311);
      return -1;
    }
    if (c.type != 2 && c.length == 0) c.length = 8;
    if (c.type != 2) offset = (offset + 3) & ~3;
    c.source_offset = offset;
    c.offset = offset;
    offset += c.length;
  }
  st->correlation = cols;
  st->correlation_count = count;
  st->rows[kStepRows - 1] = sqlmem(gcb, offset > 0 ? offset : 1, 2);
  static_cast<subq_params*>(st->method_params)->correlation_length = offset;
  return 0;
}

// The single produced column of EXISTS and IN: their truth as a number.
step_column* truth_column(SQLGCB* gcb) {
  auto* c = static_cast<step_column*>(sqlmem(gcb, sizeof(step_column), 2));
  c->type = 1;
  c->length = 8;
  return c;
}

// Whether a node's value is read by an expression above it (not a bare condition of a
// step's WHERE or HAVING, nor an assigned value).
sql_node* expression_parent(sql_node* parent, int32_t slot) {
  if (parent == nullptr) return nullptr;
  if (kind_in(parent->kind, NK_STLO, NK_STHI) && (slot == 2 || slot == 4)) return nullptr;
  if (parent->kind == NK_ASGN) return nullptr;
  return parent;
}

// The ANY or ALL clause becomes a spool step over the subquery's top step, laid out
// like the top step through a copy of its select list.
QxSt* spool_clause(SQLGCB* gcb, sql_node* clause, list_ops* ops) {
  sql_node* top = child(clause, 0);
  if (top == nullptr || qx_step(top) == nullptr) return nullptr;
  clause->kind = NK_STJ;
  sqlset(gcb, clause, 1, top);
  sqlset(gcb, clause, 0, sqlcpy(gcb, child(top, 0)));
  clause->count = 2;
  if (do_step(gcb, clause, ops) != 0) return nullptr;
  return qx_step(clause);
}

}  // namespace

int32_t do_anyall(SQLGCB* gcb, sql_node* comparison, sql_node* item) {
  sql_node* clause = child(item, 0);
  uint32_t mode = 0;
  if (clause != nullptr && clause->kind == NK_SALL) mode = SUBQ_ALL;
  if (clause != nullptr && clause->kind == NK_SANY) mode = SUBQ_ANY;
  if (mode == 0) return 0;
  sql_node* parent = nullptr;
  int32_t slot = 0;
  sqlup(gcb, &parent, &slot);
  sql_node* anyall = sqlaloc(gcb, NK_SUBA);
  anyall->type = comparison->type;
  if (parent != nullptr) sqlset(gcb, parent, slot, anyall);
  sqlset(gcb, anyall, 2, comparison);
  sqltrst(gcb, anyall);
  QxSt* st = sqlbstp(gcb, anyall, "sqxsuba", QXI_SUBA);
  auto* column = static_cast<step_column*>(sqlmem(gcb, sizeof(step_column), 2));
  column->type = 1;
  column->length = 8;
  st->produced = column;
  st->produced_count = 1;
  st->row_length = 8;
  // The comparison is now the root of what the ANY/ALL step evaluates.
  st->parent_expr = expression_parent(parent, slot);
  comparison->link = nullptr;
  auto* p = static_cast<subq_params*>(sqlmem(gcb, sizeof(subq_params), 2));
  std::memset(p, 0, sizeof *p);
  p->mode = mode;
  st->method_params = p;
  st->rows[0] = &p->result;
  st->produced_row = &p->result;
  return 0;
}

int32_t do_subcall(SQLGCB* gcb, sql_node* item, QxSt* enclosing, list_ops* list) {
  sql_node* top = child(item, 0);
  if (top == nullptr) return -1;
  QxSt* st = sqlbstp(gcb, item, "sqxsubq", QXI_SUBQ);
  st->enclosing_subq = enclosing;

  uint32_t mode = 0;
  if (top->kind == NK_SALL) mode = SUBQ_ALL;
  if (top->kind == NK_SANY) mode = SUBQ_ANY;
  if (mode != 0) {
    // The walk goes on into the spool, whose subtree it has not seen yet.
    if (spool_clause(gcb, top, list) == nullptr) return -1;
  }

  sql_node* parent = nullptr;
  int32_t slot = 0;
  sqlup(gcb, &parent, &slot);
  st->parent_expr = expression_parent(parent, slot);

  auto* p = static_cast<subq_params*>(sqlmem(gcb, sizeof(subq_params), 2));
  std::memset(p, 0, sizeof *p);
  p->state = item->count > 1 ? -1 : -2;
  p->mode = mode != 0 ? mode : mode_from_parent(parent, slot);
  st->method_params = p;

  QxSt* top_st = qx_step(top);
  if (top_st == nullptr) return -1;
  const int32_t length = top_st->row_length;
  // A pass-through IN column keeps its full length: its description is not read here.
  p->row_length = length;
  if (length > 0 && top_st->produced_row == nullptr) top_st->produced_row = sqlmem(gcb, length, 2);

  if (p->mode == SUBQ_SCALAR || p->mode == SUBQ_ANY || p->mode == SUBQ_ALL) {
    st->rows[0] = top_st->produced_row;
    st->produced_row = top_st->produced_row;
    st->produced = top_st->produced;
    st->produced_count = top_st->produced_count;
    st->row_length = top_st->row_length;
  } else {
    if (p->mode == SUBQ_IN) {
      p->value_set = sqxdcre(gcb, length, 0);
      if (p->value_set == nullptr) {
        xpmlog(290);
        return -1;
      }
    } else {
      p->row_length = 0;
    }
    st->rows[0] = &p->result;
    st->produced_row = &p->result;
    st->produced = truth_column(gcb);
    st->produced_count = 1;
    st->row_length = 8;
  }
  return lay_out_correlation(gcb, item, st, enclosing);
}

// A pass-through query inside a correlated subquery is fetched from the database once:
// a spool above it keeps its rows for every later run of the subquery.
void spool_pass_through(SQLGCB* gcb, sql_node* extr, QxSt* enclosing) {
  sql_node* item = enclosing != nullptr ? enclosing->plan_node : nullptr;
  if (item == nullptr || item->count <= 1) return;
  sql_node* parent = nullptr;
  int32_t slot = 0;
  sqlup(gcb, &parent, &slot);
  if (parent == nullptr || parent->kind == NK_STJ) return;
  // The node keeps its place in the tree and becomes the spool; the query moves below.
  sql_node* moved = sqlaloc(gcb, NK_EXTR);
  std::memcpy(moved, extr, sizeof(sql_node));
  if (QxSt* st = qx_step(moved)) st->plan_node = moved;
  std::memset(extr, 0, sizeof(sql_node));
  extr->kind = NK_STJ;
  extr->type = moved->type;
  extr->tags = moved->tags;
  sqlset(gcb, extr, 0, sqlcpy(gcb, child(moved, 0)));
  sqlset(gcb, extr, 1, moved);
  do_step(gcb, extr, nullptr);
}
