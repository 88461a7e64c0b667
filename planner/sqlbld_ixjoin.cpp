// Index-join choice of plan building: an equijoin whose one input is a table with an
// index over join-key columns may read that table through the index, one keyed probe per
// row of the other input, instead of sorting or hashing both inputs. This file decides
// whether the index is usable (every key column of the index is a join key, the table is
// not already restricted by a key lookup and allows index use), whether it is worth it
// (the cost test: rows of the driving input times the rows per key value against 15% of
// the table, or an index asked for by the table's options or by FORCEINDEX in SQLMAGIC),
// which input is probed, and builds the index probe that the index join and the probed
// table's scan read at run time.
//
// Which input is probed: for an inner join the probed table is the right input (the
// inputs are exchanged when only the left one has a usable index, or when both have one
// and the left table is the larger). A one-sided outer join keeps its preserved input on
// the right, so only its left input may be probed; the preserved right input drives.
// A full outer join is never an index join.
#include "planner/sqlbld_ixjoin.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "planner/sqlmagic.h"
#include "records/ds_ref.h"
#include "records/join_keys.h"
#include "records/qxst.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltabck.h"

namespace {

namespace ds = qen::ds;

constexpr uint32_t kMask = 0x803FFFFFu;
constexpr uint8_t kIndexYes = 0x1, kIndexNo = 0x2;  // index-use flags of the table's options
constexpr int32_t kMerge = 102, kHash = 103;

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

// The table scan of an input: the input itself, or the scan below a filter.
sql_node* scan_of(sql_node* input) {
  if (input == nullptr) return nullptr;
  if (input->kind == NK_SRC) return input;
  if (input->kind == NK_FIL) {
    sql_node* below = kid(input, 1);
    if (below != nullptr && below->kind == NK_SRC) return below;
  }
  return nullptr;
}

ds_ref* table_of(sql_node* scan) {
  sql_node* leaf = kid(scan, 1);
  return leaf != nullptr && leaf->kind == NK_TABL ? as_tabl(leaf)->ref : nullptr;
}

// Rows of a table for the cost test: the exact count, else the estimate, else 100000.
int64_t indexed_nobs(const ds_ref* t) {
  if (t->row_count >= 0) return t->row_count;
  if (t->row_estimate >= 0) return t->row_estimate;
  return 100000;
}

// The column of the table a key operand stands for (a carried column: the one below).
const sql_symbol* column_of(const sql_symbol* s) {
  if (s != nullptr && s->kind == SYMK_M && s->word3 != nullptr) {
    const auto* below = static_cast<const sql_node*>(s->word3);
    if (below->kind == NK_SYM) return as_sym(below)->symbol;
  }
  return s;
}

bool masked(int32_t code, uint32_t value) { return (static_cast<uint32_t>(code) & kMask) == value; }

// Statistics unavailable where the engine lets an index be used without them.
bool no_statistics_allowed(int32_t code, const ds_ref* t) {
  return (masked(code, 0x8000080Bu) || masked(code, 0x8001F84Fu)) && (t->info38 & 0x8) != 0;
}

int64_t distinct_of(const ds::index_stats& s) {
  int64_t d = 0;
  std::memcpy(&d, s.distinct, sizeof d);
  return d;
}

// One input as a candidate for probing.
struct candidate {
  sql_node* input = nullptr;
  sql_node* scan = nullptr;
  ds_ref* table = nullptr;
  ds::index_entry* index = nullptr;
  // The index's statistics once read (counting them walks the whole index).
  bool have_stats = false;
  int32_t stats_code = 0;
  ds::index_stats stats{};
};

// The join key operand of key k on input `side` (0 left, 1 right).
const sql_symbol* key_symbol(const join_keys* jk, int32_t k, int32_t side) {
  return column_of(*(side == 0 ? jk->left_keys[k] : jk->right_keys[k]));
}

bool is_key_column(const join_keys* jk, int32_t side, int32_t column) {
  for (int32_t k = 0; k < jk->key_count; ++k) {
    const sql_symbol* s = key_symbol(jk, k, side);
    if (s != nullptr && s->kind == SYMK_V && s->number == column) return true;
  }
  return false;
}


// The best index of a table whose key columns are all join keys of `side` (`find_mskey`):
// the one the table's options name, else the one with most distinct values (then most
// key columns, then the first). Statistics are read only for indexes whose key columns
// qualify; those of the index chosen are kept in `c`.
ds::index_entry* find_mskey(SQLGCB* gcb, const join_keys* jk, const ds_ref* t, int32_t side, candidate* c) {
  const bool named = t->index_name_length > 0;
  auto* h = static_cast<ds::handle*>(t->handle);
  ds::index_entry* best = nullptr;
  int64_t best_count = -1;
  for (auto* x = static_cast<ds::index_entry*>(t->index_list); x != nullptr; x = x->next) {
    if (named && !(x->name_length == t->index_name_length &&
                   strncasecmp(x->name, t->index_name, static_cast<size_t>(x->name_length)) == 0))
      continue;
    bool all = x->count > 0 && x->count <= 16;
    for (int32_t j = 0; all && j < x->count; ++j) all = is_key_column(jk, side, x->keys[j].var);
    if (!all) {
      if (named) return nullptr;
      continue;
    }
    int64_t distinct = 0;
    ds::index_stats stats{};
    int32_t rc = 0;
    if (!named) {
      rc = xikstat(h, x, &stats);
      if (rc < 0 && !no_statistics_allowed(rc, t)) {
        if ((static_cast<uint32_t>(rc) & kMask) != 0) sqlxver(rc);
        continue;
      }
      if (rc >= 0) {
        distinct = distinct_of(stats);
        if (distinct == 0) continue;
      }
    }
    if (x->flag_byte & 0x04) {
      report_damaged_index(gcb, x, t);
      if (named) return nullptr;
      continue;
    }
    if (named) return x;
    if (distinct > best_count || (distinct == best_count && best != nullptr && x->count > best->count)) {
      best = x;
      best_count = distinct;
      c->have_stats = true;
      c->stats_code = rc;
      c->stats = stats;
    }
  }
  return best;
}

// An input that can be probed through an index of its table, or an empty candidate.
candidate usable(SQLGCB* gcb, sql_node* input, const join_keys* jk, int32_t side) {
  candidate c;
  sql_node* scan = scan_of(input);
  ds_ref* t = scan != nullptr ? table_of(scan) : nullptr;
  if (t == nullptr || t->handle == nullptr) return c;
  // A table already read by a key lookup, or with a row selection, is restricted.
  if (kid(scan, 3) != nullptr || static_cast<ds::handle*>(t->handle)->selection != 0) return c;
  if (t->info38 == 0 || (t->index_where & kIndexNo) != 0) return c;
  // Every key operand of this side must be a column of the table itself.
  for (int32_t k = 0; k < jk->key_count; ++k) {
    const sql_symbol* s = key_symbol(jk, k, side);
    if (s == nullptr || s->kind != SYMK_V) return c;
  }
  sqlsdsk(t);
  ds::index_entry* x = find_mskey(gcb, jk, t, side, &c);
  if (x == nullptr) return candidate{};
  c.input = input;
  c.scan = scan;
  c.table = t;
  c.index = x;
  return c;
}

// Orients every key condition to the join's current left input and points the key
// arrays at the operands again.
void orient_keys(SQLGCB* gcb, sql_node* join, join_keys* jk) {
  sql_node* left = kid(kid(join, 1), 0);
  for (int32_t k = 0; k < jk->key_count; ++k) {
    sql_node* c = jk->conditions[k];
    sqlmako(gcb, c, &left->tags);
    jk->left_keys[k] = &as_sym(kid(c, 0))->symbol;
    jk->right_keys[k] = &as_sym(kid(c, 1))->symbol;
  }
}

// Exchanges the two inputs of an inner join, with the key orientation.
void swap_inputs(SQLGCB* gcb, sql_node* join, join_keys* jk) {
  sql_node* inputs = kid(join, 1);
  sql_node* left = sqwget(inputs, 0);
  sql_node* right = sqwget(inputs, 1);
  inputs->child[0] = right;
  inputs->child[1] = left;
  std::swap(jk->left_input, jk->right_input);
  orient_keys(gcb, join, jk);
}

enum class verdict { good, poor, take_at_once, refuse };

// The cost test of probing `c` once for each of `driving_rows` rows.
verdict cost_test(const candidate& c, double driving_rows, int32_t* code) {
  ds::index_stats stats = c.stats;
  const int32_t rc = c.have_stats ? c.stats_code : xikstat(static_cast<ds::handle*>(c.table->handle), c.index, &stats);
  *code = rc;
  if (rc < 0) return no_statistics_allowed(rc, c.table) ? verdict::take_at_once : verdict::refuse;
  const double n = static_cast<double>(indexed_nobs(c.table));
  const double d = static_cast<double>(distinct_of(stats));
  const double cost = driving_rows * (n / d) - 0.15 * n;
  if (std::isfinite(cost) && cost <= 1e-5) return verdict::good;
  if (c.table->index_name_length > 0 || (c.table->index_where & kIndexYes) != 0) return verdict::good;
  return verdict::poor;
}

double rows_of(sql_node* input) {
  const QxSt* st = qx_step(input);
  return st != nullptr && st->est_rows > 0 ? st->est_rows : 0;
}

// The index probe and the keyed-access descriptor of the probed scan (`construct_pmap`):
// 0, or -1 when a key column of the index answers no join key.
int32_t construct_pmap(SQLGCB* gcb, sql_node* join, join_keys* jk, const candidate& c, int32_t probed_side) {
  const ds::index_entry* x = c.index;
  const int32_t n = x->count;
  const int32_t word = static_cast<int32_t>(sizeof(void*));
  auto* p = static_cast<index_probe*>(sqlmem(gcb, static_cast<int32_t>(sizeof(index_probe)), 2));
  std::memset(p, 0, sizeof *p);
  p->handle = c.table->handle;
  p->index = const_cast<ds::index_entry*>(x);
  p->key_column_count = n;
  p->table = c.table;
  p->keys = jk;
  p->probed_input = probed_side + 1;
  p->key_map = static_cast<int32_t*>(sqlmem(gcb, 4 * n, 2));
  p->key_lengths = static_cast<int32_t*>(sqlmem(gcb, 4 * n, 2));
  p->key_types = static_cast<int32_t*>(sqlmem(gcb, 4 * n, 2));
  p->key_values = static_cast<void**>(sqlmem(gcb, word * n, 2));
  bool* used = static_cast<bool*>(sqlmem(gcb, jk->key_count, 2));
  std::memset(used, 0, static_cast<size_t>(jk->key_count));
  int32_t key_bytes = 0;
  for (int32_t j = 0; j < n; ++j) {
    p->key_map[j] = -1;
    for (int32_t k = 0; k < jk->key_count; ++k) {
      const sql_symbol* s = key_symbol(jk, k, probed_side);
      if (s == nullptr || s->number != x->keys[j].var) continue;
      p->key_map[j] = k;
      used[k] = true;
      p->key_types[j] = s->type == 1 ? 1 : 2;
      p->key_lengths[j] = s->type == 1 ? 8 : s->length;
      break;
    }
    if (p->key_map[j] < 0) return -1;
    p->key_values[j] = sqlmem(gcb, p->key_lengths[j], 2);
    key_bytes += p->key_lengths[j];
  }
  const int32_t buffer = key_bytes > x->key_length ? key_bytes : x->key_length;
  p->key_buffer = sqlmem(gcb, buffer > 0 ? buffer : 1, 2);
  // The join keys the index does not answer are tested as conditions of the join.
  sql_node* keys = kid(join, 3);
  if (keys != nullptr && keys->kind == NK_LAND) {
    for (int32_t i = 0; i < keys->count; ++i) {
      sql_node* cond = sqwget(keys, i);
      for (int32_t k = 0; cond != nullptr && k < jk->key_count; ++k)
        if (jk->conditions[k] == cond && !used[k]) sqlmand(gcb, keys, i, join, 2);
    }
    sqlset(gcb, join, 3, nullptr);
    sqlset(gcb, join, 3, simp_and(gcb, keys));
  }
  auto* kd = static_cast<qx_key_descriptor*>(sqlmem(gcb, static_cast<int32_t>(sizeof(qx_key_descriptor)), 2));
  std::memset(kd, 0, sizeof *kd);
  kd->handle = c.table->handle;
  kd->index = x->number;
  kd->key_count = n;
  kd->key_buffer = p->key_buffer;
  kd->key_values = p->key_values;
  kd->key_lengths = p->key_lengths;
  kd->key_kinds = p->key_types;
  p->access = kd;
  auto* access = static_cast<qx_keyed_access*>(sqlmem(gcb, static_cast<int32_t>(sizeof(qx_keyed_access)), 2));
  access->descriptor = kd;
  access->magic_where = nullptr;
  qx_step(c.scan)->keyed_access = access;
  jk->probe = p;
  return 0;
}

}  // namespace

