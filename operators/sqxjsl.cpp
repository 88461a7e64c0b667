// The step-loop join (JOIN and OTRJ steps planned as nested loops): the whole left input
// is buffered once in a paged buffer, then the right input streams through one page at
// a time and every pair of (left row, right row of the page) is tested with ON and
// WHERE, so any condition is allowed. Inner, right-preserving and full outer joins; the
// unmatched rows of a preserved side come out beside the other side's missing row.
#include "operators/sqxjsl.h"

#include <cstring>
#include <initializer_list>

#include "driver/sqxbuf.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxfil.h"
#include "operators/sqxjoin_rows.h"
#include "operators/sqxop.h"
#include "records/sql_node.h"

namespace {

// One input's side of the join.
struct jsl_side {
  char* page;            // current page
  int32_t entry_size;
  int32_t row_bytes;     // of the input's row within an entry
  int32_t offset;        // of the next entry to fill
  int32_t per_page;      // entries per page
  int32_t in_page;       // entries handed out from the current page
  int32_t handed;        // left: entries handed out in this pass over the buffer
  int32_t held;          // left: rows held in the buffer; right: rows read
  paged_buffer* buffer;
  void* missing;         // the missing row, made only when the other side is preserved
  sql_node* input;
  QxSt* step;
};

struct jsl_state {
  uint32_t phase;
  int32_t mark_pending;  // a left match byte was set on the current left page
  int32_t left_at_end;
  jsl_side left;
  void* saved_left_row;
  int32_t right_at_end;
  jsl_side right;
  void* saved_right_row;
  uint8_t keep;          // preservation flags
  int32_t pair_ready;    // a pair has been handed out and not yet tested
};

enum : uint32_t {
  PH_PAIRS = 1, PH_START = 2, PH_LEFT_ONLY = 3, PH_RIGHT_ONLY = 4, PH_LEFT_SCAN = 5,
  PH_RIGHT_SCAN_NEXT = 6, PH_RIGHT_SCAN_THEN_LEFT = 7, PH_RIGHT_SCAN_LAST = 8,
};

// Internal results: the phase changed and get_next goes on; a pair was handed out.
constexpr int32_t kMoved = 100;
constexpr int32_t kPair = 101;

jsl_state* state_of(sql_node* node) { return static_cast<jsl_state*>(qx_step(node)->op_state); }


// The input writes its next row straight into `entry`.
void point(QxSt* step, jsl_side& d, int row, void* entry) {
  step->rows[row] = entry;
  d.step->produced_row = entry;
}

int32_t read_into(QxSt* step, jsl_side& d, int row, void* entry) {
  point(step, d, row, entry);
  return sqx_get_next(d.input, 0);
}

uint32_t& count(const jsl_side& d) { return *sqxj_page_count(d.page); }
char* entry(const jsl_side& d, int32_t i) { return sqxj_entry(d.page, i, d.entry_size); }

// One produced row: a pair (tested with ON, then WHERE, and matched) or an outer row.
int32_t produce(sql_node* node, jsl_state* s, bool pair, int32_t status) {
  return sqxj_produce(node, s->keep, s->left.row_bytes, s->right.row_bytes, &s->mark_pending, pair, status);
}

int32_t openrf(sql_node* node, jsl_side& d, sql_node* input, int row, int32_t frames, bool preserved) {
  if (int32_t r = sqxj_open_side(node, d, input, frames, preserved); r != 0) return r;
  d.offset = kJoinPageHead;
  point(qx_step(node), d, row, entry(d, 0));
  return 0;
}

void free_all(jsl_state* s) { sqxj_free_all(s); }

// Reads the rest of the left input into the buffer, then moves reading to its first page.
int32_t fill_orf_pages(QxSt* step, jsl_state* s) {
  jsl_side& d = s->left;
  for (;;) {
    while (count(d) < static_cast<uint32_t>(d.per_page)) {
      char* e = d.page + d.offset;
      const int32_t r = read_into(step, d, QX_ROW_LEFT, e);
      if (r == QX_EOF) {
        s->left_at_end = 1;
        sqxbwrt(d.buffer);
        sqxbwfn(d.buffer);
        d.page = static_cast<char*>(sqxbr1(d.buffer));
        return d.page == nullptr ? QX_INTERNAL : 0;
      }
      if (qx_passes_up(r)) return r;
      if (s->keep & JOIN_KEEPS_LEFT) *sqxj_match_byte(e, d.row_bytes) = 0;
      ++count(d);
      ++d.held;
      d.offset += d.entry_size;
    }
    sqxbwrt(d.buffer);
    d.page = static_cast<char*>(sqxbwnx(d.buffer));
    if (d.page == nullptr) return QX_ERROR;
    count(d) = 0;
    d.offset = kJoinPageHead;
  }
}

// Reads right rows into the right page until it is full or the right input ends.
int32_t fill_irf_page(QxSt* step, jsl_state* s) {
  jsl_side& d = s->right;
  while (count(d) < static_cast<uint32_t>(d.per_page)) {
    char* e = d.page + d.offset;
    const int32_t r = read_into(step, d, QX_ROW_RIGHT, e);
    if (r == QX_EOF) {
      s->right_at_end = 1;
      return 0;
    }
    if (qx_passes_up(r)) return r;
    if (s->keep & JOIN_KEEPS_RIGHT) *sqxj_match_byte(e, d.row_bytes) = 0;
    ++count(d);
    ++d.held;
    d.offset += d.entry_size;
  }
  return 0;
}

// Hands out the next left entry of the current page, with the right page from its start.
void update_o_ptrs(QxSt* step, jsl_state* s) {
  step->rows[QX_ROW_LEFT] = entry(s->left, s->left.in_page);
  ++s->left.in_page;
  ++s->left.handed;
  s->right.in_page = 0;
}

void next_right_entry(QxSt* step, jsl_state* s) {
  step->rows[QX_ROW_RIGHT] = entry(s->right, s->right.in_page);
  ++s->right.in_page;
}

// Left reading from its first page, right page from its first entry: the first pair.
int32_t reinit_orfpage_level_0(QxSt* step, jsl_state* s) {
  s->left.page = static_cast<char*>(sqxbr1(s->left.buffer));
  if (s->left.page == nullptr) return QX_INTERNAL;
  s->left.in_page = 0;
  s->left.handed = 0;
  update_o_ptrs(step, s);
  next_right_entry(step, s);
  s->pair_ready = 1;
  return kPair;
}

void mark_left_page(jsl_state* s) {
  if (s->mark_pending) sqxbwrt(s->left.buffer);
  s->mark_pending = 0;
}

// The next left page: its match bytes kept before the frame can be reused.
int32_t n_endof_orfpg(QxSt* step, jsl_state* s) {
  mark_left_page(s);
  s->left.page = static_cast<char*>(sqxbrnx(s->left.buffer));
  if (s->left.page == nullptr || count(s->left) == 0) return QX_INTERNAL;
  s->left.in_page = 0;
  update_o_ptrs(step, s);
  next_right_entry(step, s);
  return kPair;
}

// Unmatched right rows of the page next; the left row address goes to the missing row.
int32_t reinit_irfpage_level_1(QxSt* step, jsl_state* s, uint32_t phase) {
  s->phase = phase;
  s->saved_left_row = step->rows[QX_ROW_LEFT];
  step->rows[QX_ROW_LEFT] = s->left.missing;
  s->right.in_page = 0;
  return kMoved;
}

// The current right page has met every left row.
int32_t page_done(QxSt* step, jsl_state* s) {
  if (!s->right_at_end && (s->keep & JOIN_KEEPS_RIGHT)) return reinit_irfpage_level_1(step, s, PH_RIGHT_SCAN_NEXT);
  if (!s->right_at_end) return kMoved;  // caller loads the next page
  if (s->keep == 0) return QX_EOF;
  return reinit_irfpage_level_1(step, s, (s->keep & JOIN_KEEPS_LEFT) ? PH_RIGHT_SCAN_THEN_LEFT : PH_RIGHT_SCAN_LAST);
}

// Loads the next right page and starts its pass over the left buffer.
int32_t reinit_irfpage_level_2(QxSt* step, jsl_state* s) {
  count(s->right) = 0;
  s->right.offset = kJoinPageHead;
  const int32_t r = fill_irf_page(step, s);
  if (r != 0) return r;
  if (count(s->right) == 0) return page_done(step, s);
  return reinit_orfpage_level_0(step, s);
}

// The control after each pair: the next pair, or what follows this right page.
int32_t reinit_orfpage_level_1(QxSt* step, jsl_state* s) {
  if (s->right.in_page < static_cast<int32_t>(count(s->right))) {
    next_right_entry(step, s);
    return kPair;
  }
  if (s->left.in_page < static_cast<int32_t>(count(s->left))) {
    update_o_ptrs(step, s);
    next_right_entry(step, s);
    return kPair;
  }
  if (s->left.handed < s->left.held) return n_endof_orfpg(step, s);
  mark_left_page(s);
  const int32_t r = page_done(step, s);
  if (r != kMoved || s->phase != PH_PAIRS) return r;
  return reinit_irfpage_level_2(step, s);
}

// First call: the first rows of both inputs, then the whole left input and a right page.
int32_t start(sql_node* node, jsl_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  int32_t r = read_into(step, s->right, QX_ROW_RIGHT, entry(s->right, 0));
  if (r == QX_EOF) {
    s->right_at_end = 1;
    if (!(s->keep & JOIN_KEEPS_LEFT)) return QX_EOF;
    s->phase = PH_LEFT_ONLY;
    point(step, s->right, QX_ROW_RIGHT, s->right.missing);
    return kMoved;
  }
  if (qx_passes_up(r)) return r;
  r = read_into(step, s->left, QX_ROW_LEFT, entry(s->left, 0));
  if (r == QX_EOF) {
    s->left_at_end = 1;
    if (!(s->keep & JOIN_KEEPS_RIGHT)) return QX_EOF;
    s->phase = PH_RIGHT_ONLY;
    point(step, s->left, QX_ROW_LEFT, s->left.missing);
    return produce(node, s, false, status);
  }
  if (qx_passes_up(r)) return r;
  for (jsl_side* d : {&s->left, &s->right}) {
    d->page = static_cast<char*>(sqxbw1(d->buffer, 1));
    if (d->page == nullptr) return QX_INTERNAL;
    count(*d) = 1;
    d->held = 1;
    d->handed = 0;
    d->offset = kJoinPageHead + d->entry_size;
  }
  s->mark_pending = 0;
  if (s->keep & JOIN_KEEPS_LEFT) *sqxj_match_byte(entry(s->left, 0), s->left.row_bytes) = 0;
  if (s->keep & JOIN_KEEPS_RIGHT) *sqxj_match_byte(entry(s->right, 0), s->right.row_bytes) = 0;
  r = fill_orf_pages(step, s);
  if (r != 0) return r;
  r = fill_irf_page(step, s);
  if (r != 0) return r;
  s->phase = PH_PAIRS;
  r = reinit_orfpage_level_0(step, s);
  return r == kPair ? kMoved : r;
}

int32_t pairs(sql_node* node, jsl_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  for (;;) {
    if (!s->pair_ready) {
      const int32_t r = reinit_orfpage_level_1(step, s);
      if (r != kPair) return r;
    }
    s->pair_ready = 0;
    const int32_t r = produce(node, s, true, status);
    if (r != QX_FALSE) return r;
  }
}

// Phases 6, 7 and 8: the page's right rows that met no left row.
int32_t scan_right(sql_node* node, jsl_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  while (s->right.in_page < static_cast<int32_t>(count(s->right))) {
    char* e = entry(s->right, s->right.in_page++);
    if (*sqxj_match_byte(e, s->right.row_bytes) != 0) continue;
    step->rows[QX_ROW_RIGHT] = e;
    return produce(node, s, false, status);
  }
  if (s->phase == PH_RIGHT_SCAN_LAST) return QX_EOF;
  step->rows[QX_ROW_LEFT] = s->saved_left_row;
  if (s->phase == PH_RIGHT_SCAN_NEXT) {
    s->phase = PH_PAIRS;
    const int32_t r = reinit_irfpage_level_2(step, s);
    return r == kPair ? kMoved : r;
  }
  s->saved_right_row = step->rows[QX_ROW_RIGHT];
  step->rows[QX_ROW_RIGHT] = s->right.missing;
  s->phase = PH_LEFT_SCAN;
  s->left.page = static_cast<char*>(sqxbr1(s->left.buffer));
  if (s->left.page == nullptr) return QX_INTERNAL;
  s->left.in_page = 0;
  s->left.handed = 0;
  return kMoved;
}

// Phase 5: the buffered left rows that met no right row.
int32_t scan_left(sql_node* node, jsl_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  jsl_side& d = s->left;
  for (;;) {
    while (d.in_page < static_cast<int32_t>(count(d))) {
      char* e = entry(d, d.in_page++);
      if (*sqxj_match_byte(e, d.row_bytes) != 0) continue;
      step->rows[QX_ROW_LEFT] = e;
      return produce(node, s, false, status);
    }
    d.handed += static_cast<int32_t>(count(d));
    if (d.handed >= d.held) return QX_EOF;
    d.page = static_cast<char*>(sqxbrnx(d.buffer));
    if (d.page == nullptr) return QX_INTERNAL;
    d.in_page = 0;
  }
}

// Phases 3 and 4: one input is empty; the other's rows come with the missing row.
int32_t one_side(sql_node* node, jsl_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  const bool left = s->phase == PH_LEFT_ONLY;
  jsl_side& d = left ? s->left : s->right;
  const int32_t r = read_into(step, d, left ? QX_ROW_LEFT : QX_ROW_RIGHT, entry(d, 0));
  if (r == QX_EOF || qx_passes_up(r)) return r;
  return produce(node, s, false, status);
}

int32_t sqxjsl_open(sql_node* node, int32_t status) {
  auto* s = sqx_state<jsl_state>(node);
  // Opened again after a close: the buffers of the last open go back first.
  free_all(s);
  std::memset(s, 0, sizeof *s);
  const int32_t r = sqxj_open(node, s, status, [](sql_node* n, jsl_side& d, sql_node* in, int32_t frames, bool kept) {
    return openrf(n, d, in, &d == &state_of(n)->left ? QX_ROW_LEFT : QX_ROW_RIGHT, frames, kept);
  });
  if (r < 0 || r == QX_STOP) return r;
  s->phase = PH_START;
  return r;
}

int32_t sqxjsl_reopen(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  jsl_state* s = state_of(node);
  step->end_of_data = 0;
  if (s != nullptr && s->left.buffer != nullptr && s->right.buffer != nullptr) {
    s->phase = PH_START;
    s->left_at_end = s->right_at_end = 0;
    s->mark_pending = s->pair_ready = 0;
    const int rows[2] = {QX_ROW_LEFT, QX_ROW_RIGHT};
    jsl_side* sides[2] = {&s->left, &s->right};
    for (int i = 0; i < 2; ++i) {
      jsl_side& d = *sides[i];
      d.offset = kJoinPageHead;
      d.in_page = d.handed = d.held = 0;
      d.page = static_cast<char*>(sqxbw1(d.buffer, 1));
      if (d.page == nullptr) return QX_INTERNAL;
      count(d) = 0;
      point(step, d, rows[i], entry(d, 0));
    }
  }
  const int32_t r = sqx_reopen(qx_left(node), status);
  if (qx_passes_up(r)) return r;
  return sqx_reopen(qx_right(node), r);
}

int32_t sqxjsl_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  jsl_state* s = state_of(node);
  if (s == nullptr || s->left.buffer == nullptr) {
    xebug("SQL detected an internal inconsistency: a step-loop join was read before it was opened.");
    return QX_INTERNAL;
  }
  // Asked again after its end: still the end.
  if (step->end_of_data) return QX_EOF;
  for (;;) {
    int32_t r;
    switch (s->phase) {
      case PH_START: r = start(node, s, status); break;
      case PH_PAIRS: r = pairs(node, s, status); break;
      case PH_LEFT_ONLY:
      case PH_RIGHT_ONLY: r = one_side(node, s, status); break;
      case PH_RIGHT_SCAN_NEXT:
      case PH_RIGHT_SCAN_THEN_LEFT:
      case PH_RIGHT_SCAN_LAST: r = scan_right(node, s, status); break;
      case PH_LEFT_SCAN: r = scan_left(node, s, status); break;
      default: xebug("SQL detected an internal inconsistency: step-loop join phase %u.", s->phase); return QX_INTERNAL;
    }
    if (r == kMoved) continue;
    if (r == QX_EOF) step->end_of_data = 1;
    return r;
  }
}

int32_t sqxjsl_close(sql_node* node, int32_t status) {
  const int32_t r = sqx_close(qx_left(node), status);
  if (qx_passes_up(r)) return r;
  return sqx_close(qx_right(node), r);
}

int32_t sqxjsl_term(sql_node* node, int32_t status) {
  if (jsl_state* s = state_of(node)) free_all(s);
  return status;
}

}  // namespace

void sqxjsl(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxj_init;
  m.open = &sqxjsl_open;
  m.reopen = &sqxjsl_reopen;
  m.get_next = &sqxjsl_get_next;
  m.close = &sqxjsl_close;
  m.term = &sqxjsl_term;
}
