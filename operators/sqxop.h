// The operator framework: what every operator of a plan uses to reach its step record,
// call its children through the per-call check and the trace, give each child its
// produced row, keep its own state and apply the row limits.
//
// Services the operators take from elsewhere, each built once by its owner:
// - step records, the check, the trace, the limit prompt: records/qxst.h (here);
// - memory (`sqlmem`), return codes (`sqlxver`), tree child access (`sqwget`), the
//   step-buffer listing (`sqxdst`) and missing rows (`sqxmbuf`): the driver's
//   services, driver/sqxdrv.h;
// - the evaluation entries `sqxexpr`, `sqxasgn`, `sqxotb2`, paged buffers, the sort
//   driver and the keyed dictionary: the driver's run time of compiled code and its
//   buffer services, which come with later work and are declared by the driver when
//   built;
// - node allocation, tag sets, WHERE evaluation and installation: the host's common SQL
//   services (module 37, host/abi/m037_services.h);
// - order information (`sqooian`) and the list toolkit: the planner (module 54).
#pragma once
#include <cstdint>

#include "driver/sqxexec.h"
#include "records/sqlgcb.h"
#include "driver/sqxnode.h"

inline SQLGCB* qx_gcb(const sql_node* node) { return qx_step(node)->gcb; }

// Calls a child's method the way every operator does: the check first (its stop is
// returned instead, and kept as the last check), the trace line, then the method with
// the caller's status. A child without a step or without the slot is an internal fault.
int32_t sqx_call(sql_node* child, qx_slot slot, int32_t status);

inline int32_t sqx_init(sql_node* child, int32_t status) { return sqx_call(child, &qx_methods::init, status); }
inline int32_t sqx_open(sql_node* child, int32_t status) { return sqx_call(child, &qx_methods::open, status); }
inline int32_t sqx_reopen(sql_node* child, int32_t status) { return sqx_call(child, &qx_methods::reopen, status); }
inline int32_t sqx_get_next(sql_node* child, int32_t status) {
  return sqx_call(child, &qx_methods::get_next, status);
}
inline int32_t sqx_close(sql_node* child, int32_t status) { return sqx_call(child, &qx_methods::close, status); }

// Inputs of a step node: a one-input step holds its input in child 1; a two-input step
// holds there a list whose child 0 is the left and child 1 the right input.
sql_node* qx_input(sql_node* node);
sql_node* qx_left(sql_node* node);
sql_node* qx_right(sql_node* node);

// Row addresses of the parent that receive an input's produced row.
enum : int { QX_ROW_WORK = 0, QX_ROW_LEFT = 1, QX_ROW_RIGHT = 2, QX_ROW_CORRELATION = kStepRows - 1 };

// Standard open of one input: open it, then, when it produces a row (a positive length;
// a negative one cannot be given storage and counts as none), give it that many bytes
// from the statement pool as its produced row and as the parent's row address `row`.
// Once per open: a reopen keeps the row.
int32_t sqx_open_input(sql_node* parent, sql_node* child, int row, int32_t status);

// Calls one method of the inputs of a one-input (`inputs` 1) or two-input (2) step, left
// before right, threading the status; a stop or an error ends the sequence.
int32_t sqx_each_input(sql_node* node, int inputs, qx_slot slot, int32_t status);
// Standard reopen: reopen the inputs and clear end of data. Standard close: close them.
int32_t sqx_reopen_inputs(sql_node* node, int inputs, int32_t status);
int32_t sqx_close_inputs(sql_node* node, int inputs, int32_t status);

// The operator's own record, zero-filled from the statement pool on first use and hung
// as the step's operator state.
void* sqx_state(sql_node* node, int32_t size);
template <class State>
State* sqx_state(sql_node* node) {
  return static_cast<State*>(sqx_state(node, static_cast<int32_t>(sizeof(State))));
}

// The input-row (`which` 1) and output-row (`which` 2) limits: counts one row and says
// whether it may pass (0) or the limit stops it (1), through the limit prompt with the
// limit's prompt text. No limit set (negative): always 0, nothing counted.
enum : int { QX_INPUT_LIMIT = 1, QX_OUTPUT_LIMIT = 2 };
int32_t sqx_row_limit(SQLGCB* gcb, int which, limit_counter* counter);

// A method that only returns the status it was given, and one that answers end of data.
int32_t nothing_to_do(sql_node* node, int32_t status);
int32_t immediate_eof(sql_node* node, int32_t status);

// The control block's installer table holds the installers as the planner reads them.
qx_installer sqx_installer(const SQLGCB* gcb, int index);

// Installers of the operators built here.
void sqxemty(sql_node* node);
void sqxextr(sql_node* node);
void sqxjtre(sql_node* node);
