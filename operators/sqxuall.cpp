// UNION ALL (UALL steps, and a UNION under the UNIQ step the planner puts above it):
// every row of the left input, then every row of the right, each built in the step's
// own layout.
#include "operators/sqxsetop.h"

namespace {

uall_state* state_of(sql_node* node) { return static_cast<uall_state*>(qx_step(node)->op_state); }

int32_t sqxuall_init(sql_node* node, int32_t status) {
  sqxdst(qx_step(node));
  uall_state* s = sqx_state<uall_state>(node);
  setop::go(node, &s->side, SETOP_LEFT);
  return setop::init_inputs(node, status);
}

int32_t sqxuall_open(sql_node* node, int32_t status) { return setop::open_inputs(node, status); }

int32_t sqxuall_reopen(sql_node* node, int32_t status) {
  int32_t r = sqx_reopen_inputs(node, 2, status);
  if (qx_passes_up(r)) return r;
  setop::go(node, &state_of(node)->side, SETOP_LEFT);
  return r;
}

int32_t sqxuall_get_next(sql_node* node, int32_t status) {
  uall_state* s = state_of(node);
  for (;;) {
    int32_t r = setop::read(node, s->side, status);
    if (r == QX_EOF) {
      if (s->side == SETOP_RIGHT) return setop::end_of_data(node);
      setop::go(node, &s->side, SETOP_RIGHT);
      continue;
    }
    if (qx_passes_up(r)) return r;
    int32_t b = setop::build(qx_step(node), qx_step(node)->produced_row);
    return b != 0 ? b : r;
  }
}

}  // namespace

void sqxuall(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxuall_init;
  m.open = &sqxuall_open;
  m.reopen = &sqxuall_reopen;
  m.get_next = &sqxuall_get_next;
  setop::install_common(node);
}
