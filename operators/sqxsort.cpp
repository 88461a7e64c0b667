// The sort (SORT steps): orders its input's rows by the step's key list through the sort
// driver, dropping duplicate records when the planner asks, then passes the sorted rows
// through the step's assignment lists and WHERE. A table scan input, or any input while
// SYS_SQLDIRECTSORT is a nonzero number, is read by the sort driver itself; other inputs
// are first gathered in a paged buffer.
#include "operators/sqxsort.h"

#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "operators/sqxfil.h"
#include "operators/sqxop.h"
#include "records/sql_node.h"

namespace {

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
int32_t round4(int32_t n) { return (n + 3) & ~3; }
// The first four bytes of a buffer page hold its entry count, which is why entries start at offset
// 4.
uint32_t& page_count(void* page) { return *static_cast<uint32_t*>(page); }

sqxzsrt* control_of(sql_node* node) { return static_cast<sqxzsrt*>(qx_step(node)->op_state); }

// A step without this list succeeds with 0. The evaluator is tested only when there is a list to
// run, so a plan without expressions works with none linked.
int32_t run_list(QxSt* step, sql_node* list) {
  if (list == nullptr) return 0;
  if (sqxasgn == nullptr) {
    xebug("SQL detected an internal inconsistency: no expression evaluator is linked.");
    return QX_INTERNAL;
  }
  return sqxasgn(step, list);
}

int32_t test_where(QxSt* step, sql_node* where) {
  if (where == nullptr) return 0;
  if (sqxexpr == nullptr) {
    xebug("SQL detected an internal inconsistency: no expression evaluator is linked.");
    return QX_INTERNAL;
  }
  return sqxexpr(step, where);
}

int32_t build_row(QxSt* step) {
  if (step->produced_row == nullptr) return 0;
  // The row builder is used only when it is linked and the step has one; otherwise the columns are
  // moved one by one.
  int32_t r = sqxotb2 != nullptr && step->row_builder != nullptr ? sqxotb2(step, step->produced_row)
                                                                 : sqx_move_columns(step, step->produced_row);
  // Results that pass up go back unchanged and must be tested first. Other negative codes are
  // reported here and become QX_ERROR.
  if (qx_passes_up(r)) return r;
  if (r < 0) return sqlxver(r), QX_ERROR;
  return 0;
}

// The key vector from the key list (child 3): each ASC or DESC node's column, as the
// buffer binding placed it in the input row.
void build_sorvd(sql_node* node, sqxzsrt* c) {
  sql_node* list = sqwget(node, 3);
  const int32_t n = list != nullptr && holds_children(list) ? list->count : 0;
  c->key_count = 0;
  // Sized for the whole list. Null children are skipped below, so key_count can end up smaller
  // than the list's count, with the keys still contiguous.
  c->keys = n > 0 ? static_cast<sqxz_key*>(sqlmem(qx_gcb(node), static_cast<int32_t>(sizeof(sqxz_key)) * n, 2)) : nullptr;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* key = sqwget(list, i);
    if (key == nullptr) continue;
    sqxz_key& k = c->keys[c->key_count++];
    k.direction = key->kind == NK_ASC ? 1 : 2;
    sql_node* column = sqwget(key, 0);
    if (column != nullptr && column->kind == NK_SYM) {
      k.offset = as_sym(column)->offset;
      k.length = static_cast<int16_t>(as_sym(column)->length);
      k.type = static_cast<int16_t>(as_sym(column)->type_code);
    }
  }
}

// A missing value counts as not asked, the same as 0.
bool direct_sort_asked() {
  const double v = xjsymgn("SYS_SQLDIRECTSORT");
  return !is_missing(v) && v != 0;
}

int32_t sqxsort_init(sql_node* node, int32_t status) {
  sqxdst(qx_step(node));
  return sqx_init(qx_input(node), status);
}

