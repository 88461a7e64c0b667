// The grouped summary (AGGR steps with GROUP BY): reads an input ordered by the group
// keys, finds each group by a control break, and delivers one row per group filtered by
// HAVING. With remerge every row of the group is delivered again with the group's
// summary values beside it. When the input is a sort whose rows are exactly the records
// it sorted, the group is read again from the sort's result by repositioning it: the
// group's first row is kept aside, the sort goes back to the record after it, and after
// the replay on to the record after the row that broke the group. Any other input's
// rows are kept in a paged buffer while they are accumulated and replayed from there.
#include <cstring>
#include <initializer_list>

#include "driver/sqxbuf.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxzsrt.h"
#include "operators/sqxop.h"
#include "operators/sqxsstat.h"
#include "records/sql_node.h"

namespace {

summary_state* state_of(sql_node* node) { return static_cast<summary_state*>(qx_step(node)->op_state); }

int32_t round4(int32_t n) { return (n + 3) & ~3; }

// Group keys: the GROUP BY items that are not constant expressions.
int32_t make_group_keys(sql_node* node, summary_state* s) {
  QxSt* step = qx_step(node);
  sql_node* list = sqwget(node, 3);
  const int32_t count = list != nullptr && holds_children(list) ? list->count : 0;
  s->groups = static_cast<group_key*>(sqlmem(step->gcb, static_cast<int32_t>(sizeof(group_key)) * (count + 1), 2));
  s->group_count = 0;
  s->group_length = 0;
  for (int32_t i = 0; i < count; ++i) {
    sql_node* item = sqwget(list, i);
    if (item != nullptr && (item->kind == NK_ASC || item->kind == NK_DESC)) item = sqwget(item, 0);
    if (item == nullptr || sqlcexp(item) != 0) continue;
    if (item->kind != NK_SYM) {
      // Every grouped expression reaches the summary as a column of its input.
      xebug("SQL detected an internal inconsistency: a GROUP BY item of step %d is no column.", step->step_number);
      step->gcb->status_flags |= SQ_INTERNAL;
      return QX_INTERNAL;
    }
    const leaf_sym* leaf = as_sym(item);
    group_key& k = s->groups[s->group_count++];
    k.offset = leaf->offset;
    k.length = static_cast<int16_t>(leaf->length);
    k.type = static_cast<int16_t>(leaf->type_code == 2 ? 2 : 1);
    k.one = 1;
    s->group_length += k.length;
  }
  return 0;
}

// ---- the group's rows in the paged buffer: a row count in front of each page ----

int32_t& page_count(char* page) { return *reinterpret_cast<int32_t*>(page); }

int32_t start_buffer(summary_state* s) {
  s->page = static_cast<char*>(sqxbw1(s->xbuf, 1));
  if (s->page == nullptr) return QX_ERROR;
  s->page_rows = 0;
  page_count(s->page) = 0;
  return 0;
}

int32_t keep_row(summary_state* s, const void* row) {
  if (s->xbuf == nullptr || row == nullptr) return 0;
  if (s->page_rows == s->rows_per_page) {
    page_count(s->page) = s->page_rows;
    sqxbwrt(s->xbuf);
    s->page = static_cast<char*>(sqxbwnx(s->xbuf));
    if (s->page == nullptr) return QX_ERROR;
    s->page_rows = 0;
  }
  std::memcpy(s->page + 4 + static_cast<ptrdiff_t>(s->page_rows) * s->row_size, row,
              static_cast<size_t>(s->row_length));
  ++s->page_rows;
  page_count(s->page) = s->page_rows;
  return 0;
}

int32_t prepare_replay(summary_state* s) {
  sqxbwrt(s->xbuf);
  s->page = static_cast<char*>(sqxbr1(s->xbuf));
  if (s->page == nullptr) return QX_ERROR;
  s->page_slot = 0;
  s->pages_read = 1;
  s->replayed = 0;
  s->to_replay = s->group_rows;
  s->replaying = 1;
  return 0;
}

char* next_replayed(summary_state* s) {
  if (s->page_slot >= page_count(s->page)) {
    s->page = static_cast<char*>(sqxbrnx(s->xbuf));
    if (s->page == nullptr) return nullptr;
    s->page_slot = 0;
    ++s->pages_read;
  }
  return s->page + 4 + static_cast<ptrdiff_t>(s->page_slot++) * s->row_size;
}

// ---- remerge from the input sort ----

bool same_name8(const sql_symbol* a, const sql_symbol* b) {
  if (a == nullptr || b == nullptr) return a == b;
  const int32_t na = a->name_length < 8 ? a->name_length : 8;
  const int32_t nb = b->name_length < 8 ? b->name_length : 8;
  if (na != nb) return false;
  for (int32_t i = 0; i < na; ++i) {
    const auto x = static_cast<unsigned char>(a->name[i]);
    const auto y = static_cast<unsigned char>(b->name[i]);
    if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y)) return false;
  }
  return true;
}

