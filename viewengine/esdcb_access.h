// What the view engine's routines share about an open view: the way from the host's
// records to the view's control block, the calls into the view's plan through the
// per-call check, and the answer a failed execution call gives the host.
#pragma once
#include <cstdint>

#include "host/abi/esql_engine.h"
#include "records/esdcb.h"
#include "records/sql_node.h"
#include "records/qxst.h"

namespace qen::esql {

inline ESDCB* esdcb_of(const open_record* record) {
  return record != nullptr ? static_cast<ESDCB*>(record->esdcb) : nullptr;
}
inline ESDCB* esdcb_of(const row_request* request) {
  return request != nullptr ? esdcb_of(request->open) : nullptr;
}

// The view's control block as the driver step's operator state.
inline ESDCB* esdcb_of_step(const sql_node* node) {
  const QxSt* st = qx_step(node);
  return st != nullptr ? static_cast<ESDCB*>(st->op_state) : nullptr;
}

// The code after a failed execution call: the engine code when negative, else the last
// host code when negative, else an operator error.
int32_t ret_val(const ESDCB* es);

// Bit 0x2 of the open record's flag word: a table under the view had character values
// cut (its handle's character-loss bit). Set, never cleared, while the view is open.
void check_charloss(const ESDCB* es, open_record* record);

// The engine code, else the last host code.
inline int32_t es_answer(const ESDCB* es) { return es->engine_code != 0 ? es->engine_code : es->last_host_code; }

// Calls one method of a step the way an operator calls its input: the check first, the
// trace line, then the method; a missing step or method is an internal inconsistency.
int32_t es_step_call(SQLGCB* gcb, QxSt* step, qx_slot slot, int32_t status);
// The same for the view's plan (the step under the driver).
inline int32_t es_plan_call(ESDCB* es, qx_slot slot, int32_t status) {
  return es_step_call(&es->common, es->plan_root, slot, status);
}

// Installs a driver of the engine as the statement's own operator: on the step planning
// made for the statement when there is one, else on a new one; the driver's state is
// `state`. The step.
QxSt* es_install_driver(SQLGCB* gcb, sql_node* stmt, void* state, const char* name, qx_installer installer);

// Runs one operation of the driver step through the execution entry, the request made
// the one being served; clears the codes first.
int32_t es_run(ESDCB* es, row_request* request, int32_t flags, int32_t operation);

}  // namespace qen::esql
