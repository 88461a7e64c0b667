// OUTER UNION (OTRU steps): the rows of the left input, then those of the right, as
// UNION ALL delivers them, except that the columns of the input not delivering stay
// missing (numbers) or blank (texts) in its produced row, so that every output row
// carries missing values for the columns only the other input has.
#include "operators/sqxsetop.h"

namespace {

uall_state* state_of(sql_node* node) { return static_cast<uall_state*>(qx_step(node)->op_state); }

// Sets the produced row of the input on `side` to missing values.
int32_t clear_input_row(sql_node* node, int32_t side) {
  QxSt* input = qx_step(setop::input(node, side));
  if (input->produced_row == nullptr) return 0;
  return sqxmbuf(input->produced_row, input->produced, input->produced_count) != 0 ? QX_ERROR : 0;
}

int32_t sqxotru_init(sql_node* node, int32_t status) {
  sqxdst(qx_step(node));
  uall_state* s = sqx_state<uall_state>(node);
  setop::go(node, &s->side, SETOP_LEFT);
  return setop::init_inputs(node, status);
}

int32_t sqxotru_open(sql_node* node, int32_t status) {
  int32_t r = setop::open_inputs(node, status);
  if (qx_passes_up(r)) return r;
  // The right row stays missing while the left input delivers.
  if (clear_input_row(node, SETOP_RIGHT) != 0) return QX_ERROR;
  return r;
}

int32_t sqxotru_reopen(sql_node* node, int32_t status) {
  int32_t r = sqx_reopen_inputs(node, 2, status);
  if (qx_passes_up(r)) return r;
  setop::go(node, &state_of(node)->side, SETOP_LEFT);
  // Decision: the right row is cleared again, since the last pass left a right row in it.
  if (clear_input_row(node, SETOP_RIGHT) != 0) return QX_ERROR;
  return r;
}

int32_t sqxotru_get_next(sql_node* node, int32_t status) {
  uall_state* s = state_of(node);
  for (;;) {
    int32_t r = setop::read(node, s->side, status);
    if (r == QX_EOF) {
      if (s->side == SETOP_RIGHT) return setop::end_of_data(node);
      if (clear_input_row(node, SETOP_LEFT) != 0) return QX_ERROR;
      setop::go(node, &s->side, SETOP_RIGHT);
      continue;
    }
    if (qx_passes_up(r)) return r;
    int32_t b = setop::build(qx_step(node), qx_step(node)->produced_row);
    return b != 0 ? b : r;
  }
}

}  // namespace

void sqxotru(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxotru_init;
  m.open = &sqxotru_open;
  m.reopen = &sqxotru_reopen;
  m.get_next = &sqxotru_get_next;
  setop::install_common(node);
}
