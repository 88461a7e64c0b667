// The distinct (UNIQ steps): builds the step's own rows from its input's rows that pass
// its assignment lists and WHERE, gathers them in a paged buffer, has the sort driver
// order them and drop repeated rows, and delivers each distinct row once. SELECT
// DISTINCT, UNION and the distinct forms of INTERSECT and EXCEPT run through it.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxfil.h"
#include "operators/sqxop.h"
#include "operators/sqxsort.h"
#include "records/sql_node.h"

namespace {

struct uniq_state {
  int32_t pending;  // 1 until the sort has run
  char* current;    // the buffer entry being built
  sqxzsrt control;  // its pending field counts the rows delivered
};

uniq_state* state_of(sql_node* node) { return static_cast<uniq_state*>(qx_step(node)->op_state); }

int32_t evaluate(QxSt* step, sql_node* tree, bool condition) {
  if (tree == nullptr) return 0;
  if ((condition ? sqxexpr : sqxasgn) == nullptr) {
    xebug("SQL detected an internal inconsistency: no expression evaluator is linked.");
    return QX_INTERNAL;
  }
  return condition ? sqxexpr(step, tree) : sqxasgn(step, tree);
}

// The next input row through the step's lists and WHERE: its result (1 at the end).
int32_t next_input_row(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  sql_node* input = qx_input(node);
  for (;;) {
    int32_t r = sqx_get_next(input, status);
    if (r == QX_EOF || qx_passes_up(r)) return r;
    int32_t e = evaluate(step, sqwget(node, 5), false);
    if (qx_passes_up(e)) return e;
    e = evaluate(step, sqwget(node, 2), true);
    if (qx_passes_up(e)) return e;
    if (e == QX_FALSE) continue;
    e = evaluate(step, sqwget(node, 6), false);
    if (qx_passes_up(e)) return e;
    return QX_ROW;
  }
}

int32_t build_into(QxSt* step, void* row) {
  int32_t r = sqxotb2 != nullptr && step->row_builder != nullptr ? sqxotb2(step, row) : sqx_move_columns(step, row);
  if (qx_passes_up(r)) return r;
  if (r < 0) return sqlxver(r), QX_ERROR;
  return 0;
}

// The key vector: each key's column as it lies in the step's own row.
void build_sorvd(sql_node* node, sqxzsrt* c) {
  QxSt* step = qx_step(node);
  sql_node* list = sqwget(node, 3);
  const int32_t n = list != nullptr && holds_children(list) ? list->count : 0;
  c->key_count = 0;
  c->keys = n > 0 ? static_cast<sqxz_key*>(sqlmem(step->gcb, static_cast<int32_t>(sizeof(sqxz_key)) * n, 2)) : nullptr;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* key = sqwget(list, i);
    if (key == nullptr) continue;
    sqxz_key& k = c->keys[c->key_count++];
    k.direction = key->kind == NK_ASC ? 1 : 2;
    sql_node* column = sqwget(key, 0);
    if (column == nullptr || column->kind != NK_SYM) continue;
    const sql_symbol* s = as_sym(column)->symbol;
    for (int32_t j = 0; j < step->produced_count; ++j)
      if (step->produced[j].symbol == s) {
        k.offset = step->produced[j].offset;
        break;
      }
    k.length = static_cast<int16_t>(as_sym(column)->length);
    k.type = static_cast<int16_t>(as_sym(column)->type_code);
  }
}

int32_t sqxuniq_init(sql_node* node, int32_t status) {
  sqxdst(qx_step(node));
  return sqx_init(qx_input(node), status);
}

int32_t sqxuniq_open(sql_node* node, int32_t status) {
  // The standard open also gives the input its produced row, the step's input row.
  int32_t r = sqx_open_input(node, qx_input(node), QX_ROW_LEFT, status);
  if (qx_passes_up(r)) return r;
  QxSt* step = qx_step(node);
  auto* s = sqx_state<uniq_state>(node);
  sqxzsrt* c = &s->control;
  s->pending = 1;
  c->record_length = step->row_length;
  if (c->record_length > 0) {
    if (c->input == nullptr) {
      const int32_t b = setup_inbuf(step, c, false);
      if (b != 0) return b;
    }
    c->host_word = SQXZ_NODUP;
    if ((step->gcb->opts.option_bits & OPT_SORT) != 0) c->host_word |= SQXZ_SORTOPT;
    build_sorvd(node, c);
  }
  return r;
}

// A step without row bytes: every row is the same empty row, so there is one at most.
int32_t no_row_bytes(sql_node* node, uniq_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  if (!s->pending) {
    step->end_of_data = 1;
    return QX_EOF;
  }
  const int32_t r = next_input_row(node, status);
  if (r == QX_EOF) step->end_of_data = 1;
  if (r == QX_ROW) s->pending = 0;
  return r;
}

int32_t sqxuniq_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  uniq_state* s = state_of(node);
  if (s == nullptr) return QX_ERROR;
  sqxzsrt* c = &s->control;
  if (c->record_length <= 0) return no_row_bytes(node, s, status);
  if (s->pending) {
    for (;;) {
      s->current = sqxsort_next_entry(c);
      if (s->current == nullptr) return QX_ERROR;
      int32_t r = next_input_row(node, status);
      if (r == QX_EOF) break;
      if (qx_passes_up(r)) return r;
      r = build_into(step, s->current);
      if (r != 0) return r;
      sqxsort_count_entry(c);
    }
    s->pending = 0;
    if (c->input_count == 0) {
      sqxsort_free_inbuf(c);
      step->end_of_data = 1;
      return QX_EOF;
    }
    const int64_t sorted = sqxzssp(step, c);
    sqxsort_free_inbuf(c);
    if (c->step_code != 0) return c->step_code;
    if (sorted < 0) return static_cast<int32_t>(sorted);
  }
  if ((step->planner_flags & 0x200) != 0 && c->pending >= 1) {
    step->end_of_data = 1;
    return QX_EOF;
  }
  void* record = nullptr;
  const int32_t r = sqxgsor(c, &record);
  if (r == 0) {
    if (step->produced_row != nullptr)
      std::memcpy(step->produced_row, record, static_cast<size_t>(step->row_length));
    if ((step->planner_flags & 0x200) != 0) ++c->pending;
  } else if (r == QX_EOF) {
    step->end_of_data = 1;
  }
  return r;
}

int32_t sqxuniq_reopen(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  step->end_of_data = 0;
  if (uniq_state* s = state_of(node)) {
    sqxzsrt* c = &s->control;
    s->pending = 1;
    c->input_count = 0;
    c->pending = 0;
    sqxsort_free_inbuf(c);
    if (c->record_length > 0) {
      const int32_t b = setup_inbuf(step, c, false);
      if (b != 0) return b;
    }
  }
  return sqx_reopen(qx_input(node), status);
}

int32_t sqxuniq_close(sql_node* node, int32_t status) { return sqx_close(qx_input(node), status); }

int32_t sqxuniq_term(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  if (uniq_state* s = state_of(node)) {
    sqxsort_free_inbuf(&s->control);
    sqxzspf(step->gcb, &s->control);
  }
  step->op_state = nullptr;
  return status;
}

}  // namespace

void sqxuniq(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxuniq_init;
  m.open = &sqxuniq_open;
  m.reopen = &sqxuniq_reopen;
  m.get_next = &sqxuniq_get_next;
  m.close = &sqxuniq_close;
  m.term = &sqxuniq_term;
}
