// INTERSECT and INTERSECT ALL (NSCT and NALL steps): a merge of the two inputs, which
// the planner delivers sorted on the output columns (and without duplicates for
// INTERSECT). A left row is delivered when it equals the current right row; each right
// row matches at most one left row, so duplicates come out as often as both sides have
// them.
#include "operators/sqxsetop.h"

namespace {

nall_state* state_of(sql_node* node) { return static_cast<nall_state*>(qx_step(node)->op_state); }

void reset(sql_node* node, nall_state* s) {
  setop::go(node, &s->side, SETOP_LEFT);
  s->fetch_pending = 1;
}

int32_t sqxnall_init(sql_node* node, int32_t status) {
  sqxdst(qx_step(node));
  reset(node, sqx_state<nall_state>(node));
  return setop::init_inputs(node, status);
}

int32_t sqxnall_open(sql_node* node, int32_t status) {
  int32_t r = setop::open_inputs(node, status);
  if (qx_passes_up(r)) return r;
  state_of(node)->saved_row = setop::row_of_step(qx_step(node));
  return r;
}

int32_t sqxnall_reopen(sql_node* node, int32_t status) {
  int32_t r = sqx_reopen_inputs(node, 2, status);
  if (qx_passes_up(r)) return r;
  reset(node, state_of(node));
  return r;
}

// The produced row holds the current left row, the saved row the current right row.
int32_t sqxnall_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  nall_state* s = state_of(node);
  for (;;) {
    int32_t r = setop::read(node, s->side, status);
    if (r == QX_EOF) return setop::end_of_data(node);  // nothing further can match
    if (qx_passes_up(r)) return r;
    if (s->side == SETOP_LEFT) {
      int32_t b = setop::build(step, step->produced_row);
      if (b != 0) return b;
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
    if (c == 0) {
      if (s->side == SETOP_RIGHT) setop::go(node, &s->side, SETOP_LEFT);
      s->fetch_pending = 1;
      return r;
    }
    if (c > 0) {
      // The left row is past the right one: the next right row may still match it.
      if (s->side == SETOP_LEFT) setop::go(node, &s->side, SETOP_RIGHT);
      s->fetch_pending = 1;
    } else if (s->side == SETOP_RIGHT) {
      // The left row is short of the right one: the next left row is compared with it.
      setop::go(node, &s->side, SETOP_LEFT);
    }
  }
}

}  // namespace

void sqxnall(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxnall_init;
  m.open = &sqxnall_open;
  m.reopen = &sqxnall_reopen;
  m.get_next = &sqxnall_get_next;
  setop::install_common(node);
}
