// The steps the two summary operators share around a result row: the assignment lists,
// HAVING, building the produced row and blanking the input row.
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxfil.h"
#include "operators/sqxsstat.h"

namespace summary {

namespace {
int32_t no_evaluator() {
  xebug("SQL detected an internal inconsistency: no expression evaluator is linked.");
  return QX_INTERNAL;
}
}  // namespace

int32_t having(QxSt* step, sql_node* condition) {
  if (condition == nullptr) return 0;
  if (sqxexpr == nullptr) return no_evaluator();
  return sqxexpr(step, condition);
}

int32_t assign(QxSt* step, sql_node* list) {
  if (list == nullptr) return 0;
  if (sqxasgn == nullptr) return no_evaluator();
  return sqxasgn(step, list);
}

int32_t build(QxSt* step) {
  if (step->produced_row == nullptr) return 0;
  const int32_t r = sqxotb2 != nullptr && step->row_builder != nullptr ? sqxotb2(step, step->produced_row)
                                                                         : sqx_move_columns(step, step->produced_row);
  if (qx_passes_up(r)) return r;
  if (r < 0) return sqlxver(r), QX_ERROR;
  return 0;
}

int32_t clear_input_row(QxSt* input) {
  if (input->produced_row == nullptr) return 0;
  return sqxmbuf(input->produced_row, input->produced, input->produced_count) != 0 ? QX_ERROR : 0;
}

}  // namespace summary