// The sort's control when the input is a sort whose produced rows are its records as
// sorted: no WHERE, no assignment lists, and its columns those of its own input one for
// one (name, offset, length and type); else null.
sqxzsrt* rereadable_sort(sql_node* input) {
  if (input == nullptr || input->kind != NK_SORT) return nullptr;
  for (int32_t slot : {2, 5, 6})
    if (slot < input->count && sqwget(input, slot) != nullptr) return nullptr;
  const QxSt* sort = qx_step(input);
  const QxSt* below = qx_step(qx_input(input));
  if (sort == nullptr || below == nullptr || sort->produced_count != below->produced_count ||
      sort->row_length != below->row_length)
    return nullptr;
  for (int32_t i = 0; i < sort->produced_count; ++i) {
    const step_column& a = sort->produced[i];
    const step_column& b = below->produced[i];
    if (!same_name8(a.symbol, b.symbol) || a.offset != b.offset || a.length != b.length || a.type != b.type)
      return nullptr;
  }
  // The sort operator's state is its sort control.
  if (sort->installer == nullptr || sort->installer != sort->gcb->op_installers[QXI_SORT]) return nullptr;
  return static_cast<sqxzsrt*>(sort->op_state);
}

// The next input row: through the input step, or straight from the sort's result once
// the sort has run (the record itself, not a copy). 0 and the row, QX_EOF, or a stop or
// error result. Without remerge a direct read is checked and counted as the call of the
// sort step it replaces; while steps are traced every read goes through the step.
int32_t read_input(sql_node* input, summary_state* s, int32_t status, void** row) {
  QxSt* in = qx_step(input);
  sqxzsrt* sort = s->sort != nullptr ? s->sort : s->read_sort;
  if (sort == nullptr || s->through_sort != 0 || (s->sort == nullptr && in->gcb->step_trace)) {
    const int32_t r = sqx_get_next(input, status);
    if (r == QX_EOF || qx_passes_up(r)) return r;
    s->through_sort = 0;
    *row = in->produced_row;
    return 0;
  }
  if (s->sort == nullptr) {
    SQLGCB* gcb = in->gcb;
    const int32_t c = sqxintc(gcb);
    gcb->last_check = c;
    if (c != 0) return c;
    const int32_t r = sqxgsor(sort, row);
    if (r == QX_EOF) in->end_of_data = 1;
    return r;
  }
  return sqxgsor(sort, row);
}

// ---- groups ----

int32_t accumulate(sql_node* node, summary_state* s, void* row) {
  QxSt* step = qx_step(node);
  step->rows[QX_ROW_LEFT] = row;
  int32_t st = 0;
  sqxsacc(s, step, &st);
  if (qx_passes_up(st)) return st;
  ++s->group_rows;
  ++s->rows_read;
  return keep_row(s, row);
}

// The next group begins with the row that broke the last one.
int32_t start_next_group(sql_node* node, summary_state* s) {
  s->current = 1 - s->current;
  s->group_rows = 0;
  int32_t r = sqxscin(s, node, 0, 0);
  if (qx_passes_up(r)) return r;
  if (s->xbuf != nullptr && (r = start_buffer(s)) != 0) return r;
  return accumulate(node, s, s->first_row[s->current]);
}

