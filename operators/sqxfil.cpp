// The filter (FIL steps): passes on the rows of its one input that satisfy its WHERE,
// running the assignment lists before and after the test and building its own row.
// Update-side calls go on to the input.
#include "operators/sqxfil.h"

#include <cstring>
#include <initializer_list>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxop.h"
#include "records/esdcb.h"
#include "records/sql_node.h"

namespace {

int32_t evaluate(QxSt* step, sql_node* where) {
  if (where == nullptr) return 0;
  if (sqxexpr == nullptr) {
    xebug("SQL detected an internal inconsistency: no expression evaluator is linked.");
    return QX_INTERNAL;
  }
  return sqxexpr(step, where);
}

int32_t assign(QxSt* step, sql_node* list) {
  if (list == nullptr) return 0;
  if (sqxasgn == nullptr) {
    xebug("SQL detected an internal inconsistency: no expression evaluator is linked.");
    return QX_INTERNAL;
  }
  return sqxasgn(step, list);
}

int32_t build_row(QxSt* step) {
  if (step->produced_row == nullptr) return 0;
  if (sqxotb2 != nullptr && step->row_builder != nullptr) return sqxotb2(step, step->produced_row);
  return sqx_move_columns(step, step->produced_row);
}

// One row through the filter; `read` says whether the input is read first.
int32_t row_routine(sql_node* node, int32_t status, bool read) {
  QxSt* step = qx_step(node);
  sql_node* input = qx_input(node);
  for (;;) {
    if (read) {
      int32_t r = sqx_get_next(input, status);
      if (r == QX_EOF) {
        step->end_of_data = 1;
        return QX_EOF;
      }
      if (qx_passes_up(r)) return r;
      status = r;
    }
    int32_t r = assign(step, sqwget(node, 5));
    if (qx_passes_up(r)) return r;
    r = evaluate(step, sqwget(node, 2));
    if (qx_passes_up(r)) return r;
    ESDCB* checking = esdcb_updating(step->gcb);
    if (checking != nullptr && !checking->check_in_progress) checking = nullptr;
    if (r == QX_FALSE) {
      if (checking != nullptr) {
        // A row added or rewritten through the view fails the view's filter.
        checking->row_qualifies = 0;
        checking->engine_code = kEsRejected;
        return QX_EOF;
      }
      if (!read) return QX_EOF;
      continue;
    }
    r = assign(step, sqwget(node, 6));
    if (qx_passes_up(r)) return r;
    r = build_row(step);
    if (qx_passes_up(r)) return r;
    if (r < 0) return sqlxver(r), QX_ERROR;
    if (checking != nullptr) checking->row_qualifies = 1;
    return status;
  }
}

int32_t sqxfil_init(sql_node* node, int32_t status) {
  sqxdst(qx_step(node));
  return sqx_init(qx_input(node), status);
}

int32_t sqxfil_open(sql_node* node, int32_t status) {
  // A filter gives storage to any input whose row length is nonzero.
  int32_t r = sqx_open(qx_input(node), status);
  if (qx_passes_up(r)) return r;
  QxSt* input = qx_step(qx_input(node));
  if (input->row_length != 0) {
    int32_t length = input->row_length > 0 ? input->row_length : -input->row_length;
    input->produced_row = sqlmem(input->gcb, length, 2);
    qx_step(node)->rows[QX_ROW_LEFT] = input->produced_row;
  }
  return r;
}

int32_t sqxfil_reopen(sql_node* node, int32_t status) {
  qx_step(node)->end_of_data = 0;
  return sqx_reopen(qx_input(node), status);
}

int32_t sqxfil_get_next(sql_node* node, int32_t status) { return row_routine(node, status, true); }

int32_t sqxfil_close(sql_node* node, int32_t status) { return sqx_close(qx_input(node), status); }

template <qx_slot Slot>
int32_t forward(sql_node* node, int32_t status) {
  return sqx_call(qx_input(node), Slot, status);
}

// A row changed through a view that computes columns may look different now: unless the
// engine already has something to say, it tells the host to recalculate the row.
template <qx_slot Slot>
int32_t forward_change(sql_node* node, int32_t status) {
  const int32_t r = sqx_call(qx_input(node), Slot, status);
  ESDCB* es = esdcb_of_gcb(qx_step(node)->gcb);
  if (r == 0 && es != nullptr && es->engine_code == 0) es->engine_code = kEsRecalculate;
  return r;
}

int32_t sqxfil_uterm(sql_node* node, int32_t status) {
  int32_t r = sqx_call(qx_input(node), &qx_methods::term, status);
  if (qx_passes_up(r)) return r;
  return sqx_call(qx_input(node), &qx_methods::uterm, r);
}

int32_t sqxfil_urecal(sql_node* node, int32_t status) {
  int32_t r = sqx_call(qx_input(node), &qx_methods::urecal, status);
  if (qx_passes_up(r)) return r;
  r = row_routine(node, r, false);
  if (qx_passes_up(r)) return r;
  return sqx_call(qx_input(node), &qx_methods::urecmov, r);
}

}  // namespace

int32_t sqx_move_columns(QxSt* step, void* produced_row) {
  auto* out = static_cast<char*>(produced_row);
  for (int32_t i = 0; i < step->produced_count; ++i) {
    const step_column& c = step->produced[i];
    if (c.shares != nullptr) continue;
    const void* from = step->rows[c.source_row >= 0 && c.source_row < kStepRows ? c.source_row : 0];
    if (from == nullptr) continue;
    std::memmove(out + c.offset, static_cast<const char*>(from) + c.source_offset, c.length);
  }
  return 0;
}

void sqxfil(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxfil_init;
  m.open = &sqxfil_open;
  m.reopen = &sqxfil_reopen;
  m.get_next = &sqxfil_get_next;
  m.close = &sqxfil_close;
  m.term = &nothing_to_do;
  m.open_vr = &forward<&qx_methods::open_vr>;
  m.open_vu = &forward<&qx_methods::open_vu>;
  m.add = &forward_change<&qx_methods::add>;
  m.update = &forward_change<&qx_methods::update>;
  m.del = &forward<&qx_methods::del>;
  m.uforce = &forward<&qx_methods::uforce>;
  m.unote = &forward<&qx_methods::unote>;
  m.upoint = &forward<&qx_methods::upoint>;
  m.iopen = &forward<&qx_methods::iopen>;
  m.ipoint = &forward<&qx_methods::ipoint>;
  m.uterm = &sqxfil_uterm;
  m.urecal = &sqxfil_urecal;
}
