// The subquery step (SUBC): runs the subquery plan below it when an expression asks for
// its value, and reuses the last result while the outer values it depends on stay the
// same. Scalar subqueries leave their row, EXISTS and IN a truth value, and ANY/ALL
// passes take the rows one at a time.
#include "operators/sqxsubq.h"

#include <cmath>
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "operators/sqxop.h"
#include "records/sql_node.h"

namespace {

constexpr int32_t kStackCells = 10;

subq_params* params_of(QxSt* st) { return static_cast<subq_params*>(st->method_params); }
sql_node* plan_of(sql_node* node) { return sqwget(node, 0); }

void set_missing(QxSt* st) { sqxmbuf(st->rows[0], st->produced, st->produced_count); }

// Makes the subquery's own value cells current; its expressions run on them.
void use_own_stack(SQLGCB* gcb, subq_params* p) {
  gcb->value_stack = static_cast<value_cell*>(p->value_stack);
  gcb->value_stack_capacity = p->stack_capacity;
}
// The interpreter may have replaced the stack by a larger one meanwhile.
void keep_own_stack(SQLGCB* gcb, subq_params* p) {
  if (gcb->value_stack == nullptr) return;
  p->value_stack = gcb->value_stack;
  p->stack_capacity = gcb->value_stack_capacity;
}

bool debugging(const QxSt* st) { return (st->gcb->opts.debug_bits & DBG_SUBQUERY) != 0; }

// The correlation values under the text of message 677.
void dump_corr(QxSt* st) {
  char heading[80] = "";
  xpmstr(heading, sizeof heading, 677);
  sqxdbuf(heading, st->correlation, st->correlation_count, st->rows[kStepRows - 1]);
}

// Copies the current outer values into the correlation row; true when any changed.
bool correlation_changed(sql_node* node, QxSt* st) {
  bool changed = false;
  auto* row = static_cast<char*>(st->rows[kStepRows - 1]);
  for (int32_t i = 0; i < st->correlation_count; ++i) {
    const step_column& c = st->correlation[i];
    sql_node* arg = node->count > i + 1 ? sqwget(node, i + 1) : nullptr;
    const char* from = nullptr;
    if (arg != nullptr && arg->kind == NK_SYM && st->parent != nullptr) {
      const leaf_sym* l = as_sym(arg);
      const int32_t r = l->row >= 0 && l->row < kStepRows ? l->row : 0;
      if (st->parent->rows[r] != nullptr) from = static_cast<const char*>(st->parent->rows[r]) + l->offset;
    } else if (arg != nullptr && arg->kind == NK_SUBP && st->enclosing_subq != nullptr) {
      const QxSt* q = st->enclosing_subq;
      const int32_t k = as_subp(arg)->column;
      if (k >= 1 && k <= q->correlation_count && q->rows[kStepRows - 1] != nullptr)
        from = static_cast<const char*>(q->rows[kStepRows - 1]) + q->correlation[k - 1].offset;
    }
    if (from == nullptr || std::memcmp(row + c.offset, from, c.length) == 0) continue;
    std::memcpy(row + c.offset, from, c.length);
    changed = true;
  }
  if (debugging(st)) {
    xpmlog(679, changed ? "" : "un-");
    dump_corr(st);
  }
  return changed;
}

// Zeros of either sign are one value: a numeric IN value or delivered row that holds -0
// gets +0's bytes, so that the value set finds one by the other.
void unsign_zero(void* at, int32_t length) {
  double v = 0;
  if (length >= 8) std::memcpy(&v, at, 8);
  else wzrftrc(at, length, &v);
  if (v == 0 && std::signbit(v)) std::memset(at, 0, static_cast<size_t>(length < 8 ? length : 8));
}

// The left operand of IN at the subquery's row length; false when no row can equal it.
bool take_in_value(QxSt* st, subq_params* p) {
  if (p->in_value == nullptr) p->in_value = sqlmem(st->gcb, p->row_length > 0 ? p->row_length : 1, 2);
  const QxSt* outer = st->parent;
  const auto* cells = outer != nullptr ? static_cast<const value_cell*>(outer->subq_cells) : nullptr;
  if (cells == nullptr || outer->subq_cell_count <= 0) return false;
  const value_cell& v = cells[outer->subq_cell_count - 1];
  if (debugging(st)) sqxdval("xsubq: IN value is", &v);
  auto* to = static_cast<char*>(p->in_value);
  if (v.kind == VC_NUMBER) {
    p->in_type = 1;
    if (p->row_length == 8) std::memcpy(to, &v.number, 8);
    else wzcftrc(v.number, p->row_length, to);
    unsign_zero(to, p->row_length);
    return true;
  }
  if (v.kind != VC_CHAR) {
    xpmlog(682);
    return false;
  }
  p->in_type = 2;
  int32_t used = v.length;
  while (used > 0 && v.text[used - 1] == ' ') --used;
  if (used > p->row_length) return false;
  std::memcpy(to, v.text, static_cast<size_t>(used));
  std::memset(to + used, ' ', static_cast<size_t>(p->row_length - used));
  return true;
}

bool matches_in_value(QxSt* st, subq_params* p, const void* row) {
  if (p->in_type == 1) {
    const QxSt* top = qx_step(plan_of(st->plan_node));
    const int32_t type = top->produced_count > 0 ? top->produced[0].type : 1;
    return sqxcmp2(p->in_value, row, p->row_length, p->row_length, type) == 0;
  }
  return std::memcmp(p->in_value, row, static_cast<size_t>(p->row_length)) == 0;
}

// Classifies what a read of the plan's top step gave, reading on where the kind needs.
int32_t next_common(sql_node* node, int32_t r) {
  QxSt* st = qx_step(node);
  subq_params* p = params_of(st);
  sql_node* top = plan_of(node);
  QxSt* top_st = qx_step(top);
  for (;;) {
    if (qx_passes_up(r)) return r;
    if (r == QX_EOF) {
      if (p->rows_delivered == 0 || p->mode != SUBQ_SCALAR) {
        set_missing(st);
        st->end_of_data = 1;
        // The comparison of an ANY/ALL pass sees the end as a missing row.
        st->est_rows = p->mode == SUBQ_ANY || p->mode == SUBQ_ALL ? 0 : p->rows_delivered;
        return 0;
      }
      st->est_rows = 1;
      return 0;
    }
    ++p->rows_delivered;
    if (p->cache != nullptr && (p->mode == SUBQ_SCALAR || p->mode == SUBQ_EXISTS) && p->rows_delivered == 1)
      if (sqxdput(p->cache, st->rows[kStepRows - 1], top_st->produced_row) != 0) return QX_ERROR;
    switch (p->mode) {
      case SUBQ_SCALAR:
        if (p->rows_delivered > 1) {
          xpmlog(676);
          if (st->correlation_count > 0) dump_corr(st);
          return QX_USER_STOP;
        }
        r = sqx_get_next(top, 0);
        continue;
      case SUBQ_EXISTS:
        p->result = 1.0;
        st->est_rows = p->rows_delivered;
        return 0;
      case SUBQ_IN: {
        // A short numeric column stays short: widening it in place would write past the
        // row, and the IN value is made at the same length, so the two compare as they are.
        if (debugging(st))
          sqxdbuf("xsubq: next record retrieved was: ", top_st->produced, top_st->produced_count,
                  top_st->produced_row);
        if (top_st->produced_count > 0 && top_st->produced[0].type == 1)
          unsign_zero(top_st->produced_row, p->row_length);
        const int32_t put = sqxdput(p->value_set, top_st->produced_row, nullptr);
        if (put == -2) {
          xpmlog(678);
          return QX_ERROR;
        }
        if (matches_in_value(st, p, top_st->produced_row)) {
          p->result = 1.0;
          return 0;
        }
        r = sqx_get_next(top, 0);
        continue;
      }
      case SUBQ_ANY:
      case SUBQ_ALL:
        st->est_rows = p->rows_delivered;
        return r;
      default:
        set_missing(st);
        st->end_of_data = 1;
        st->est_rows = p->rows_delivered;
        return 0;
    }
  }
}

int32_t run_plan(sql_node* node, bool first) {
  QxSt* st = qx_step(node);
  SQLGCB* gcb = st->gcb;
  subq_params* p = params_of(st);
  sql_node* top = plan_of(node);
  int32_t r;
  if (first) {
    p->stack_capacity = kStackCells;
    p->value_stack = sqlmem(gcb, kStackCells * static_cast<int32_t>(sizeof(value_cell)), 2);
    use_own_stack(gcb, p);
    p->state = -p->state;
    if (p->correlation_length > 0) p->cache = sqxdcre(gcb, p->correlation_length, p->row_length);
    r = sqx_init(top, 0);
    if (!qx_passes_up(r)) r = sqx_open(top, r);
  } else {
    use_own_stack(gcb, p);
    if (p->mode == SUBQ_IN && sqxdclr(p->value_set) == nullptr) {
      xpmlog(680);
      return QX_ERROR;
    }
    st->end_of_data = 0;
    r = sqx_reopen(top, 0);
  }
  p->rows_delivered = 0;
  if (qx_passes_up(r)) return r;
  r = next_common(node, sqx_get_next(top, 0));
  keep_own_stack(gcb, p);
  return r;
}

int32_t sqxsubq_sb_x(sql_node* node, int32_t) {
  QxSt* st = qx_step(node);
  SQLGCB* gcb = st->gcb;
  subq_params* p = params_of(st);
  // IN answers each call afresh; EXISTS keeps its truth while the previous run stands.
  if (p->mode == SUBQ_IN) p->result = standard_missing();
  // A value that no row of the subquery can equal answers at once, before the correlation
  // values are taken: the next call must still see them as changed and run the plan again.
  if (p->mode == SUBQ_IN && !take_in_value(st, p)) return 0;
  const bool changed = st->correlation_count > 0 && p->continuing == 0 && correlation_changed(node, st);
  const bool first = p->state < 0;
  if (changed || first) {
    if (p->mode == SUBQ_EXISTS) p->result = standard_missing();
    void* found = nullptr;
    if (p->cache != nullptr && sqxdfnd(p->cache, st->rows[kStepRows - 1], &found) >= 0) {
      QxSt* top_st = qx_step(plan_of(node));
      if (p->row_length > 0 && found != nullptr) std::memcpy(top_st->produced_row, found, p->row_length);
      if (p->row_length == 0) p->result = 1.0;
      st->est_rows = 1;
      return 0;
    }
    return run_plan(node, first);
  }
  if (p->mode == SUBQ_IN) {
    void* found = nullptr;
    if (sqxdfnd(p->value_set, p->in_value, &found) >= 0) {
      p->result = 1.0;
      return 0;
    }
    if (st->end_of_data != 0) return 0;
    use_own_stack(gcb, p);
    const int32_t r = next_common(node, sqx_get_next(plan_of(node), 0));
    keep_own_stack(gcb, p);
    return r;
  }
  if (p->mode == SUBQ_ANY || p->mode == SUBQ_ALL) {
    use_own_stack(gcb, p);
    const int32_t r = next_common(node, sqx_get_next(plan_of(node), 0));
    keep_own_stack(gcb, p);
    return r;
  }
  // Scalar and EXISTS: the previous result stands.
  return 0;
}

int32_t sqxsubq_get_next(sql_node* node, int32_t status) {
  return next_common(node, sqx_get_next(plan_of(node), status));
}

int32_t sqxsubq_rewind(sql_node* node, int32_t status) {
  QxSt* st = qx_step(node);
  subq_params* p = params_of(st);
  p->rows_delivered = 0;
  st->end_of_data = 0;
  if (p->state > 0) return sqx_call(plan_of(node), &qx_methods::rewind, status);
  return status;
}

int32_t sqxsubq_close(sql_node* node, int32_t status) {
  if (params_of(qx_step(node))->state < 0) return status;
  return sqx_close(plan_of(node), status);
}

int32_t sqxsubq_term(sql_node* node, int32_t status) {
  subq_params* p = params_of(qx_step(node));
  if (p == nullptr) return status;
  if (p->value_set != nullptr) sqxdtrm(p->value_set);
  if (p->cache != nullptr) sqxdtrm(p->cache);
  p->value_set = nullptr;
  p->cache = nullptr;
  return status;
}

}  // namespace

void sqxsubq(sql_node* node) {
  QxSt* st = qx_step(node);
  st->m.get_next = &sqxsubq_get_next;
  st->m.close = &sqxsubq_close;
  st->m.term = &sqxsubq_term;
  st->m.sb_x = &sqxsubq_sb_x;
  st->m.rewind = &sqxsubq_rewind;
}
