// The merge join (JOIN and OTRJ steps planned as sort-merge joins): both inputs arrive
// in ascending order of the join keys. The current rows of the two inputs are compared
// key by key; the smaller side moves on (its row comes out beside the other side's
// missing row when its side is preserved). For equal keys the whole group of equal-key
// left rows is held in a paged buffer and the right group streams through one page at a
// time; every pair of the two groups is tested with ON and WHERE. Inner, right-preserving
// and full outer joins, with the match bytes of the step-loop join's pages.
#include "operators/sqxjm.h"

#include <cstring>
#include <initializer_list>

#include "driver/sqxbuf.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxjoin_rows.h"
#include "operators/sqxop.h"
#include "operators/sqxsort.h"
#include "records/join_keys.h"
#include "records/sql_node.h"

namespace {

struct jm_side {
  char* page;            // current page of the buffer
  int32_t entry_size;
  int32_t row_bytes;
  int32_t per_page;
  int32_t in_page;       // entries handed out from the current page
  int32_t handed;        // left: entries of the group handed out in this pass
  int32_t group;         // left: entries of the group held; right: of the current page
  paged_buffer* buffer;
  void* missing;         // the missing row, made only when the other side is preserved
  char* next;            // the row read ahead (the first row of what follows)
  char* alone;           // a row that comes out without a partner, copied from `next`
  int32_t next_pending;  // `next` holds a row
  int32_t at_end;
  int32_t sorted;        // the input is a SORT step: read from its sorted rows directly
  int32_t first_read;    // its first row still comes through the standard call
  sql_node* input;
  QxSt* step;
};

// Where one join key's two operands lie in the rows of the two inputs, worked out once
// when the join opens: the control breaks compare every row read.
struct jm_key {
  int32_t left_offset, left_length, right_offset, right_length;
  int32_t pair_type;  // 1 when both operands are numbers, else 2
  int32_t left_type;  // the left operand's own
};

struct jm_state {
  uint32_t phase;
  int32_t mark_pending;  // a left match byte was set on the current left page
  jm_side left;
  jm_side right;
  char* key_row;         // the left group's first row: the reference of the control break
  int32_t right_done;    // the right group has no rows beyond the current page
  void* saved_row;
  uint8_t keep;
  jm_key* keys;
  int32_t key_count;
};

enum : uint32_t {
  PH_PAIRS = 1, PH_ADVANCE = 2, PH_START = 11, PH_RIGHT_SCAN = 6, PH_LEFT_SCAN = 5, PH_LEFT_ONLY = 3,
  PH_RIGHT_ONLY = 4,
};

constexpr int32_t kMoved = 100;

jm_state* state_of(sql_node* node) { return static_cast<jm_state*>(qx_step(node)->op_state); }

uint32_t& count(const jm_side& d) { return *sqxj_page_count(d.page); }
char* entry(const jm_side& d, int32_t i) { return sqxj_entry(d.page, i, d.entry_size); }

// The key places of the step's join keys, from the operand leaves of each key condition.
void place_keys(QxSt* step, jm_state* s) {
  const join_keys* jk = step->keys;
  s->key_count = jk != nullptr ? jk->key_count : 0;
  if (s->key_count == 0) return;
  s->keys = static_cast<jm_key*>(sqlmem(step->gcb, static_cast<int32_t>(sizeof(jm_key)) * s->key_count, 2));
  for (int32_t k = 0; k < s->key_count; ++k) {
    const leaf_sym* a = as_sym(sqwget(jk->conditions[k], 0));
    const leaf_sym* b = as_sym(sqwget(jk->conditions[k], 1));
    const int32_t ta = a->type_code == 1 ? 1 : 2, tb = b->type_code == 1 ? 1 : 2;
    s->keys[k] = {a->offset, a->length, b->offset, b->length, ta == 1 && tb == 1 ? 1 : 2, ta};
  }
}

// Compares the keys of a left row with those of a row of the right side, or of the left
// side itself for the control break of the left group: negative when the left is smaller.
int32_t joincomp(QxSt* step, const jm_state* s, const char* left, const char* other, bool other_is_right) {
  for (int32_t k = 0; k < s->key_count; ++k) {
    const jm_key& q = s->keys[k];
    const int32_t other_offset = other_is_right ? q.right_offset : q.left_offset;
    if (q.pair_type == 1 && q.left_length == 8 && (other_is_right ? q.right_length : q.left_length) == 8) {
      // Two full-width numbers: no collating sequence applies to them.
      double a = 0, b = 0;
      std::memcpy(&a, left + q.left_offset, sizeof a);
      std::memcpy(&b, other + other_offset, sizeof b);
      if (const int32_t r = host_compare(a, b); r != 0) return r;
      continue;
    }
    const int32_t r = other_is_right
                          ? sqxcseq(step->gcb, left + q.left_offset, other + q.right_offset, q.left_length,
                                    q.right_length, q.pair_type)
                          : sqxcseq(step->gcb, left + q.left_offset, other + q.left_offset, q.left_length,
                                    q.left_length, q.left_type);
    if (r != 0) return r;
  }
  return 0;
}

// Reads the next row of a side into its read-ahead row. A sorted input's rows after the
// first come straight from its sorted records.
int32_t read_next(QxSt* step, jm_side& d, int row) {
  step->rows[row] = d.next;
  d.step->produced_row = d.next;
  const bool direct = d.sorted && !d.first_read;
  d.first_read = 0;
  const int32_t r = direct ? get_a_sorted_rec(d.input) : sqx_get_next(d.input, 0);
  if (r == QX_EOF) {
    d.next_pending = 0;
    d.at_end = 1;
    return 0;
  }
  if (qx_passes_up(r)) return r;
  d.next_pending = 1;
  return 0;
}

// One produced row: a pair (tested with ON, then WHERE, and matched) or an outer row.
int32_t produce(sql_node* node, jm_state* s, bool pair, int32_t status) {
  return sqxj_produce(node, s->keep, s->left.row_bytes, s->right.row_bytes, &s->mark_pending, pair, status);
}

// A row of one side beside the other side's missing row.
int32_t produce_outer(sql_node* node, jm_state* s, bool left, void* row, int32_t status) {
  QxSt* step = qx_step(node);
  step->rows[QX_ROW_LEFT] = left ? row : s->left.missing;
  step->rows[QX_ROW_RIGHT] = left ? s->right.missing : row;
  return produce(node, s, false, status);
}

int32_t openrf(sql_node* node, jm_side& d, sql_node* input, int32_t frames, bool preserved) {
  if (int32_t r = sqxj_open_side(node, d, input, frames, preserved); r != 0) return r;
  SQLGCB* gcb = qx_step(node)->gcb;
  d.next = static_cast<char*>(sqlmem(gcb, d.entry_size, 2));
  d.alone = static_cast<char*>(sqlmem(gcb, d.entry_size, 2));
  d.sorted = input->kind == NK_SORT && qx_step(input)->m.get_next != nullptr ? 1 : 0;
  d.first_read = 1;
  return 0;
}

void free_all(jm_state* s) { sqxj_free_all(s); }

// Appends the read-ahead row of a side to its current page (a full page is written and
// the next one taken first, on the left; the right page only ever holds one page).
int32_t append(jm_side& d, bool preserved, bool left) {
  if (count(d) == static_cast<uint32_t>(d.per_page)) {
    if (!left) return QX_INTERNAL;
    sqxbwrt(d.buffer);
    d.page = static_cast<char*>(sqxbwnx(d.buffer));
    if (d.page == nullptr) return xpmlog(596), QX_ERROR;
    count(d) = 0;
  }
  char* e = entry(d, static_cast<int32_t>(count(d)));
  std::memcpy(e, d.next, static_cast<size_t>(d.row_bytes));
  if (preserved) *sqxj_match_byte(e, d.row_bytes) = 0;
  ++count(d);
  ++d.group;
  return 0;
}

// Buffers the whole left group of the key in `next`, reading ahead past it.
int32_t fill_left_group(QxSt* step, jm_state* s) {
  jm_side& d = s->left;
  d.page = static_cast<char*>(sqxbw1(d.buffer, 1));
  if (d.page == nullptr) return xpmlog(602), QX_INTERNAL;
  count(d) = 0;
  d.group = 0;
  std::memcpy(s->key_row, d.next, static_cast<size_t>(d.row_bytes));
  const bool keep = (s->keep & JOIN_KEEPS_LEFT) != 0;
  while (d.next_pending && joincomp(step, s, s->key_row, d.next, false) == 0) {
    if (int32_t r = append(d, keep, true); r != 0) return r;
    if (int32_t r = read_next(step, d, QX_ROW_LEFT); r != 0) return r;
  }
  sqxbwrt(d.buffer);
  sqxbwfn(d.buffer);
  return 0;
}

// Fills the right page with the next rows of the right group.
int32_t fill_right_page(QxSt* step, jm_state* s) {
  jm_side& d = s->right;
  count(d) = 0;
  d.group = 0;
  const bool keep = (s->keep & JOIN_KEEPS_RIGHT) != 0;
  while (d.next_pending && count(d) < static_cast<uint32_t>(d.per_page) &&
         joincomp(step, s, s->key_row, d.next, true) == 0) {
    if (int32_t r = append(d, keep, false); r != 0) return r;
    if (int32_t r = read_next(step, d, QX_ROW_RIGHT); r != 0) return r;
  }
  s->right_done = !d.next_pending || joincomp(step, s, s->key_row, d.next, true) != 0;
  return 0;
}

// Reading of the left group from its first page, the right page from its first entry.
int32_t restart_pass(QxSt* step, jm_state* s) {
  s->left.page = static_cast<char*>(sqxbr1(s->left.buffer));
  if (s->left.page == nullptr) return xpmlog(594), QX_INTERNAL;
  s->left.in_page = 0;
  s->left.handed = 0;
  s->right.in_page = 0;
  step->rows[QX_ROW_LEFT] = entry(s->left, 0);
  s->left.in_page = 1;
  s->left.handed = 1;
  return 0;
}

void mark_left_page(jm_state* s) {
  if (s->mark_pending) sqxbwrt(s->left.buffer);
  s->mark_pending = 0;
}

// The next pair of the current right page and the left group: 1 when there is one.
int32_t next_pair(QxSt* step, jm_state* s) {
  for (;;) {
    if (s->right.in_page < static_cast<int32_t>(count(s->right))) {
      step->rows[QX_ROW_RIGHT] = entry(s->right, s->right.in_page++);
      return 1;
    }
    // The right page has met the current left entry: the next left entry.
    s->right.in_page = 0;
    if (s->left.handed >= s->left.group) return 0;
    if (s->left.in_page >= static_cast<int32_t>(count(s->left))) {
      mark_left_page(s);
      s->left.page = static_cast<char*>(sqxbrnx(s->left.buffer));
      if (s->left.page == nullptr || count(s->left) == 0) return xpmlog(597), QX_INTERNAL;
      s->left.in_page = 0;
    }
    step->rows[QX_ROW_LEFT] = entry(s->left, s->left.in_page++);
    ++s->left.handed;
  }
}

// Both read-ahead rows compared: the group of equal keys, or the smaller side moves on.
int32_t advance(sql_node* node, jm_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  for (;;) {
    if (!s->left.next_pending && !s->right.next_pending) return QX_EOF;
    if (!s->right.next_pending) {
      if (!(s->keep & JOIN_KEEPS_LEFT)) return QX_EOF;
      s->phase = PH_LEFT_ONLY;
      return kMoved;
    }
    if (!s->left.next_pending) {
      if (!(s->keep & JOIN_KEEPS_RIGHT)) return QX_EOF;
      s->phase = PH_RIGHT_ONLY;
      return kMoved;
    }
    const int32_t c = joincomp(step, s, s->left.next, s->right.next, true);
    if (c == 0) {
      int32_t r = fill_left_group(step, s);
      if (r != 0) return r;
      r = fill_right_page(step, s);
      if (r != 0) return r;
      r = restart_pass(step, s);
      if (r != 0) return r;
      s->mark_pending = 0;
      s->phase = PH_PAIRS;
      return kMoved;
    }
    jm_side& d = c < 0 ? s->left : s->right;
    const bool kept = (s->keep & (c < 0 ? JOIN_KEEPS_LEFT : JOIN_KEEPS_RIGHT)) != 0;
    if (kept) {
      // The row meets no partner: it comes out from a copy, as the read-ahead row is
      // read into again.
      std::memcpy(d.alone, d.next, static_cast<size_t>(d.row_bytes));
      if (int32_t r = read_next(step, d, c < 0 ? QX_ROW_LEFT : QX_ROW_RIGHT); r != 0) return r;
      return produce_outer(node, s, c < 0, d.alone, status);
    }
    if (int32_t r = read_next(step, d, c < 0 ? QX_ROW_LEFT : QX_ROW_RIGHT); r != 0) return r;
  }
}

int32_t next_right_page(sql_node* node, jm_state* s);

// The pairs of the two groups, then the unmatched rows of the preserved sides.
int32_t pairs(sql_node* node, jm_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  for (;;) {
    const int32_t more = next_pair(step, s);
    if (more < 0) return more;
    if (more == 1) {
      const int32_t r = produce(node, s, true, status);
      if (r != QX_FALSE) return r;
      continue;
    }
    // The current right page has met the whole left group.
    mark_left_page(s);
    if (s->keep & JOIN_KEEPS_RIGHT) {
      s->phase = PH_RIGHT_SCAN;
      s->right.in_page = 0;
      return kMoved;
    }
    return next_right_page(node, s);
  }
}

// After a right page: the next page of the right group, or the group's end.
int32_t next_right_page(sql_node* node, jm_state* s) {
  QxSt* step = qx_step(node);
  if (!s->right_done) {
    int32_t r = fill_right_page(step, s);
    if (r != 0) return r;
    r = restart_pass(step, s);
    if (r != 0) return r;
    s->phase = PH_PAIRS;
    return kMoved;
  }
  if (s->keep & JOIN_KEEPS_LEFT) {
    s->phase = PH_LEFT_SCAN;
    s->left.page = static_cast<char*>(sqxbr1(s->left.buffer));
    if (s->left.page == nullptr) return xpmlog(594), QX_INTERNAL;
    s->left.in_page = 0;
    s->left.handed = 0;
    return kMoved;
  }
  s->phase = PH_ADVANCE;
  return kMoved;
}

// The unmatched entries of the right page.
int32_t scan_right(sql_node* node, jm_state* s, int32_t status) {
  while (s->right.in_page < static_cast<int32_t>(count(s->right))) {
    char* e = entry(s->right, s->right.in_page++);
    if (*sqxj_match_byte(e, s->right.row_bytes) != 0) continue;
    return produce_outer(node, s, false, e, status);
  }
  return next_right_page(node, s);
}

// The unmatched entries of the left group.
int32_t scan_left(sql_node* node, jm_state* s, int32_t status) {
  jm_side& d = s->left;
  for (;;) {
    while (d.in_page < static_cast<int32_t>(count(d))) {
      char* e = entry(d, d.in_page++);
      if (*sqxj_match_byte(e, d.row_bytes) != 0) continue;
      return produce_outer(node, s, true, e, status);
    }
    d.handed += static_cast<int32_t>(count(d));
    if (d.handed >= d.group) {
      s->phase = PH_ADVANCE;
      return kMoved;
    }
    d.page = static_cast<char*>(sqxbrnx(d.buffer));
    if (d.page == nullptr) return xpmlog(597), QX_INTERNAL;
    d.in_page = 0;
  }
}

// Only one input has rows left: each comes with the other's missing row.
int32_t one_side(sql_node* node, jm_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  const bool left = s->phase == PH_LEFT_ONLY;
  jm_side& d = left ? s->left : s->right;
  if (!d.next_pending) return QX_EOF;
  std::memcpy(d.alone, d.next, static_cast<size_t>(d.row_bytes));
  if (int32_t r = read_next(step, d, left ? QX_ROW_LEFT : QX_ROW_RIGHT); r != 0) return r;
  return produce_outer(node, s, left, d.alone, status);
}

int32_t start(QxSt* step, jm_state* s) {
  int32_t r = read_next(step, s->right, QX_ROW_RIGHT);
  if (r != 0) return r;
  if (!s->right.next_pending && !(s->keep & JOIN_KEEPS_LEFT)) return QX_EOF;
  r = read_next(step, s->left, QX_ROW_LEFT);
  if (r != 0) return r;
  s->phase = PH_ADVANCE;
  return kMoved;
}

int32_t sqxjm_open(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  auto* s = sqx_state<jm_state>(node);
  free_all(s);
  std::memset(s, 0, sizeof *s);
  const int32_t r = sqxj_open(node, s, status, &openrf);
  if (r < 0 || r == QX_STOP) return r;
  s->key_row = static_cast<char*>(sqlmem(step->gcb, s->left.entry_size, 2));
  place_keys(step, s);
  s->phase = PH_START;
  return r;
}

int32_t sqxjm_reopen(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  jm_state* s = state_of(node);
  step->end_of_data = 0;
  if (s != nullptr && s->left.buffer != nullptr && s->right.buffer != nullptr) {
    s->phase = PH_START;
    s->mark_pending = 0;
    for (jm_side* d : {&s->left, &s->right}) {
      d->in_page = d->handed = d->group = 0;
      d->next_pending = d->at_end = 0;
      d->first_read = 1;
      d->page = static_cast<char*>(sqxbw1(d->buffer, 1));
      if (d->page == nullptr) return xpmlog(592), QX_ERROR;
      count(*d) = 0;
    }
  }
  const int32_t r = sqx_reopen(qx_left(node), status);
  if (qx_passes_up(r)) return r;
  return sqx_reopen(qx_right(node), r);
}

int32_t sqxjm_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  jm_state* s = state_of(node);
  if (s == nullptr || s->left.buffer == nullptr) {
    xebug("SQL detected an internal inconsistency: a merge join was read before it was opened.");
    return QX_INTERNAL;
  }
  if (step->end_of_data) return QX_EOF;
  for (;;) {
    int32_t r;
    switch (s->phase) {
      case PH_START: r = start(step, s); break;
      case PH_ADVANCE: r = advance(node, s, status); break;
      case PH_PAIRS: r = pairs(node, s, status); break;
      case PH_RIGHT_SCAN: r = scan_right(node, s, status); break;
      case PH_LEFT_SCAN: r = scan_left(node, s, status); break;
      case PH_LEFT_ONLY:
      case PH_RIGHT_ONLY: r = one_side(node, s, status); break;
      default: xebug("SQL detected an internal inconsistency: merge join phase %u.", s->phase); return QX_INTERNAL;
    }
    if (r == kMoved) continue;
    if (r == QX_EOF) step->end_of_data = 1;
    return r;
  }
}

int32_t sqxjm_close(sql_node* node, int32_t status) {
  if (jm_state* s = state_of(node)) free_all(s);
  const int32_t r = sqx_close(qx_right(node), status);
  if (qx_passes_up(r)) return r;
  return sqx_close(qx_left(node), r);
}

int32_t sqxjm_term(sql_node* node, int32_t status) {
  if (jm_state* s = state_of(node)) free_all(s);
  return status;
}

}  // namespace

void sqxjm(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxj_init;
  m.open = &sqxjm_open;
  m.reopen = &sqxjm_reopen;
  m.get_next = &sqxjm_get_next;
  m.close = &sqxjm_close;
  m.term = &sqxjm_term;
}