void say_index_choice(SQLGCB* gcb, const ds_ref* t, const char* index, int32_t index_length, int32_t closing) {
  xpselec(0, -1);
  xpm(328, index_length, index);
  xpsn(" ");
  sqlplm(gcb, t->libref, t->name.name_length, t->name.name, t->physical_name, t->physical_length);
  if (t->name.alias_length > 0) {
    xpsn(" ");
    xpm(329);
    xpsn(" ");
    sqlpma(gcb, (t->flags & DSREF_KEEP_CASE) != 0, t->name.alias_length, t->name.alias);
    xpm(330);
  }
  xpsn(" ");
  xpmout(closing);
  xpselec(0, 0);
}

// Whether no index join of these inputs can pass the cost test, decided without index
// statistics: a key value stands for at least one row (distinct values d <= rows n), so
// a probe costs at least one row per driving row, and when the driving input has more
// rows than 15% of the exact row count of every table that could be probed the test
// fails whatever the index (counting an index walks all its entries). Never when an
// index is asked for, by the table's options or by FORCEINDEX.
bool cannot_pass(SQLGCB* gcb, sql_node* inputs, bool outer) {
  for (int32_t side = 0; side < (outer ? 1 : 2); ++side) {
    sql_node* scan = scan_of(sqwget(inputs, side));
    const ds_ref* t = scan != nullptr ? table_of(scan) : nullptr;
    if (t == nullptr || t->handle == nullptr) continue;
    if (t->row_count < 0 || t->index_name_length > 0 || (t->index_where & kIndexYes) != 0) return false;
    const double n = static_cast<double>(t->row_count);
    if (rows_of(sqwget(inputs, 1 - side)) - 0.15 * n <= 1e-5) return false;
  }
  return !sqlmagk(gcb, "FORCEINDEX");
}