int32_t reduce(sql_node* node, summary_state* s) {
  QxSt* step = qx_step(node);
  // Grouped columns are taken from the group's first row.
  step->rows[QX_ROW_LEFT] = s->first_row[s->current];
  if (sqxsred(s->requests, s->request_count, s->simple, s->simple_count, s->distinct, s->distinct_count, step) != 0)
    return QX_INTERNAL;
  return 0;
}

// HAVING and the produced row for the input row in place: 0 a row, 2 HAVING false.
int32_t deliver(sql_node* node) {
  QxSt* step = qx_step(node);
  int32_t r = summary::assign(step, sqwget(node, 5));
  if (qx_passes_up(r)) return r;
  r = summary::having(step, sqwget(node, 2));
  if (qx_passes_up(r)) return r;
  if (r == QX_FALSE) return QX_FALSE;
  r = summary::assign(step, sqwget(node, 6));
  if (qx_passes_up(r)) return r;
  return summary::build(step);
}

int32_t finish(QxSt* step, summary_state* s) {
  s->done = 1;
  step->end_of_data = 1;
  return QX_EOF;
}

int32_t sqxsumg_init(sql_node* node, int32_t status) {
  sqxdst(qx_step(node));
  return sqx_init(qx_input(node), status);
}

int32_t sqxsumg_open(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  sql_node* input = qx_input(node);
  int32_t r = sqx_open_input(node, input, QX_ROW_LEFT, status);
  if (qx_passes_up(r)) return r;
  summary_state* s = sqx_state<summary_state>(node);
  const bool made = s->requests != nullptr;
  QxSt* in = qx_step(input);
  if (!made) {
    s->planner_flags = step->planner_flags;
    s->row_length = in->row_length > 0 ? in->row_length : 0;
    for (char*& b : s->first_row) b = static_cast<char*>(sqlmem(step->gcb, s->row_length > 0 ? s->row_length : 1, 2));
    if (int32_t g = make_group_keys(node, s); g != 0) return g;
    if (s->planner_flags & SUMF_REMERGE) s->sort = rereadable_sort(input);
    else s->read_sort = rereadable_sort(input);
    if ((s->planner_flags & SUMF_REMERGE) != 0 && s->sort == nullptr) {
      s->row_size = round4(s->row_length > 0 ? s->row_length : 1);
      s->page_size = s->row_size + 4;
      s->xbuf = sqxbini(step, 1, &s->page_size);
      if (s->xbuf == nullptr) return QX_ERROR;
      if (sqlr2bg(step->gcb, s->row_size, s->page_size - 4) != 0) return QX_ERROR;
      s->rows_per_page = (s->page_size - 4) / s->row_size;
      if (s->rows_per_page == 0) {
        xebugm(727);
        return QX_INTERNAL;
      }
    }
  } else {
    r = sqxplov(step->gcb, s, r);
    if (qx_passes_up(r)) return r;
  }
  r = sqxscin(s, node, made ? 0 : 1, r);
  if (qx_passes_up(r)) return r;
  if (summary::clear_input_row(in) != 0) return QX_ERROR;
  s->rows_read = s->group_rows = s->replayed = s->to_replay = 0;
  s->replaying = s->end_of_input = s->done = s->first_call = 0;
  s->current = 0;
  s->through_sort = 1;
  return r;
}

