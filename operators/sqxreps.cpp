// The repeat step (REPS): a query whose FROM list holds tables none of whose columns
// are used produces each row of its contributing input once for every combination of
// rows of those tables, that is R times, R the product of their row counts. A table
// scan without conditions whose table knows its row count is not read; every other such
// table is counted by reading it, at open and at every reopen. With planner flag 0x200
// (only whether there is a row matters) R is 1 when every table has a row.
#include "operators/sqxreps.h"

#include <cstring>
#include <vector>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxjoin_rows.h"
#include "operators/sqxop.h"
#include "records/sql_node.h"

namespace {

constexpr uint32_t kOneRowPerKey = 0x200;

struct reps_state {
  uint64_t known;        // product of the row counts known without reading
  uint64_t counted;      // product of the counted tables' rows
  uint64_t repeat;       // R
  uint64_t done;         // repetitions of the current row
  uint64_t rows;         // rows counted in the table being counted
  sql_node* counting;
  int32_t next_table;
};

reps_state* state_of(sql_node* node) { return static_cast<reps_state*>(qx_step(node)->op_state); }

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

std::vector<sql_node*> tables(sql_node* node) {
  std::vector<sql_node*> out;
  sql_node* t = kid(node, 3);
  if (t == nullptr) return out;
  if (t->kind == NK_FROM) {
    for (int32_t i = 0; i < t->count; ++i)
      if (sql_node* s = sqwget(t, i)) out.push_back(s);
  } else {
    out.push_back(t);
  }
  return out;
}

// A scan without conditions of a table that knows its row count; -1 for any other step.
int64_t known_rows(sql_node* t) {
  if (t->kind != NK_SRC || kid(t, 2) != nullptr || kid(t, 3) != nullptr) return -1;
  sql_node* tabl = kid(t, 1);
  const ds_ref* r = tabl != nullptr && tabl->kind == NK_TABL ? as_tabl(tabl)->ref : nullptr;
  return r != nullptr && r->row_count >= 0 ? r->row_count : -1;
}

// One method on every counted table, in order; a stop or an error ends it.
int32_t process_noncontribs(sql_node* node, qx_slot slot, int32_t status) {
  for (sql_node* t : tables(node)) {
    if (known_rows(t) >= 0) continue;
    QxSt* st = qx_step(t);
    qx_method m = st->m.*slot;
    if (m == nullptr) continue;
    const int32_t r = slot == &qx_methods::init    ? sqx_init(t, status)
                      : slot == &qx_methods::open  ? sqx_open(t, status)
                      : slot == &qx_methods::close ? sqx_close(t, status)
                                                   : sqx_reopen(t, status);
    if (qx_passes_up(r)) return r;
    status = r;
  }
  return status;
}

// Counts the rows of the counted tables and sets R.
int32_t preeval(sql_node* node) {
  QxSt* step = qx_step(node);
  reps_state* s = state_of(node);
  const bool existence = (step->planner_flags & kOneRowPerKey) != 0;
  std::vector<sql_node*> ts = tables(node);
  for (; s->next_table < static_cast<int32_t>(ts.size()); ++s->next_table) {
    sql_node* t = ts[static_cast<size_t>(s->next_table)];
    if (known_rows(t) >= 0) continue;
    s->counting = t;
    s->rows = 0;
    for (;;) {
      const int32_t r = sqx_get_next(t, 0);
      if (r == QX_EOF) break;
      if (qx_passes_up(r)) return r;
      ++s->rows;
      if (existence) break;
    }
    if (s->rows == 0) {
      s->repeat = 0;
      return 0;
    }
    s->counted = existence ? 1 : s->counted * s->rows;
  }
  s->repeat = s->known * s->counted;
  if (s->repeat > 0 && existence) s->repeat = 1;
  return 0;
}

int32_t sqxreps_init(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  sqxdst(step);
  auto* s = sqx_state<reps_state>(node);
  std::memset(s, 0, sizeof *s);
  s->known = 1;
  s->counted = 1;
  const int64_t limit = step->gcb->opts.input_row_limit;
  for (sql_node* t : tables(node)) {
    const int64_t n = known_rows(t);
    if (n < 0) continue;
    s->known *= static_cast<uint64_t>(limit >= 0 && n > limit ? limit : n);
  }
  int32_t r = process_noncontribs(node, &qx_methods::init, status);
  if (qx_passes_up(r)) return r;
  if (sql_node* in = kid(node, 1)) return sqx_init(in, r);
  return r;
}

int32_t sqxreps_open(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  int32_t r = process_noncontribs(node, &qx_methods::open, status);
  if (qx_passes_up(r)) return r;
  if (sql_node* in = kid(node, 1)) {
    r = sqx_open_input(node, in, QX_ROW_LEFT, r);
    if (qx_passes_up(r)) return r;
  }
  for (sql_node* t : tables(node)) {
    QxSt* st = qx_step(t);
    if (known_rows(t) < 0 && st->row_length > 0 && st->produced_row == nullptr)
      st->produced_row = sqlmem(step->gcb, st->row_length, 2);
  }
  reps_state* s = state_of(node);
  if (s->known > 0) {
    const int32_t c = preeval(node);
    if (c != 0) return c;
  }
  return r;
}

int32_t sqxreps_reopen(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  reps_state* s = state_of(node);
  s->counted = 1;
  s->repeat = 0;
  s->done = 0;
  s->next_table = 0;
  s->rows = 0;
  int32_t r = process_noncontribs(node, &qx_methods::reopen, status);
  if (qx_passes_up(r)) return r;
  step->end_of_data = 0;
  if (s->known > 0) {
    const int32_t c = preeval(node);
    if (c != 0) return c;
  }
  if (sql_node* in = kid(node, 1)) return sqx_reopen(in, r);
  return r;
}

int32_t sqxreps_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  reps_state* s = state_of(node);
  if (step->end_of_data || s->repeat == 0) return QX_EOF;
  sql_node* in = kid(node, 1);
  if (s->done == 0 || s->done == s->repeat) {
    if (in != nullptr) {
      const int32_t r = sqx_get_next(in, 0);
      if (r == QX_EOF || qx_passes_up(r)) {
        if (r == QX_EOF) step->end_of_data = 1;
        return r;
      }
    }
    if (s->done == s->repeat) {
      if (in == nullptr) {
        step->end_of_data = 1;
        return QX_EOF;
      }
      s->done = 0;
    }
  }
  int32_t r = sqxj_assign(step, kid(node, 5));
  if (qx_passes_up(r)) return r;
  if (kid(node, 2) != nullptr) {
    xpmlog(631);
    return QX_INTERNAL;
  }
  r = sqxj_assign(step, kid(node, 6));
  if (qx_passes_up(r)) return r;
  r = sqxj_build_row(step);
  if (qx_passes_up(r)) return r;
  if (r < 0) return sqlxver(r), QX_ERROR;
  ++s->done;
  return status;
}

int32_t sqxreps_close(sql_node* node, int32_t status) {
  int32_t r = process_noncontribs(node, &qx_methods::close, status);
  if (qx_passes_up(r)) return r;
  if (sql_node* in = kid(node, 1)) return sqx_close(in, r);
  return r;
}

int32_t sqxreps_term(sql_node*, int32_t status) { return status; }

}  // namespace

void sqxreps(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxreps_init;
  m.open = &sqxreps_open;
  m.reopen = &sqxreps_reopen;
  m.get_next = &sqxreps_get_next;
  m.close = &sqxreps_close;
  m.term = &sqxreps_term;
}
