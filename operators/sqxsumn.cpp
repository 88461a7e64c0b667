// The ungrouped summary (AGGR steps without GROUP BY): the summaries of all input rows
// in one row, filtered by HAVING. With remerge the input rows are kept in a utility file
// and delivered again, each with the summary values beside it. A COUNT(*) of a whole
// table is taken from the table's row count without reading it.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxop.h"
#include "operators/sqxsrc.h"
#include "operators/sqxsstat.h"
#include "records/sql_node.h"

namespace {

// Open sets up the accumulators and, for remerge, a utility file, but reads no input rows. The
// first get_next drains the whole input through read_input, reduces the accumulators once and then
// delivers: one row, or with remerge one candidate row per input row, read back from the file.
// Progress is kept in the step's state record: first_call means the input is still to be read,
// replaying that the file has been rewound for reading, and done that later calls return QX_EOF.
// Reopen resets these fields and reuses the accumulators and the file.
summary_state* state_of(sql_node* node) { return static_cast<summary_state*>(qx_step(node)->op_state); }

// COUNT(*) alone over a table scan without WHERE, whose engine knows its row count.
void test_fast_path(sql_node* node, summary_state* s) {
  // Cleared first because every test below leaves by a plain return, and a reopened step may still
  // hold the last run's answer.
  s->fast_path = 0;
  sql_node* input = qx_input(node);
  if (input == nullptr || input->kind != NK_SRC || input->count != 2) return;
  if ((s->planner_flags & SUMF_REMERGE) || s->request_count != 1 || (s->requests[0].code & 0xFF) != 0) return;
  if (s->requests[0].distinct != 0 || s->requests[0].accumulator != 0 || s->simple_count < 1) return;
  auto* scan = static_cast<scan_state*>(qx_step(input)->op_state);
  if (scan == nullptr || scan->request.h == nullptr) return;
  // Starts at -1 so that a count the engine leaves unset also falls back to reading the rows.
  int64_t rows = -1;
  if (xoinfo(scan->request.h, 3, &rows) != 0 || rows < 0) return;
  int32_t item53 = -1;
  if (xoinfo(scan->request.h, 53, &item53) != 0 || item53 != 0) return;
  s->fast_path = 1;
  s->table_rows = rows;
}

int32_t rewind(summary_state* s) {
  if (s->utility_file == nullptr) return 0;
  const int32_t rc = xcpoint(s->utility_file, qen::kXcStart);
  if (rc < 0) return xprrlog(0, rc), QX_ERROR;
  return 0;
}

int32_t sqxsumn_init(sql_node* node, int32_t status) {
  sqxdst(qx_step(node));
  return sqx_init(qx_input(node), status);
}

int32_t sqxsumn_open(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  int32_t r = sqx_open_input(node, qx_input(node), QX_ROW_LEFT, status);
  if (qx_passes_up(r)) return r;
  summary_state* s = sqx_state<summary_state>(node);
  // Requests exist only after an earlier open, so this tells a first open from a repeated one.
  const bool made = s->requests != nullptr;
  s->first_call = 1;
  s->planner_flags = step->planner_flags;
  s->row_length = qx_step(qx_input(node))->row_length > 0 ? qx_step(qx_input(node))->row_length : 0;
  // A second open keeps the state it made, starting over.
  if (made) r = sqxplov(step->gcb, s, r);
  if (qx_passes_up(r)) return r;
  r = sqxscin(s, node, made ? 0 : 1, r);
  if (qx_passes_up(r)) return r;
  if (summary::clear_input_row(qx_step(qx_input(node))) != 0) return QX_ERROR;
  if ((s->planner_flags & SUMF_REMERGE) && s->utility_file == nullptr && sqxcopn(step->gcb, &s->utility_file) == 0)
    return QX_ERROR;
  s->rows_read = s->replayed = s->to_replay = 0;
  s->replaying = s->done = 0;
  // Has to come after the input's open and sqxscin, since it looks at the scan's handle and the
  // request list.
  test_fast_path(node, s);
  return r;
}

// Reads the whole input into the accumulators (and the utility file); 1 when there is
// no row to deliver at all.
int32_t read_input(sql_node* node, summary_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  if (s->fast_path != 0) {
    // This path returns before the empty-input test below, so a table of 0 rows still yields a row
    // with count 0.
    s->simple[0].count = static_cast<double>(s->table_rows);
    s->rows_read = s->table_rows;
    return 0;
  }
  sql_node* input = qx_input(node);
  const QxSt* in = qx_step(input);
  for (;;) {
    int32_t r = sqx_get_next(input, status);
    if (r == QX_EOF) break;
    if (qx_passes_up(r)) return r;
    if (s->utility_file != nullptr && in->produced_row != nullptr) {
      const int32_t rc = xcwrite(s->utility_file, in->produced_row, s->row_length);
      if (rc < 0) return xprrlog(0, rc), QX_ERROR;
    }
    int32_t st = 0;
    sqxsacc(s, step, &st);
    if (qx_passes_up(st)) return st;
    s->rows_read += 1;
  }
  // Without SUMF_EMPTY_ROW an empty input gives no row; with it the accumulators are reduced with
  // nothing added and one row goes on to HAVING.
  if (s->rows_read == 0 && !(s->planner_flags & SUMF_EMPTY_ROW)) return QX_EOF;
  return 0;
}

int32_t sqxsumn_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  summary_state* s = state_of(node);
  if (s == nullptr || s->done != 0) {
    step->end_of_data = 1;
    return QX_EOF;
  }
  if (s->first_call != 0) {
    int32_t r = read_input(node, s, status);
    if (r == QX_EOF) {
      s->first_call = 0;
      s->done = 1;
      step->end_of_data = 1;
      return QX_EOF;
    }
    if (r != 0) return r;
    // Cleared only once the input has been read to its end; after a stop result the next call
    // resumes reading into the same accumulators.
    s->first_call = 0;
    if (sqxsred(s->requests, s->request_count, s->simple, s->simple_count, s->distinct, s->distinct_count, step) != 0)
      return QX_INTERNAL;
  }
  const bool remerge = (s->planner_flags & SUMF_REMERGE) != 0 && s->utility_file != nullptr;
  const QxSt* in = qx_step(qx_input(node));
  for (;;) {
    // With no rows read there is nothing to replay, so the single empty-input row is built without
    // touching the file.
    if (remerge && s->rows_read > 0) {
      if (s->replaying == 0) {
        if (int32_t r = rewind(s); r != 0) return r;
        s->replaying = 1;
        s->to_replay = s->rows_read;
        s->replayed = 0;
      }
      if (in->produced_row != nullptr) {
        // The record is read back into the input step's own row buffer, the place it was written
        // from. Exactly rows_read records were written, so an end of file here is an error too.
        const int32_t rc = xcread(s->utility_file, in->produced_row, s->row_length);
        if (rc != 0) return rc < 0 ? (xprrlog(0, rc), QX_ERROR) : QX_ERROR;
      }
    }
    int32_t r = summary::assign(step, sqwget(node, 5));
    if (qx_passes_up(r)) return r;
    r = summary::having(step, sqwget(node, 2));
    if (qx_passes_up(r)) return r;
    // Worked out before replayed is advanced: with to_replay 3, the passes see replayed 0, 1 and
    // 2, and only 2 + 1 >= 3 makes the last. Without remerge the first pass is also the last.
    const bool last = !remerge || s->rows_read == 0 || s->replayed + 1 >= s->to_replay;
    // Counted before HAVING is judged, so rejected rows use up the replay as well and the loop
    // ends.
    if (remerge && s->rows_read > 0) s->replayed += 1;
    if (r == QX_FALSE) {
      if (last) {
        s->done = 1;
        step->end_of_data = 1;
        return QX_EOF;
      }
      continue;
    }
    // This second list runs only for rows that HAVING let through; the list in slot 5 ran before
    // the test.
    r = summary::assign(step, sqwget(node, 6));
    if (qx_passes_up(r)) return r;
    r = summary::build(step);
    if (r != 0) return r;
    // The last row is still returned with status; the following call reports the end.
    if (last) s->done = 1;
    return status;
  }
}

