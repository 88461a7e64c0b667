// The execution entry: binds the statement's compiled code, calls one method of the root
// step (the statement's own operator) through the per-call check, turns a failing result
// into status bits and the stopped run state, and at the finish calls every step's term
// method and ends the statement's page memory.
#include "driver/sqxexec.h"
#include "driver/sqxzsrt.h"
#include "driver/sqxinterp.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxnode.h"

// Statement page memory and the run time of compiled code are built apart; until they
// are, a statement has no page memory to set up and no code to bind.
__attribute__((weak)) void sqxmini(SQLGCB* gcb);
__attribute__((weak)) void sqxmend(SQLGCB* gcb);
__attribute__((weak)) int32_t sqxcgbd(SQLGCB* gcb);
__attribute__((weak)) void sqxcgcl(SQLGCB* gcb);

namespace {

constexpr int32_t kValueCells = 10;
constexpr const char* kInconsistent = "SQL detected an internal inconsistency.";

struct operation_entry {
  int32_t operation;
  qx_slot slot;
};

const operation_entry kOperations[] = {
    {0, &qx_methods::init},       {1, &qx_methods::init},      {3, &qx_methods::get_next},
    {4, &qx_methods::close},      {9, &qx_methods::reopen},    {21, &qx_methods::free},
    {23, &qx_methods::getwh},     {33, &qx_methods::esopnt},   {36, &qx_methods::esonote},
    {39, &qx_methods::esoupd},    {40, &qx_methods::esoadd},   {41, &qx_methods::esodel},
    {42, &qx_methods::esoreca},   {43, &qx_methods::esoforc},  {44, &qx_methods::esonewwh},
    {-22, &qx_methods::post_esoadd},
};

const qx_slot* slot_of(int32_t operation) {
  for (const operation_entry& e : kOperations)
    if (e.operation == operation) return &e.slot;
  return nullptr;
}

void trace(SQLGCB* gcb, const QxSt* step) {
  if (gcb->step_trace) sqxtrce(step->name, "action");
}

// A root step that is missing, or lacks the slot asked for, is a planning fault: the
// call counts as an internal error, reported with the mapping, and the finish still runs.
int32_t call_root(SQLGCB* gcb, qx_slot slot) {
  sql_node* root = gcb->current_stmt;
  QxSt* step = root != nullptr ? qx_step(root) : nullptr;
  if (step == nullptr || step->m.*slot == nullptr) return QX_INTERNAL;
  trace(gcb, step);
  return (step->m.*slot)(root, 0);
}

void map_failure(SQLGCB* gcb, int32_t e) {
  if (e != QX_USER_STOP && (gcb->opts.debug_bits & DBG_STEPS)) {
    char text[9] = "";
    QxSt* step = gcb->current_stmt != nullptr ? qx_step(gcb->current_stmt) : nullptr;
    xpmlog(525, step != nullptr ? qx_name_text(step->name, text) : text);
  }
  gcb->run_state = RUN_STOPPED;
  switch (e) {
    case QX_USER_STOP: gcb->status_flags |= SQ_STOPPED; break;
    case QX_NO_MEMORY: sqlmxit(gcb);
    case QX_ERROR: gcb->status_flags |= SQ_FATAL; break;
    case -2:
    case QX_INTERNAL:
      xebug(kInconsistent);
      gcb->status_flags |= SQ_INTERNAL;
      break;
    default:
      // No method result lies below -5: whatever produced it, the statement must not
      // end as if it had succeeded.
      xebug(kInconsistent);
      gcb->status_flags |= SQ_FATAL;
      break;
  }
}

void finish(SQLGCB* gcb) {
  for (QxSt* step = gcb->step_chain; step != nullptr; step = step->older) {
    if (step->plan_node == nullptr) continue;
    int32_t r = sqxintc(gcb);
    gcb->last_check = r;
    if (r == 0 && step->m.term != nullptr) {
      trace(gcb, step);
      step->m.term(step->plan_node, 0);
    }
    sqxterm(gcb);
  }
  if (sqxmend != nullptr) sqxmend(gcb);
}

}  // namespace

void sqxterm(SQLGCB* gcb) {
  if (sqxcgcl != nullptr) sqxcgcl(gcb);
  sqxzsrt_end_statement();
}

int32_t sqxexec(SQLGCB* gcb, int32_t flags, int32_t operation) {
  if (flags & QX_BIND) {
    gcb->value_stack = static_cast<value_cell*>(sqlmem(gcb, kValueCells * static_cast<int32_t>(sizeof(value_cell)), 2));
    gcb->value_stack_capacity = kValueCells;
    if (sqxmini != nullptr) sqxmini(gcb);
    if (sqxcgbd != nullptr && sqxcgbd(gcb) != 0) return QX_ERROR;
  }
  gcb->step_trace = (gcb->opts.debug_bits & DBG_STEPS) ? 1 : 0;
  const qx_slot* slot = slot_of(operation);
  if (slot == nullptr) {
    xebug(kInconsistent);
    gcb->status_flags |= SQ_INTERNAL;
    return QX_ERROR;
  }
  int32_t r = sqxintc(gcb);
  gcb->last_check = r;
  int32_t e = r != 0 ? r : call_root(gcb, *slot);
  if (gcb->last_check == 0 && e < 0) map_failure(gcb, e);
  if (flags & QX_FINISH) finish(gcb);
  return e;
}