int32_t plan_index_join(SQLGCB* gcb, sql_node* join, join_keys* jk, int32_t notes) {
  const int32_t method = gcb->opts.join_method;
  const QxSt* st = qx_step(join);
  const bool outer = join->kind == NK_OTRJ;
  if (jk == nullptr || jk->key_count == 0 || st == nullptr) return 0;
  if (!outer && (method == kMerge || method == kHash)) return 0;
  // A full outer join preserves both inputs: every row of each must come, so neither is
  // read only where keys match.
  if (outer && (st->join_kind & 0x3) != 1) return 0;
  sql_node* inputs = kid(join, 1);
  if (inputs == nullptr || inputs->count < 2) return 0;

  if (cannot_pass(gcb, inputs, outer)) return 0;

  candidate left = usable(gcb, sqwget(inputs, 0), jk, 0);
  candidate right = outer ? candidate{} : usable(gcb, sqwget(inputs, 1), jk, 1);
  if (left.index == nullptr && right.index == nullptr) return 0;

  // The probed input of an inner join goes to the right.
  int32_t probed_side = 1;
  bool swapped = false;
  if (outer) {
    probed_side = 0;
  } else if (right.index == nullptr ||
             (left.index != nullptr && indexed_nobs(left.table) > indexed_nobs(right.table))) {
    swap_inputs(gcb, join, jk);
    std::swap(left, right);
    swapped = true;
  }
  const bool both = left.index != nullptr && right.index != nullptr;
  bool retried = false;
  for (;;) {
    const candidate& probed = probed_side == 1 ? right : left;
    sql_node* driving = sqwget(inputs, probed_side == 1 ? 0 : 1);
    int32_t code = 0;
    verdict v = cost_test(probed, rows_of(driving), &code);
    if (v == verdict::refuse) {
      if ((static_cast<uint32_t>(code) & kMask) != 0) sqlxver(code);
      if (swapped) swap_inputs(gcb, join, jk);
      return 0;
    }
    if (v == verdict::take_at_once && notes) xpmlog(338);
    bool take = v != verdict::poor;
    if (!take && sqlmagk(gcb, "FORCEINDEX")) {
      if (notes) xpmlog(334);
      take = true;
    }
    if (!take && both && !outer && !retried && (st->join_kind & 0x3) == 0 &&
        indexed_nobs(left.table) == indexed_nobs(right.table)) {
      // Tables of equal size: the other index gets its chance once.
      retried = true;
      swap_inputs(gcb, join, jk);
      std::swap(left, right);
      swapped = !swapped;
      continue;
    }
    if (!take) {
      if (swapped) swap_inputs(gcb, join, jk);
      return 0;
    }
    if (construct_pmap(gcb, join, jk, probed, probed_side) != 0) {
      xpmlog(323);
      return -1;
    }
    if (notes) say_index_choice(gcb, probed.table, probed.index->name, static_cast<int32_t>(probed.index->name_length), outer ? 332 : 331);
    return 1;
  }
}

// Prints that an index cannot be used (whatever the notes): its flag says it is damaged.
void report_damaged_index(SQLGCB* gcb, const qen::ds::index_entry* x, const ds_ref* t) {
  xpselec(0, -1);
  xpm(756, static_cast<int32_t>(x->name_length), x->name);
  xpsn(" ");
  sqlplm(gcb, t->libref, t->name.name_length, t->name.name, t->physical_name, t->physical_length);
  xpsn(" ");
  xpmout(757);
  xpselec(0, 0);
}
