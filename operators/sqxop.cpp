// The operator framework's shared routines: child calls through the check and the
// trace, the inputs of a step, the produced rows a parent gives its inputs, operator
// state and the row limits.
#include "operators/sqxop.h"

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

// A child without a step gives no control block to flag, so SQ_INTERNAL is raised only when a step
// exists and just its slot is empty.
int32_t sqx_call(sql_node* child, qx_slot slot, int32_t status) {
  QxSt* step = child != nullptr ? qx_step(child) : nullptr;
  if (step == nullptr || step->m.*slot == nullptr) {
    xebug("SQL detected an internal inconsistency: a step method is missing.");
    if (step != nullptr && step->gcb != nullptr) step->gcb->status_flags |= SQ_INTERNAL;
    return QX_INTERNAL;
  }
  SQLGCB* gcb = step->gcb;
  int32_t r = sqxintc(gcb);
  // Stored even when zero, so last_check reflects the latest call and not the last stop.
  gcb->last_check = r;
  if (r != 0) return r;
  if (gcb->step_trace) sqxtrce(step->name, "action");
  return (step->m.*slot)(child, status);
}

sql_node* qx_input(sql_node* node) { return sqwget(node, 1); }

sql_node* qx_left(sql_node* node) {
  sql_node* list = sqwget(node, 1);
  return list != nullptr ? sqwget(list, 0) : nullptr;
}

sql_node* qx_right(sql_node* node) {
  sql_node* list = sqwget(node, 1);
  return list != nullptr ? sqwget(list, 1) : nullptr;
}

// The row is allocated after the child's open returns, so that open cannot write to it. Child and
// parent then share one block, and a second call here would replace both pointers.
int32_t sqx_open_input(sql_node* parent, sql_node* child, int row, int32_t status) {
  int32_t r = sqx_open(child, status);
  if (qx_passes_up(r)) return r;
  QxSt* input = qx_step(child);
  if (input->row_length > 0) {
    // The child writes straight into the row its parent reads.
    void* produced = sqlmem(input->gcb, input->row_length, 2);
    input->produced_row = produced;
    qx_step(parent)->rows[row] = produced;
  }
  return r;
}

// Absent inputs are skipped, and with none the caller's status comes back unchanged. The right
// input receives what the left returned.
int32_t sqx_each_input(sql_node* node, int inputs, qx_slot slot, int32_t status) {
  sql_node* first = inputs == 2 ? qx_left(node) : qx_input(node);
  if (first != nullptr) {
    status = sqx_call(first, slot, status);
    if (qx_passes_up(status)) return status;
  }
  sql_node* second = inputs == 2 ? qx_right(node) : nullptr;
  return second != nullptr ? sqx_call(second, slot, status) : status;
}

int32_t sqx_reopen_inputs(sql_node* node, int inputs, int32_t status) {
  int32_t r = sqx_each_input(node, inputs, &qx_methods::reopen, status);
  // After a stop or an error the old end-of-data mark stays as it was.
  if (!qx_passes_up(r)) qx_step(node)->end_of_data = 0;
  return r;
}

int32_t sqx_close_inputs(sql_node* node, int inputs, int32_t status) {
  return sqx_each_input(node, inputs, &qx_methods::close, status);
}

void* sqx_state(sql_node* node, int32_t size) {
  QxSt* step = qx_step(node);
  // An existing record is returned with its contents, whatever the size asked for, so an operator
  // needing a fresh start must reset it, as sqxreps_init does.
  if (step->op_state == nullptr) step->op_state = sqlmem(step->gcb, size, 2);
  return step->op_state;
}

int32_t sqx_row_limit(SQLGCB* gcb, int which, limit_counter* counter) {
  int64_t limit = which == QX_INPUT_LIMIT ? gcb->opts.input_row_limit : gcb->opts.output_row_limit;
  if (limit < 0) return 0;
  int64_t before = counter->count++;
  // With armed at 3, the calls finding count at 0, 1 and 2 pass; the fourth goes to the prompt,
  // already counted.
  if (before < counter->armed) return 0;
  return sqxpaus(gcb, gcb->prompt_texts[which], limit, counter);
}