int32_t sqxsort_open(sql_node* node, int32_t status) {
  sql_node* input = qx_input(node);
  int32_t r = sqx_open_input(node, input, QX_ROW_LEFT, status);
  if (qx_passes_up(r)) return r;
  QxSt* step = qx_step(node);
  QxSt* in = qx_step(input);
  auto* c = sqx_state<sqxzsrt>(node);
  // Opening sorts nothing; the first get_next sees this flag and does the work.
  c->pending = 1;
  c->record_length = in->row_length;
  // Gathering points the input's produced row at buffer entries, so the original address is kept
  // here to be put back.
  c->saved_row = in->produced_row;
  if (input->kind == NK_SRC) {
    c->source_step = in;  // the driver takes the expected count from its table
  } else if (!direct_sort_asked()) {
    if (c->input == nullptr) {
      const int32_t b = setup_inbuf(step, c, true);
      if (b != 0) return b;
    }
  } else {
    c->direct = input;
    // The padding that brings a record to a multiple of 4: length 13 gives 3. On the buffered path
    // setup_inbuf sets it instead.
    c->extra_length = round4(c->record_length) - c->record_length;
  }
  // Assigned afresh at each open, so the sort option bit has to be added after it.
  c->host_word = (step->planner_flags & 0x100) != 0 ? SQXZ_NODUP : 0;
  if ((step->gcb->opts.option_bits & OPT_SORT) != 0) c->host_word |= SQXZ_SORTOPT;
  build_sorvd(node, c);
  return r;
}

// Gathers the input's rows in the buffer, straight into its entries, and sorts them.
int32_t buffer_and_sort(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  sqxzsrt* c = control_of(node);
  sql_node* input = qx_input(node);
  QxSt* in = qx_step(input);
  if (c->input == nullptr) return QX_ERROR;
  for (;;) {
    // Room is found before it is known whether another row exists. At the end of the input this
    // last entry stays uncounted and is not part of the sort's input.
    char* entry = sqxsort_next_entry(c);
    if (entry == nullptr) return QX_ERROR;
    in->produced_row = entry;
    const int32_t r = sqx_get_next(input, status);
    if (r == QX_EOF) break;
    if (qx_passes_up(r)) {
      in->produced_row = c->saved_row;
      return r;
    }
    sqxsort_count_entry(c);
  }
  in->produced_row = c->saved_row;
  // Cleared for an empty input too: a later call then goes to get_a_sorted_rec, which sees
  // end_of_data and answers QX_EOF.
  c->pending = 0;
  if (c->input_count == 0) {
    sqxsort_free_inbuf(c);
    step->end_of_data = 1;
    return QX_EOF;
  }
  const int64_t sorted = sqxzssp(step, c);
  // The buffer is released before the results are tested, so error returns do not keep it.
  sqxsort_free_inbuf(c);
  if (c->step_code != 0) return c->step_code;
  if (sorted < 0) return static_cast<int32_t>(sorted);
  // Without duplicate removal the counts must agree: 1000 rows gathered and 998 sorted is an
  // internal error. With it, a smaller count is expected.
  if ((c->host_word & SQXZ_NODUP) == 0 && sorted != c->input_count) {
    xpmlog(647, static_cast<int32_t>(c->input_count), static_cast<int32_t>(sorted));
    return QX_INTERNAL;
  }
  return QX_ROW;
}

}  // namespace

// The next sorted record that passes the step's WHERE, as the step's row.
int32_t get_a_sorted_rec(sql_node* node) {
  QxSt* step = qx_step(node);
  sqxzsrt* c = control_of(node);
  while (!step->end_of_data) {
    void* record = nullptr;
    int32_t r = sqxgsor(c, &record);
    if (r == QX_EOF) {
      step->end_of_data = 1;
      return QX_EOF;
    }
    if (r != 0) return r;
    // The lists and the WHERE read the record as the step's left row, so this must come before
    // them.
    step->rows[QX_ROW_LEFT] = record;
    r = run_list(step, sqwget(node, 5));
    if (qx_passes_up(r)) return r;
    r = test_where(step, sqwget(node, 2));
    if (qx_passes_up(r)) return r;
    // Child 5 has run for this record already, but child 6 and the row build run only for records
    // that are kept.
    if (r == QX_FALSE) continue;
    r = run_list(step, sqwget(node, 6));
    if (qx_passes_up(r)) return r;
    return build_row(step);
  }
  return QX_EOF;
}