int32_t sqxsumn_reopen(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  summary_state* s = state_of(node);
  if (s != nullptr && s->requests != nullptr) {
    int32_t r = sqxplov(step->gcb, s, status);
    if (qx_passes_up(r)) return r;
    s->first_call = 1;
    s->rows_read = s->replayed = s->to_replay = 0;
    s->replaying = s->done = 0;
    // Puts the file back at its start so that the new run's rows are written from there.
    if (int32_t w = rewind(s); w != 0) return w;
    r = sqxscin(s, node, 0, r);
    if (qx_passes_up(r)) return r;
    status = r;
  }
  step->end_of_data = 0;
  if (s != nullptr && s->requests != nullptr) test_fast_path(node, s);
  return sqx_reopen(qx_input(node), status);
}

int32_t sqxsumn_close(sql_node* node, int32_t status) { return sqx_close(qx_input(node), status); }

int32_t sqxsumn_term(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  summary_state* s = state_of(node);
  if (s == nullptr) return status;
  int32_t r = status;
  // A zero result from sqxcclo means failure. The error is only noted, so that the distinct keys
  // are still released below.
  if (s->utility_file != nullptr && sqxcclo(step->gcb, &s->utility_file, 1) == 0) r = QX_ERROR;
  if (sqxscds(step->gcb, s->distinct_count, s->keys) != 0) r = QX_ERROR;
  return r;
}

}  // namespace

void sqxsumn(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxsumn_init;
  m.open = &sqxsumn_open;
  m.reopen = &sqxsumn_reopen;
  m.get_next = &sqxsumn_get_next;
  m.close = &sqxsumn_close;
  m.term = &sqxsumn_term;
}
