// Preservation flags, entry layout and missing rows of the buffering joins.
#include "operators/sqxjoin_rows.h"

#include <initializer_list>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxfil.h"
#include "operators/sqxop.h"
#include "records/sql_node.h"

// Holds the row-level steps that the join operators share, from entry layout to the finished row.
// The row size worked out here is also the offset of the match byte, so sizing and marking must
// use the same value. For each candidate, sqxj_produce runs the first assignment list, the tests,
// the second list, the marks and then the row build, stopping at the first refusal or result that
// passes up.
uint8_t sqxj_preservation(uint32_t join_kind) {
  switch (join_kind & ~0x8u) {
    case 1: return JOIN_KEEPS_RIGHT;
    case 2: return JOIN_KEEPS_LEFT | JOIN_KEEPS_RIGHT;
    default: return 0;
  }
}

int32_t sqxj_row_bytes(const QxSt* input) {
  // A negative length is given storage of its size, as the filter does.
  const int32_t length = input->row_length < 0 ? -input->row_length : input->row_length;
  // At least one byte keeps the entry size above zero, which sqxj_open_side divides by.
  return length == 0 ? 1 : length;
}

int32_t sqxj_entry_size(int32_t row_bytes, bool preserved) {
  const int32_t bytes = row_bytes + (preserved ? 1 : 0);
  // A preserved 8-byte row needs 9 bytes and takes 12, with its match byte at offset 8;
  // unpreserved it stays at 8.
  return (bytes + 3) / 4 * 4;
}

void* sqxj_missing_row(QxSt* input, int32_t entry_size) {
  void* row = sqlmem(input->gcb, entry_size, 2);
  if (row == nullptr) return nullptr;
  if (sqxmbuf(row, input->produced, input->produced_count) != 0) return nullptr;
  return row;
}

int32_t sqxj_evaluate(QxSt* step, sql_node* condition) {
  // Tested before the evaluator, so a join without conditions runs even when none is linked.
  if (condition == nullptr) return 0;
  if (sqxexpr == nullptr) {
    xebug("SQL detected an internal inconsistency: no expression evaluator is linked.");
    return QX_INTERNAL;
  }
  // ON and WHERE of a join compare under its own missing-value rules; the statement's
  // setting comes back afterwards rather than 0, which would change the steps above.
  int32_t& mode = step->gcb->opts.compare_mode;
  const int32_t saved = mode;
  mode = static_cast<int32_t>(step->join_kind & 0x8);
  const int32_t r = sqxexpr(step, condition);
  mode = saved;
  return r;
}

int32_t sqxj_assign(QxSt* step, sql_node* list) {
  if (list == nullptr) return 0;
  if (sqxasgn == nullptr) {
    xebug("SQL detected an internal inconsistency: no expression evaluator is linked.");
    return QX_INTERNAL;
  }
  return sqxasgn(step, list);
}

int32_t sqxj_build_row(QxSt* step) {
  if (step->produced_row == nullptr) return 0;
  if (sqxotb2 != nullptr && step->row_builder != nullptr) return sqxotb2(step, step->produced_row);
  return sqx_move_columns(step, step->produced_row);
}


int32_t sqxj_produce(sql_node* node, uint8_t keep, int32_t left_row_bytes, int32_t right_row_bytes,
                     int32_t* mark_pending, bool pair, int32_t status) {
  QxSt* step = qx_step(node);
  int32_t r = sqxj_assign(step, sqwget(node, 5));
  if (qx_passes_up(r)) return r;
  if (pair) {
    for (int32_t child : {3, 2}) {
      r = sqxj_evaluate(step, sqwget(node, child));
      // A refused pair leaves before any mark is set, so its rows can still come out as unmatched.
      if (qx_passes_up(r) || r == QX_FALSE) return r;
    }
  }
  r = sqxj_assign(step, sqwget(node, 6));
  if (qx_passes_up(r)) return r;
  if (pair) {
    if (keep & JOIN_KEEPS_LEFT) {
      uint8_t* m = sqxj_match_byte(step->rows[QX_ROW_LEFT], left_row_bytes);
      // Only a change from 0 to 1 asks for the left page to be written back; repeated matches cost
      // nothing.
      if (*m == 0) *m = 1, *mark_pending = 1;
    }
    if (keep & JOIN_KEEPS_RIGHT) *sqxj_match_byte(step->rows[QX_ROW_RIGHT], right_row_bytes) = 1;
  }
  r = sqxj_build_row(step);
  if (qx_passes_up(r)) return r;
  // Other negative results are reported here and become QX_ERROR.
  if (r < 0) return sqlxver(r), QX_ERROR;
  return status;
}

int32_t sqxj_init(sql_node* node, int32_t status) {
  sqxdst(qx_step(node));
  const int32_t r = sqx_init(qx_right(node), status);
  if (qx_passes_up(r)) return r;
  return sqx_init(qx_left(node), r);
}
