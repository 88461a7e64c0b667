// The index join (JOIN and OTRJ steps planned with keyed access to one input): for each
// row of the driving input its join-key values are put into a key of the probed input's
// index, and only the probed records with those key values are read. The probed input is
// a table scan (or a filter over one) opened for keyed access, or the empty source.
// Inner joins, and one-sided outer joins whose preserved input drives: a driving row
// that meets no probed row comes once beside the probed input's missing row. Which input
// drives is in the index probe the planner made (the probed one is the right input of an
// inner join and the left one of an outer join, whose preserved input is the right one).
#include "operators/sqxjndx.h"

#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "operators/sqxjoin_rows.h"
#include "operators/sqxop.h"
#include "records/join_keys.h"
#include "records/sql_node.h"
#include "records/value_cell.h"

namespace {

namespace ds = qen::ds;

struct jndx_state {
  int32_t phase;          // 1: the next call reads a driving row; 2: reading probed rows
  int32_t new_key;        // the current driving row's key has not been put yet
  int32_t matched;        // a row was produced for the current driving row
  int32_t outer;          // the driving input is preserved
  int32_t test_where;     // 0 while a driving row comes with the missing probed row
  int64_t probed_rows;    // rows of the probed table; 0 when keyed access finds nothing
  void* missing_row;      // the probed input's columns missing or blank (outer joins)
  void* probed_row;       // the probed input's own produced row, kept while the missing one stands in
  int drive_row;          // row addresses of the two inputs in this step
  int probe_row;
  sql_node* drive;
  sql_node* probe;
  index_probe* p;
};

jndx_state* state_of(sql_node* node) { return static_cast<jndx_state*>(qx_step(node)->op_state); }

int32_t inconsistent(const char* what) {
  xebug("SQL detected an internal inconsistency: %s.", what);
  return QX_INTERNAL;
}

// The probed input reads its next row into `row` (its own produced row or the missing one).
void point_probe(QxSt* step, jndx_state* s, void* row) {
  step->rows[s->probe_row] = row;
  qx_step(s->probe)->produced_row = row;
}

bool blank(const char* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (p[i] != ' ') return false;
  return true;
}

// Puts the current driving row's key values into the key parts: false when no probed
// record can match (a text longer than the indexed column whose tail is not blank, or a
// missing number under ANSI comparison).
bool fill_key(QxSt* step, jndx_state* s) {
  const index_probe* p = s->p;
  const join_keys* jk = p->keys;
  const char* row = static_cast<const char*>(step->rows[s->drive_row]);
  const int32_t operand = p->probed_input == 2 ? 0 : 1;
  for (int32_t j = 0; j < p->key_column_count; ++j) {
    const leaf_sym* leaf = as_sym(sqwget(jk->conditions[p->key_map[j]], operand));
    const char* value = row + leaf->offset;
    char* part = static_cast<char*>(p->key_values[j]);
    const int32_t length = p->key_lengths[j];
    if (p->key_types[j] == 2) {
      const int32_t have = leaf->length;
      if (have > length && !blank(value + length, have - length)) return false;
      const int32_t n = have < length ? have : length;
      std::memcpy(part, value, static_cast<size_t>(n));
      if (n < length) std::memset(part + n, ' ', static_cast<size_t>(length - n));
      continue;
    }
    double number = 0;
    if (leaf->length >= 8) std::memcpy(&number, value, sizeof number);
    else if (wzrftrc(value, leaf->length, &number) < 0) return false;
    if ((step->join_kind & 0x8) != 0 && is_missing(number)) return false;
    std::memcpy(part, &number, sizeof number);
  }
  return true;
}

// One produced row: a pair is tested with WHERE (unless the missing row stands in).
int32_t produce(sql_node* node, jndx_state* s, int32_t status) {
  QxSt* step = qx_step(node);
  int32_t r = sqxj_assign(step, sqwget(node, 5));
  if (qx_passes_up(r)) return r;
  if (s->test_where) {
    r = sqxj_evaluate(step, sqwget(node, 2));
    if (qx_passes_up(r) || r == QX_FALSE) return r;
  }
  r = sqxj_assign(step, sqwget(node, 6));
  if (qx_passes_up(r)) return r;
  s->matched = 1;
  r = sqxj_build_row(step);
  if (qx_passes_up(r)) return r;
  if (r < 0) return sqlxver(r), QX_ERROR;
  return status;
}

int32_t sqxjndx_init(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  sqxdst(step);
  auto* s = sqx_state<jndx_state>(node);
  s->p = step->keys != nullptr ? step->keys->probe : nullptr;
  if (s->p == nullptr || s->p->access == nullptr) return inconsistent("an index join has no index probe");
  s->p->access->pad_flag = static_cast<int32_t>(step->join_kind & 0x8);
  const bool right_probed = s->p->probed_input == 2;
  s->probe = right_probed ? qx_right(node) : qx_left(node);
  s->drive = right_probed ? qx_left(node) : qx_right(node);
  s->probe_row = right_probed ? QX_ROW_RIGHT : QX_ROW_LEFT;
  s->drive_row = right_probed ? QX_ROW_LEFT : QX_ROW_RIGHT;
  const int32_t r = sqx_init(s->probe, status);
  if (qx_passes_up(r)) return r;
  return sqx_init(s->drive, r);
}

int32_t sqxjndx_open(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  jndx_state* s = state_of(node);
  if (s == nullptr || s->p == nullptr) return inconsistent("an index join was opened before its init");
  step->end_of_data = 0;
  int32_t r = sqx_open_input(node, s->probe, s->probe_row, status);
  if (qx_passes_up(r)) return r;
  r = sqx_open_input(node, s->drive, s->drive_row, r);
  if (qx_passes_up(r)) return r;
  QxSt* probed = qx_step(s->probe);
  s->outer = (step->join_kind & 0x3) == 1 ? 1 : 0;
  s->probed_row = probed->produced_row;
  if (s->outer && s->missing_row == nullptr) {
    s->missing_row = sqxj_missing_row(probed, sqxj_row_bytes(probed));
    if (s->missing_row == nullptr) return QX_ERROR;
  }
  s->phase = 1;
  r = sqx_call(s->probe, &qx_methods::iopen, r);
  if (r == QX_EOF) {
    s->probed_rows = 0;
    return 0;
  }
  if (qx_passes_up(r)) return r;
  int64_t rows = 0;
  auto* h = static_cast<ds::handle*>(s->p->table != nullptr ? s->p->table->handle : nullptr);
  if (h == nullptr || xoinfo(h, 3, &rows) != 0) rows = 2147483647;
  s->probed_rows = rows;
  return r;
}

int32_t sqxjndx_reopen(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  jndx_state* s = state_of(node);
  if (s == nullptr) return inconsistent("an index join was reopened before its init");
  s->phase = 1;
  step->end_of_data = 0;
  return sqx_reopen(s->drive, status);
}

int32_t sqxjndx_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  jndx_state* s = state_of(node);
  if (s == nullptr || s->p == nullptr) return inconsistent("an index join was read before it was opened");
  // Nothing to probe and nothing preserved: the driving input is not read at all.
  if (s->probed_rows == 0 && !s->outer) {
    step->end_of_data = 1;
    return QX_EOF;
  }
  for (;;) {
    if (step->end_of_data) return QX_EOF;
    if (s->phase == 1) {
      const int32_t r = sqx_get_next(s->drive, 0);
      if (r == QX_EOF) {
        step->end_of_data = 1;
        return QX_EOF;
      }
      if (qx_passes_up(r)) return r;
      s->phase = 2;
      s->new_key = 1;
      s->matched = 0;
      s->test_where = 1;
    }
    bool more = true;
    if (s->new_key) {
      s->new_key = 0;
      if (s->outer) point_probe(step, s, s->probed_row);
      more = s->probed_rows != 0 && fill_key(step, s);
      if (more && qx_step(s->probe)->installer != step->gcb->op_installers[QXI_EMTY]) {
        qx_key_descriptor* kd = s->p->access;
        const int32_t rc = xvkput(static_cast<ds::key_vector*>(kd->key_vector), step->rows[s->drive_row],
                                  kd->key_buffer);
        if (rc < 0) return sqlxver(rc), QX_ERROR;
        const int32_t r = sqx_call(s->probe, &qx_methods::ipoint, 0);
        if (qx_passes_up(r)) return r;
        if (r == QX_EOF) more = false;
      }
    }
    if (more) {
      const int32_t r = sqx_get_next(s->probe, 0);
      if (qx_passes_up(r)) return r;
      if (r != QX_EOF) {
        const int32_t p = produce(node, s, status);
        if (p == QX_FALSE) continue;
        return p;
      }
    }
    // No (more) probed rows for this driving row.
    s->phase = 1;
    if (!s->matched && s->outer) {
      point_probe(step, s, s->missing_row);
      s->test_where = 0;
      return produce(node, s, status);
    }
  }
}

int32_t sqxjndx_close(sql_node* node, int32_t status) {
  jndx_state* s = state_of(node);
  if (s == nullptr) return status;
  const int32_t r = sqx_close(s->probe, status);
  if (qx_passes_up(r)) return r;
  return sqx_close(s->drive, r);
}

// The probe lives from planning to the end of the statement: the keys give it up here.
int32_t sqxjndx_term(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  if (step->keys != nullptr) step->keys->probe = nullptr;
  return status;
}

}  // namespace

void sqxjndx(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxjndx_init;
  m.open = &sqxjndx_open;
  m.reopen = &sqxjndx_reopen;
  m.get_next = &sqxjndx_get_next;
  m.close = &sqxjndx_close;
  m.term = &sqxjndx_term;
}
