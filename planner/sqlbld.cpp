// Plan building for the statement shapes planned so far: a SELECT whose query is a
// filter over a table scan becomes a select-result step over a filter step over a
// table-scan step. Each step gets its record, its produced columns laid out in its row
// (numbers on 8-byte boundaries), its computed columns in a work area, and, once the
// columns are bound, its operator installed. Join steps are not planned yet.
#include "planner/sqlbld.h"

#include <cstring>

#include "driver/qxst.h"
#include "driver/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbbnd.h"
#include "semantic/sql_node.h"

namespace {

int32_t column_length(const sql_symbol* s) { return s->type == 2 ? s->length : (s->length > 0 ? s->length : 8); }

// Lays the symbols of the list's SYM leaves (or ASGN targets) out as step columns.
step_column* lay_out(SQLGCB* gcb, sql_node* list, int32_t* count, int32_t* length) {
  *count = 0;
  *length = 0;
  const int32_t n = list != nullptr ? list->count : 0;
  if (n == 0) return nullptr;
  auto* cols = static_cast<step_column*>(sqlmem(gcb, static_cast<int32_t>(sizeof(step_column)) * n, 2));
  int32_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = sqwget(list, i);
    if (item != nullptr && item->kind == NK_ASGN) item = sqwget(item, 0);
    if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) continue;
    sql_symbol* s = as_sym(item)->symbol;
    step_column& c = cols[(*count)++];
    c.symbol = s;
    c.type = static_cast<uint16_t>(s->type == 2 ? 2 : 1);
    c.length = static_cast<uint16_t>(column_length(s));
    if (c.type == 1) at = (at + 7) & ~7;
    c.offset = at;
    at += c.length;
  }
  *length = (at + 7) & ~7;
  return cols;
}

}  // namespace

QxSt* sqlbstp(SQLGCB* gcb, sql_node* node, const char* name, int32_t installer) {
  QxSt* st = sqxstep(gcb, node);
  std::memset(st->name, ' ', sizeof st->name);
  std::memcpy(st->name, name, std::strlen(name) < sizeof st->name ? std::strlen(name) : sizeof st->name);
  st->installer = installer >= 0 && installer < kOpInstallers ? gcb->op_installers[installer] : nullptr;
  st->plan_node = node;
  return st;
}

void sqlbprd(SQLGCB* gcb, QxSt* step, sql_node* list) {
  step->produced = lay_out(gcb, list, &step->produced_count, &step->row_length);
}

void sqlbcmp(SQLGCB* gcb, QxSt* step, sql_node* before, sql_node* after) {
  // One work area for both lists: the targets of `after` follow those of `before`.
  sql_node* lists[2] = {before, after};
  int32_t total = 0;
  int32_t length = 0;
  step_column* parts[2] = {nullptr, nullptr};
  int32_t counts[2] = {0, 0};
  int32_t lengths[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    parts[k] = lay_out(gcb, lists[k], &counts[k], &lengths[k]);
    total += counts[k];
  }
  if (total == 0) return;
  auto* cols = static_cast<step_column*>(sqlmem(gcb, static_cast<int32_t>(sizeof(step_column)) * total, 2));
  int32_t n = 0;
  for (int k = 0; k < 2; ++k) {
    for (int32_t i = 0; i < counts[k]; ++i) {
      cols[n] = parts[k][i];
      cols[n++].offset += length;
    }
    length += lengths[k];
  }
  step->computed = cols;
  step->computed_count = total;
  step->rows[0] = sqlmem(gcb, length > 0 ? length : 8, 2);
}

void sqlbins(SQLGCB* gcb) {
  for (QxSt* st = gcb->step_chain; st != nullptr; st = st->older)
    if (st->installer != nullptr && st->plan_node != nullptr) st->installer(st->plan_node);
}

int32_t sqlbld_select(SQLGCB* gcb, sql_node* stmt) {
  if (stmt == nullptr || stmt->kind != NK_SSEL) return 0;
  sql_node* filter = sqwget(stmt, 0);
  if (filter == nullptr || filter->kind != NK_FIL) return 0;
  sql_node* scan = sqwget(filter, 1);
  if (scan == nullptr || scan->kind != NK_SRC) return 0;
  sql_node* table = sqwget(scan, 1);
  if (table == nullptr || table->kind != NK_TABL) return 0;

  QxSt* result = sqlbstp(gcb, stmt, "SLCT", QXI_SLCT);
  QxSt* fil = sqlbstp(gcb, filter, "FIL", QXI_FIL);
  QxSt* src = sqlbstp(gcb, scan, "SRC", QXI_SRC);
  sqlbprd(gcb, src, sqwget(scan, 0));
  sqlbprd(gcb, fil, sqwget(filter, 0));
  sqlbcmp(gcb, fil, filter->count > 5 ? sqwget(filter, 5) : nullptr,
          filter->count > 6 ? sqwget(filter, 6) : nullptr);
  if (sqlpbuf(gcb) != 0) return -1;
  fil->parent = result;
  result->step_number = 0;
  sqlbins(gcb);
  return 1;
}