int32_t sqxsumg_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  summary_state* s = state_of(node);
  if (s == nullptr || s->done != 0) return s != nullptr ? finish(step, s) : QX_EOF;
  sql_node* input = qx_input(node);
  QxSt* in = qx_step(input);
  for (;;) {
    if (s->replaying != 0) {
      if (s->replayed < s->to_replay) {
        void* row = nullptr;
        if (s->sort == nullptr) {
          row = next_replayed(s);
          if (row == nullptr) return QX_ERROR;
        } else if (s->replayed == 0) {
          row = s->first_row[s->current];
        } else if (const int32_t g = sqxgsor(s->sort, &row); g != 0) {
          // The group's rows were read once already: an end here is an inconsistency.
          if (g == QX_EOF) xebug("SQL detected an internal inconsistency: a remerged group ended early.");
          return g == QX_EOF ? QX_INTERNAL : g;
        }
        step->rows[QX_ROW_LEFT] = row;
        ++s->replayed;
        const int32_t r = deliver(node);
        if (r == QX_FALSE) continue;
        if (r != 0) return r;
        return status;
      }
      s->replaying = 0;
      s->first_call = 1;  // the next call starts the next group
      continue;
    }
    if (s->first_call != 0) {
      s->first_call = 0;
      if (s->end_of_input != 0) return finish(step, s);
      if (s->sort != nullptr) {
        // On from the row that broke the group, which opens the next one.
        if (int32_t p = sqxzpnt(s->sort, &s->after_break); p != 0) return xpmlog(513), p;
        sqxznot(s->sort, &s->after_first);
      }
      if (int32_t r = start_next_group(node, s); r != 0) return r;
    }
    if (s->end_of_input != 0) return finish(step, s);
    void* row = nullptr;
    const int32_t r = read_input(input, s, status, &row);
    if (qx_passes_up(r)) return r;
    const bool at_end = r == QX_EOF;
    (void)in;
    if (!at_end && s->group_rows == 0) {
      // The input's first row opens the first group.
      if (s->row_length > 0) std::memcpy(s->first_row[s->current], row, static_cast<size_t>(s->row_length));
      if (s->xbuf != nullptr && s->rows_read == 0 && start_buffer(s) != 0) return QX_ERROR;
      if (s->sort != nullptr) sqxznot(s->sort, &s->after_first);
      if (int32_t a = accumulate(node, s, row); a != 0) return a;
      continue;
    }
    if (!at_end && sqxscbb(row, s->first_row[s->current], s->groups, s->group_count) == 0) {
      if (int32_t a = accumulate(node, s, row); a != 0) return a;
      continue;
    }
    // A control break, or the end of the input.
    if (at_end) {
      s->end_of_input = 1;
      if (s->group_rows == 0) return finish(step, s);
    } else if (s->row_length > 0) {
      std::memcpy(s->first_row[1 - s->current], row, static_cast<size_t>(s->row_length));
    }
    if (int32_t d = reduce(node, s); d != 0) return d;
    if (s->xbuf != nullptr) {
      if (int32_t p = prepare_replay(s); p != 0) return p;
      continue;
    }
    if (s->sort != nullptr) {
      // Back to the group's second row; the first is delivered from its copy.
      if (!at_end) sqxznot(s->sort, &s->after_break);
      if (int32_t p = sqxzpnt(s->sort, &s->after_first); p != 0) return xpmlog(513), p;
      s->replayed = 0;
      s->to_replay = s->group_rows;
      s->replaying = 1;
      continue;
    }
    const int32_t d = deliver(node);
    s->first_call = 1;
    if (d == QX_FALSE) continue;
    if (d != 0) return d;
    return status;
  }
}

int32_t sqxsumg_reopen(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  summary_state* s = state_of(node);
  if (s != nullptr && s->requests != nullptr) {
    int32_t r = sqxplov(step->gcb, s, status);
    if (qx_passes_up(r)) return r;
    s->rows_read = s->group_rows = s->replayed = s->to_replay = 0;
    s->replaying = s->end_of_input = s->done = s->first_call = 0;
    s->current = 0;
    s->through_sort = 1;
    r = sqxscin(s, node, 0, r);
    if (qx_passes_up(r)) return r;
    QxSt* in = qx_step(qx_input(node));
    step->rows[QX_ROW_LEFT] = in->produced_row;
    if (summary::clear_input_row(in) != 0) return QX_ERROR;
    status = r;
  }
  step->end_of_data = 0;
  return sqx_reopen(qx_input(node), status);
}

int32_t sqxsumg_close(sql_node* node, int32_t status) { return sqx_close(qx_input(node), status); }

int32_t sqxsumg_term(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  summary_state* s = state_of(node);
  if (s == nullptr) return status;
  if (s->xbuf != nullptr) {
    sqxbtrm(s->xbuf);
    s->xbuf = nullptr;
  }
  return sqxscds(step->gcb, s->distinct_count, s->keys) != 0 ? QX_ERROR : status;
}

}  // namespace

void sqxsumg(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxsumg_init;
  m.open = &sqxsumg_open;
  m.reopen = &sqxsumg_reopen;
  m.get_next = &sqxsumg_get_next;
  m.close = &sqxsumg_close;
  m.term = &sqxsumg_term;
}