namespace {

int32_t sqxsort_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  sqxzsrt* c = control_of(node);
  if (c == nullptr) return QX_ERROR;
  if (c->pending) {
    if (c->source_step != nullptr || c->direct != nullptr) {
      const int64_t sorted = sqxzssp(step, c);
      if (c->step_code != 0) return c->step_code;
      if (sorted < 0) return static_cast<int32_t>(sorted);
      // Reached only after a successful sort; on failure the flag stays set.
      c->pending = 0;
    } else {
      const int32_t r = buffer_and_sort(node, status);
      // An empty input leaves here as QX_EOF, not as an error.
      if (r != QX_ROW) return r;
    }
  }
  return get_a_sorted_rec(node);
}

int32_t sqxsort_reopen(sql_node* node, int32_t status) {
  int32_t r = sqx_reopen(qx_input(node), status);
  if (qx_passes_up(r)) return r;
  QxSt* step = qx_step(node);
  step->end_of_data = 0;
  sqxzsrt* c = control_of(node);
  if (c == nullptr) return r;
  c->pending = 1;
  c->input_count = 0;
  // The driver reads these inputs itself, so there is no buffer to renew.
  if (c->source_step != nullptr || c->direct != nullptr) return r;
  // A gathering cut short can leave a buffer behind, and setup_inbuf would overwrite its pointer.
  sqxsort_free_inbuf(c);
  const int32_t b = setup_inbuf(step, c, true);
  return b != 0 ? b : r;
}

// The control and any buffer it still has stay until term.
int32_t sqxsort_close(sql_node* node, int32_t status) { return sqx_close(qx_input(node), status); }

int32_t sqxsort_term(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  if (sqxzsrt* c = control_of(node)) {
    sqxsort_free_inbuf(c);
    sqxzspf(step->gcb, c);
  }
  // With the state cleared, a later get_next answers QX_ERROR and does not touch the control.
  step->op_state = nullptr;
  return status;
}

}  // namespace

int32_t setup_inbuf(QxSt* step, sqxzsrt* c, bool round) {
  const int32_t entry = round ? round4(c->record_length) : c->record_length;
  c->extra_length = entry - c->record_length;
  // Asks for room for one entry and the count; the page size used below is read back from this
  // variable.
  int32_t size = entry + 4;
  c->input = sqxbini(step, 1, &size);
  if (c->input == nullptr) return QX_NO_MEMORY;
  c->input_page_bytes = size;
  c->input_page = sqxbw1(c->input, 1);
  if (c->input_page == nullptr) return QX_NO_MEMORY;
  page_count(c->input_page) = 0;
  c->input_offset = 4;
  c->input_count = 0;
  if (sqlr2bg(step->gcb, entry, size) != 0) return QX_ERROR;
  // With entries of 16 bytes and pages of 4096, (4096 - 4) / 16 gives 255. An entry length of 0
  // gives 0 and is refused below.
  c->input_per_page = entry > 0 ? (size - 4) / entry : 0;
  if (c->input_per_page <= 0) {
    xebugm(727);
    return QX_INTERNAL;
  }
  return 0;
}

void sqxsort_free_inbuf(sqxzsrt* c) {
  if (c->input != nullptr) sqxbtrm(c->input);
  // Clearing both pointers makes a second call harmless and lets sqxsort_next_entry detect that
  // there is no page.
  c->input = nullptr;
  c->input_page = nullptr;
}

char* sqxsort_next_entry(sqxzsrt* c) {
  if (c->input_page == nullptr) return nullptr;
  // A full page is written and left only when another entry is asked for. Until an entry is
  // counted, repeated calls return the same address.
  if (page_count(c->input_page) >= static_cast<uint32_t>(c->input_per_page)) {
    sqxbwrt(c->input);
    c->input_page = sqxbwnx(c->input);
    if (c->input_page == nullptr) return nullptr;
    page_count(c->input_page) = 0;
    c->input_offset = 4;
  }
  return static_cast<char*>(c->input_page) + c->input_offset;
}

void sqxsort_count_entry(sqxzsrt* c) {
  // Steps over the padding as well: a 13-byte record with 3 extra bytes puts entries at 4, 20 and
  // 36.
  c->input_offset += c->record_length + c->extra_length;
  ++page_count(c->input_page);
  ++c->input_count;
}

void sqxsort(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxsort_init;
  m.open = &sqxsort_open;
  m.reopen = &sqxsort_reopen;
  m.get_next = &sqxsort_get_next;
  m.close = &sqxsort_close;
  m.term = &sqxsort_term;
}
