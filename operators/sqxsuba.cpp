// The ANY/ALL step (SUBA): evaluates its comparison against the rows of the subquery
// step inside it, one row at a time, and turns the outcome into a truth value: ANY
// stops at the first true comparison, ALL at the first false one.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "operators/sqxop.h"
#include "operators/sqxsubq.h"
#include "records/sql_node.h"

namespace {

constexpr int32_t kStackCells = 10;

subq_params* params_of(QxSt* st) { return static_cast<subq_params*>(st->method_params); }

sql_node* comparison_of(sql_node* node) {
  sql_node* c = node->count > 2 ? sqwget(node, 2) : nullptr;
  if (c != nullptr && c->kind == NK_LKUP && c->count > 0) c = sqwget(c, 0);
  return c;
}

sql_node* subquery_of(sql_node* comparison) {
  return comparison != nullptr && comparison->count > 1 ? sqwget(comparison, 1) : nullptr;
}

int32_t sqxsuba_get_next(sql_node* node, int32_t) {
  QxSt* st = qx_step(node);
  subq_params* p = params_of(st);
  sql_node* c = comparison_of(node);
  sql_node* sub = subquery_of(c);
  if (c == nullptr || sub == nullptr || qx_step(sub) == nullptr) return QX_INTERNAL;
  QxSt* sub_st = qx_step(sub);
  auto* sub_p = static_cast<subq_params*>(sub_st->method_params);
  for (;;) {
    const int32_t r = sqxexpr(st, c);
    if (qx_passes_up(r)) return r;
    st->end_of_data = sub_st->end_of_data;
    const bool end = sub_st->end_of_data != 0;
    if (!end && r != QX_ROW && r != QX_FALSE) return QX_INTERNAL;
    const bool truth = !end && r == QX_ROW;
    if (p->mode == SUBQ_ANY) {
      if (!end && !truth) {
        sub_p->continuing = 1;
        continue;
      }
      p->result = truth ? 1.0 : 0.0;
    } else if (p->mode == SUBQ_ALL) {
      if (truth) {
        sub_p->continuing = 1;
        continue;
      }
      p->result = end ? 1.0 : 0.0;
    } else {
      p->result = 0.0;
    }
    break;
  }
  st->rows[0] = &p->result;
  // The truth is always one value: never the missing row of an empty subquery.
  st->est_rows = 1;
  return 0;
}

int32_t sqxsuba_sb_x(sql_node* node, int32_t status) {
  QxSt* st = qx_step(node);
  SQLGCB* gcb = st->gcb;
  subq_params* p = params_of(st);
  if (p->value_stack == nullptr) {
    p->stack_capacity = kStackCells;
    p->value_stack = sqlmem(gcb, kStackCells * static_cast<int32_t>(sizeof(value_cell)), 2);
  }
  gcb->value_stack = static_cast<value_cell*>(p->value_stack);
  gcb->value_stack_capacity = p->stack_capacity;
  // The comparison's own operands are read from the rows of the step that holds it.
  if (st->parent != nullptr)
    for (int32_t i = 0; i < kStepRows; ++i) st->rows[i] = st->parent->rows[i];
  sql_node* sub = subquery_of(comparison_of(node));
  if (sub == nullptr || qx_step(sub) == nullptr) return QX_INTERNAL;
  static_cast<subq_params*>(qx_step(sub)->method_params)->continuing = 0;
  int32_t r = sqx_call(sub, &qx_methods::rewind, status);
  if (qx_passes_up(r)) return r;
  r = sqxsuba_get_next(node, status);
  if (gcb->value_stack != nullptr) {
    p->value_stack = gcb->value_stack;
    p->stack_capacity = gcb->value_stack_capacity;
  }
  return r;
}

int32_t sqxsuba_close(sql_node* node, int32_t status) {
  sql_node* sub = subquery_of(comparison_of(node));
  return sub != nullptr ? sqx_close(sub, status) : status;
}

int32_t sqxsuba_term(sql_node*, int32_t status) { return status; }

}  // namespace

void sqxsuba(sql_node* node) {
  QxSt* st = qx_step(node);
  st->m.get_next = &sqxsuba_get_next;
  st->m.close = &sqxsuba_close;
  st->m.term = &sqxsuba_term;
  st->m.sb_x = &sqxsuba_sb_x;
}
