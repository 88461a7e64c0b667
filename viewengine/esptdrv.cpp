// The root operator of a query prepared through the statement interface (`esptdrv`): it
// opens the query, and each fetch pulls one row and copies every column into the buffer
// the caller set in its column descriptor, applying the output-row limit. The end of
// the rows is kept as the last host code 0x801, so that a fetch after the end answers
// the end again without reading.
#include <cstring>

#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "viewengine/esdcb_access.h"
#include "viewengine/espt.h"

namespace {

using namespace qen::esql;

ESPT* espt_of(const sql_node* node) { return static_cast<ESPT*>(qx_step(node)->op_state); }

int32_t& last_host_code(ESPT* e) { return e->last_host_code; }

int32_t query_call(ESPT* e, qx_slot slot, int32_t status) {
  return es_step_call(&e->common, e->column_step, slot, status);
}

// One column into the caller's buffer: characters blank-padded to the described length,
// numbers as 8 bytes (a shorter stored number keeps its leading bytes).
void deliver_column(const step_column& c, const char* row, const column_descriptor& d) {
  if (d.buffer == nullptr) return;
  auto* out = static_cast<char*>(d.buffer);
  const char* value = row + c.offset;
  if (c.type == 2) {
    const int32_t n = c.length < d.length ? c.length : d.length;
    std::memcpy(out, value, static_cast<size_t>(n));
    if (d.length > n) std::memset(out + n, ' ', static_cast<size_t>(d.length - n));
    return;
  }
  if (c.length >= 8) {
    std::memcpy(out, value, 8);
    return;
  }
  char wide[8] = {};
  std::memcpy(wide + (8 - c.length), value, c.length);
  std::memcpy(out, wide, 8);
}

int32_t open(sql_node* node, int32_t status) {
  ESPT* e = espt_of(node);
  last_host_code(e) = 0;
  const int32_t r = query_call(e, &qx_methods::open, status);
  if (qx_passes_up(r)) return r;
  QxSt* q = e->column_step;
  if (q->row_length > 0 && q->produced_row == nullptr) {
    q->produced_row = sqlmem(&e->common, q->row_length, 2);
    qx_step(node)->rows[1] = q->produced_row;
  }
  e->output_rows = limit_counter{0, 0};
  return r;
}

int32_t init(sql_node* node, int32_t status) {
  ESPT* e = espt_of(node);
  const int32_t r = query_call(e, &qx_methods::init, status);
  if (qx_passes_up(r)) return r;
  return open(node, r);
}

int32_t get_next(sql_node* node, int32_t status) {
  ESPT* e = espt_of(node);
  SQLGCB* gcb = &e->common;
  if (last_host_code(e) == kEndOfRows) return QX_EOF;
  if (gcb->opts.output_row_limit >= 0) {
    ++e->output_rows.count;
    if (sqxpaus(gcb, gcb->prompt_texts[2], gcb->opts.output_row_limit, &e->output_rows) != 0) {
      last_host_code(e) = kEndOfRows;
      return QX_EOF;
    }
  }
  last_host_code(e) = 0;
  const int32_t r = query_call(e, &qx_methods::get_next, status);
  if (r == QX_EOF) {
    last_host_code(e) = kEndOfRows;
    return QX_EOF;
  }
  if (r != QX_ROW) return r;
  const QxSt* q = e->column_step;
  if (e->described != nullptr && q->produced_row != nullptr)
    for (int32_t i = 0; i < q->produced_count; ++i)
      deliver_column(q->produced[i], static_cast<const char*>(q->produced_row), e->described[i]);
  return QX_ROW;
}

int32_t close(sql_node* node, int32_t status) { return query_call(espt_of(node), &qx_methods::close, status); }

int32_t term(sql_node*, int32_t status) { return status; }

}  // namespace

void esptdrv(sql_node* node) {
  QxSt* st = qx_step(node);
  std::memset(&st->m, 0, sizeof st->m);
  st->m.init = &init;
  st->m.open = &open;
  st->m.get_next = &get_next;
  st->m.close = &close;
  st->m.term = &term;
}
