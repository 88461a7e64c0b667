// What the four set operators (UNION ALL, OUTER UNION, INTERSECT, EXCEPT) share: their
// state records, the input switch that tells the expressions which input delivered the
// current row, the read of one input row through the step's assignment lists and WHERE,
// the building of a row in the step's own layout and the comparison of two such rows.
// The methods that are the same for all four (init's child calls, open, close) live
// here too, so that each operator's file holds only what sets it apart.
#pragma once
#include <cstdint>

#include "driver/sqxdrv.h"
#include "driver/sqxexec.h"
#include "driver/sqxhost.h"
#include "operators/sqxfil.h"
#include "operators/sqxop.h"

// Installers of the set operators.
void sqxuall(sql_node* node);
void sqxotru(sql_node* node);
void sqxnall(sql_node* node);
void sqxxall(sql_node* node);

enum : int32_t { SETOP_LEFT = 1, SETOP_RIGHT = 2 };

struct uall_state {  // UNION ALL and OUTER UNION
  int32_t side;
};
struct nall_state {  // INTERSECT
  int32_t side;
  void* saved_row;        // the current right row in the step's layout
  int32_t fetch_pending;  // 1: the next right row is to be read into the saved row
};
struct xall_state {  // EXCEPT
  int32_t side;
  void* saved_row;
  int32_t right_ended;
  int32_t fetch_pending;
};

namespace setop {

inline sql_node* input(sql_node* node, int32_t side) { return side == SETOP_LEFT ? qx_left(node) : qx_right(node); }

// Moves to `side`: the state keeps it, the step's switch tells the expressions.
inline void go(sql_node* node, int32_t* side_field, int32_t side) {
  *side_field = side;
  sqxsswi(qx_gcb(node), node, side);
}

inline int32_t run_list(QxSt* step, sql_node* list) {
  if (list == nullptr) return 0;
  if (sqxasgn == nullptr) {
    xebug("SQL detected an internal inconsistency: no expression evaluator is linked.");
    return QX_INTERNAL;
  }
  return sqxasgn(step, list);
}

inline int32_t test_where(QxSt* step, sql_node* where) {
  if (where == nullptr) return 0;
  if (sqxexpr == nullptr) {
    xebug("SQL detected an internal inconsistency: no expression evaluator is linked.");
    return QX_INTERNAL;
  }
  return sqxexpr(step, where);
}

// The next row of the input on `side` that passes the step's WHERE, with the assignment
// lists run for it. Answers the input's result (1 at its end), or a stop or error.
inline int32_t read(sql_node* node, int32_t side, int32_t status) {
  QxSt* step = qx_step(node);
  sql_node* from = input(node, side);
  for (;;) {
    int32_t r = sqx_get_next(from, status);
    if (r == QX_EOF || qx_passes_up(r)) return r;
    int32_t e = run_list(step, sqwget(node, 5));
    if (qx_passes_up(e)) return e;
    e = test_where(step, sqwget(node, 2));
    if (qx_passes_up(e)) return e;
    if (e == QX_FALSE) continue;
    e = run_list(step, sqwget(node, 6));
    if (qx_passes_up(e)) return e;
    return r;
  }
}

// Builds `row` in the step's produced layout from the current input row: with the
// compiled row builder when there is one, else column by column.
inline int32_t build(QxSt* step, void* row) {
  if (row == nullptr) return 0;
  int32_t r = sqxotb2 != nullptr && step->row_builder != nullptr ? sqxotb2(step, row) : sqx_move_columns(step, row);
  if (qx_passes_up(r)) return r;
  if (r < 0) return sqlxver(r), QX_ERROR;
  return 0;
}

// Two rows of the step's layout, column by column in list order under the collating
// sequence in force: the first difference decides (-1, 0, 1).
inline int32_t compare(QxSt* step, const void* a, const void* b) {
  if (a == nullptr || b == nullptr) return 0;
  const auto* x = static_cast<const char*>(a);
  const auto* y = static_cast<const char*>(b);
  for (int32_t i = 0; i < step->produced_count; ++i) {
    const step_column& c = step->produced[i];
    const int32_t type = c.type == 1 ? 1 : 2;
    if (int32_t r = sqxcseq(step->gcb, x + c.offset, y + c.offset, c.length, c.length, type); r != 0) return r;
  }
  return 0;
}

// Methods that are the same for every set operator.
inline int32_t init_inputs(sql_node* node, int32_t status) {
  return sqx_each_input(node, 2, &qx_methods::init, status);
}

inline int32_t open_inputs(sql_node* node, int32_t status) {
  int32_t r = sqx_open_input(node, qx_left(node), QX_ROW_LEFT, status);
  if (qx_passes_up(r)) return r;
  return sqx_open_input(node, qx_right(node), QX_ROW_RIGHT, r);
}

// A row of the step's produced length from the statement pool. Decision: none when the
// length is 0 or negative, as a parent gives no produced row for such a length either.
inline void* row_of_step(QxSt* step) {
  return step->row_length > 0 ? sqlmem(step->gcb, step->row_length, 2) : nullptr;
}

inline int32_t close_inputs(sql_node* node, int32_t status) { return sqx_close_inputs(node, 2, status); }

inline int32_t end_of_data(sql_node* node) {
  qx_step(node)->end_of_data = 1;
  return QX_EOF;
}

// Fills the slots every set operator fills; the caller adds init, open, reopen and
// get_next.
inline void install_common(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.close = &close_inputs;
  m.term = &nothing_to_do;
}

}  // namespace setop
