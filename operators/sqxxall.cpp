// EXCEPT and EXCEPT ALL (XCPT and XALL steps): a merge of the two inputs, which the
// planner delivers sorted on the output columns (and without duplicates for EXCEPT).
// A left row is delivered unless a right row equal to it cancels it; each right row
// cancels at most one left row, and once the right input has ended every remaining
// left row is delivered.
#include "operators/sqxsetop.h"

namespace {

xall_state* state_of(sql_node* node) { return static_cast<xall_state*>(qx_step(node)->op_state); }

void reset(sql_node* node, xall_state* s) {
  setop::go(node, &s->side, SETOP_LEFT);
  s->right_ended = 0;
  s->fetch_pending = 1;
}

int32_t sqxxall_init(sql_node* node, int32_t status) {
  sqxdst(qx_step(node));
  reset(node, sqx_state<xall_state>(node));
  return setop::init_inputs(node, status);
}

int32_t sqxxall_open(sql_node* node, int32_t status) {
  int32_t r = setop::open_inputs(node, status);
  if (qx_passes_up(r)) return r;
  state_of(node)->saved_row = setop::row_of_step(qx_step(node));
  return r;
}

int32_t sqxxall_reopen(sql_node* node, int32_t status) {
  int32_t r = sqx_reopen_inputs(node, 2, status);
  if (qx_passes_up(r)) return r;
  reset(node, state_of(node));
  return r;
}

// The produced row holds the current left row, the saved row the current right row.
int32_t sqxxall_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  xall_state* s = state_of(node);
  for (;;) {
    int32_t r = setop::read(node, s->side, status);
    if (r == QX_EOF) {
      if (s->side == SETOP_LEFT) return setop::end_of_data(node);
      // Nothing is left to cancel the left row waiting in the produced row.
      setop::go(node, &s->side, SETOP_LEFT);
      s->right_ended = 1;
      return QX_ROW;
    }
    if (qx_passes_up(r)) return r;
    if (s->side == SETOP_LEFT) {
      int32_t b = setop::build(step, step->produced_row);
      if (b != 0) return b;
      if (s->right_ended) return r;
      if (s->fetch_pending) {
        setop::go(node, &s->side, SETOP_RIGHT);
        continue;
      }
    } else if (s->fetch_pending) {
      s->fetch_pending = 0;
      int32_t b = setop::build(step, s->saved_row);
      if (b != 0) return b;
    }
    int32_t c = setop::compare(step, step->produced_row, s->saved_row);
    if (c < 0) {
      // No right row to come can equal the left row: it is delivered.
      if (s->side == SETOP_RIGHT) setop::go(node, &s->side, SETOP_LEFT);
      return r;
    }
    if (c > 0) {
      if (s->side == SETOP_LEFT) setop::go(node, &s->side, SETOP_RIGHT);
      s->fetch_pending = 1;
      continue;
    }
    // Equal: the left row and the right row cancel each other.
    if (s->side == SETOP_RIGHT) setop::go(node, &s->side, SETOP_LEFT);
    s->fetch_pending = 1;
  }
}

}  // namespace

void sqxxall(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxxall_init;
  m.open = &sqxxall_open;
  m.reopen = &sqxxall_reopen;
  m.get_next = &sqxxall_get_next;
  setop::install_common(node);
}
