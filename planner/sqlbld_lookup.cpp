// Point lookups of plan building: a table scan whose WHERE compares the key columns of an
// index with constants (`k = 5`, `k in (1, 2, 3)`, and for a composite index every key
// column so: `a = 1 and b in ('x', 'y')`) reads only the records with those key values
// through that index, instead of every record of the table. A composite key is read
// once per combination of its columns' values. The scan still tests its whole WHERE on each record read, so
// the lookup only decides which records are read. The key values are made here, each
// once (a repeated value is read once), in the column's stored form: a number as 8 bytes,
// a text at the column's length (a shorter one blank padded; a longer one that is not
// blank past the column can match no record and is left out).
//
// In a correlated subquery the scan's conditions on the outer row give key values as
// well: `inner.k = outer.k` reads, for each outer row, only the records whose key is the
// outer row's value (the scan fills that part of the key each time it is opened), so an
// EXISTS or a scalar subquery over an indexed column does not read the whole table per
// outer row. The outer conditions are still tested on each record read.
//
// Scans that rely on the table's stored order are left alone (a lookup delivers the rows
// in the order of its values), as are scans already read by key for a join; of a
// statement that changes data, only its subqueries' scans of other tables than its target
// are read by key.
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m477_sqx.h"
#include "planner/dfr.h"
#include "planner/sqlbld.h"
#include "records/ds_ref.h"
#include "records/point_lookup.h"
#include "records/qxst.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/value_cell.h"
#include "records/sqlgcb.h"
#include "semantic/sqlrewr.h"
#include "runtime/wzstcmp.h"
#include "semantic/sqltabck.h"

namespace {

namespace ds = qen::ds;

constexpr uint8_t kIndexNo = 0x2;  // index use forbidden by the table's options

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

// The table column a condition operand names: its number and length, or 0.
struct column_ref {
  int32_t number = 0;
  int32_t length = 0;
  int32_t type = 0;  // 1 numeric, 2 character
};

column_ref column_of(const sql_node* n, const ds_ref* table) {
  column_ref c;
  if (n == nullptr) return c;
  if (n->kind == NK_SYM) {
    const sql_symbol* s = as_sym(n)->symbol;
    if (s != nullptr && s->kind == SYMK_M) s = stood_for(s);
    if (s == nullptr || s->kind != SYMK_V || s->owner != table) return c;
    c = {s->number, s->length, s->type == 1 ? 1 : 2};
  } else if (n->kind == NK_NAME) {
    // A column of a condition handed to the table services: its host description.
    const leaf_name* name = as_name(n);
    const auto* d = static_cast<const ds::var_desc*>(name->word2);
    if (name->number <= 0 || d == nullptr) return c;
    c = {name->number, d->length, d->type == 1 ? 1 : 2};
  }
  return c;
}

bool literal(const sql_node* n) { return n != nullptr && (n->kind == NK_LITN || n->kind == NK_LITC); }

// The key value of a literal for the column, appended once; false when the literal's kind
// is not the column's.
bool add_value(std::vector<std::string>& values, const sql_node* lit, const column_ref& c) {
  std::string v;
  if (lit->kind == NK_LITN) {
    if (c.type != 1) return false;
    const double d = leaf_number(lit);
    v.assign(reinterpret_cast<const char*>(&d), sizeof d);
  } else {
    if (c.type != 2 || c.length <= 0) return false;
    const int32_t n = leaf_text_length(lit);
    const char* text = leaf_text_of(lit);
    for (int32_t i = c.length; i < n; ++i)
      if (text[i] != ' ') return true;  // longer than the column: no record holds it
    v.assign(text, static_cast<size_t>(n < c.length ? n : c.length));
    v.resize(static_cast<size_t>(c.length), ' ');
  }
  for (const std::string& have : values)
    if (have == v) return true;
  values.push_back(v);
  return true;
}

// The constants a conjunct compares a column with: `col = lit`, `lit = col` or
// `col in (lit, ...)`; the column's number is 0 when the conjunct is of no other form.
column_ref constants_of(sql_node* c, const ds_ref* table, std::vector<std::string>& values) {
  column_ref none;
  if (c == nullptr) return none;
  if (c->kind == NK_CEQ) {
    sql_node* a = kid(c, 0);
    sql_node* b = kid(c, 1);
    if (literal(a)) std::swap(a, b);
    if (!literal(b)) return none;
    column_ref col = column_of(a, table);
    if (col.number == 0 || !add_value(values, b, col)) return none;
    return col;
  }
  if (c->kind == NK_IN) {
    sql_node* set = kid(c, 1);
    column_ref col = column_of(kid(c, 0), table);
    if (col.number == 0 || set == nullptr || set->kind != NK_SET || set->count == 0) return none;
    for (int32_t i = 0; i < set->count; ++i) {
      sql_node* lit = sqwget(set, i);
      if (!literal(lit) || !add_value(values, lit, col)) return none;
    }
    return col;
  }
  return none;
}

bool usable(const ds::index_entry* x) { return (x->flag_byte & 0x04) == 0 && x->count >= 1 && x->count <= 16; }

// The constants the WHERE compares one column with (the first conjunct that does).
struct column_values {
  column_ref column;
  std::vector<std::string> values;
  int32_t correlated = 0;  // the outer row's correlation column giving the one value, or 0
};

// The correlation column a conjunct of a correlated scan sets a column equal to:
// `col = outer` or `outer = col`; the column's number is 0 when the conjunct is of no
// other form. The one value is the key buffer the scan fills from the outer row on each
// run of the subquery.
column_ref correlated_of(sql_node* c, const ds_ref* table, column_values& into) {
  column_ref none;
  if (c == nullptr || c->kind != NK_CEQ) return none;
  sql_node* a = kid(c, 0);
  sql_node* b = kid(c, 1);
  if (a != nullptr && a->kind == NK_SUBP) std::swap(a, b);
  if (b == nullptr || b->kind != NK_SUBP || as_subp(b)->column < 1) return none;
  column_ref col = column_of(a, table);
  if (col.number == 0 || (col.type == 2 && col.length <= 0)) return none;
  into.values.assign(1, std::string(static_cast<size_t>(col.type == 1 ? 8 : col.length), '\0'));
  into.correlated = as_subp(b)->column;
  return col;
}



const column_values* values_of(const std::vector<column_values>& found, int32_t column) {
  for (const column_values& c : found)
    if (c.column.number == column) return &c;
  return nullptr;
}

// The key parts of the first `parts` key columns of an index that come from the outer row.
std::vector<lookup_part> correlated_parts(const ds::index_entry* x, int32_t parts,
                                          const std::vector<column_values>& found) {
  std::vector<lookup_part> out;
  for (int32_t j = 0, at = 0; j < parts; ++j) {
    const column_values* c = values_of(found, x->keys[j].var);
    const int32_t length = c->column.type == 1 ? 8 : c->column.length;
    if (c->correlated != 0) out.push_back({at, length, c->column.type, c->correlated});
    at += length;
  }
  return out;
}

// Hangs the correlated key parts on a lookup.
void attach_parts(SQLGCB* gcb, point_lookup* lookup, const std::vector<lookup_part>& parts) {
  if (parts.empty()) return;
  const auto bytes = static_cast<int32_t>(sizeof(lookup_part) * parts.size());
  auto* copy = static_cast<lookup_part*>(sqlmem(gcb, bytes, 2));
  std::memcpy(copy, parts.data(), static_cast<size_t>(bytes));
  lookup->correlated = copy;
  lookup->correlated_count = static_cast<int32_t>(parts.size());
}

// Hangs the correlated key parts on a lookup and says which index serves them.
void attach_outer_parts(SQLGCB* gcb, point_lookup* lookup, const ds_ref* t, const ds::index_entry* x,
                        int32_t parts, const std::vector<column_values>& found) {
  const std::vector<lookup_part> outer = correlated_parts(x, parts, found);
  attach_parts(gcb, lookup, outer);
  if (!outer.empty() && planner_notes()) say_index_choice(gcb, t, x->name, static_cast<int32_t>(x->name_length), 343);
}

// The key values of an index whose every key column the WHERE compares with constants:
// each combination of the columns' values, the parts in the index's order; false when a
// column has none.
bool key_values_of(const ds::index_entry* x, const std::vector<column_values>& found, std::vector<std::string>& keys,
                   std::vector<int32_t>& lengths, std::vector<int32_t>& kinds) {
  keys.assign(1, std::string());
  lengths.clear();
  kinds.clear();
  for (int32_t j = 0; j < x->count; ++j) {
    const column_values* c = values_of(found, x->keys[j].var);
    if (c == nullptr) return false;
    lengths.push_back(c->column.type == 1 ? 8 : c->column.length);
    kinds.push_back(c->column.type);
    // Many combinations would read more keys than a scan reads records.
    if (!c->values.empty() && keys.size() * c->values.size() > 100000) return false;
    std::vector<std::string> next;
    for (const std::string& k : keys)
      for (const std::string& v : c->values) next.push_back(k + v);
    keys.swap(next);
  }
  return true;
}

// The keyed-access descriptor of a lookup: the index, the key buffer, and per key part
// its length (0: not given) and kind; the parts lie one after another, so that one key
// value fills them all at once.
void attach_keyed_access(SQLGCB* gcb, QxSt* st, ds_ref* t, const ds::index_entry* index, int32_t length,
                         const std::vector<int32_t>& lengths, const std::vector<int32_t>& kinds, point_lookup* lookup) {
  auto* kd = static_cast<qx_key_descriptor*>(sqlmem(gcb, static_cast<int32_t>(sizeof(qx_key_descriptor)), 2));
  std::memset(kd, 0, sizeof *kd);
  kd->handle = t->handle;
  kd->index = index->number;
  kd->key_count = index->count;
  const int32_t word = static_cast<int32_t>(sizeof(void*));
  kd->key_buffer = sqlmem(gcb, length > index->key_length ? length : index->key_length, 2);
  kd->key_values = static_cast<void**>(sqlmem(gcb, word * index->count, 2));
  kd->key_lengths = static_cast<int32_t*>(sqlmem(gcb, 4 * index->count, 2));
  kd->key_kinds = static_cast<int32_t*>(sqlmem(gcb, 4 * index->count, 2));
  char* parts = static_cast<char*>(sqlmem(gcb, length > 0 ? length : 1, 2));
  for (int32_t j = 0, at = 0; j < index->count; at += lengths[static_cast<size_t>(j)], ++j) {
    kd->key_values[j] = parts + at;
    kd->key_lengths[j] = lengths[static_cast<size_t>(j)];
    kd->key_kinds[j] = kinds[static_cast<size_t>(j)];
  }
  auto* access = static_cast<qx_keyed_access*>(sqlmem(gcb, static_cast<int32_t>(sizeof(qx_keyed_access)), 2));
  access->descriptor = kd;
  access->magic_where = nullptr;
  st->keyed_access = access;
  st->method_params = lookup;
}

// The bounds the WHERE puts on a column: `c > 5`, `c >= 5`, `5 < c`, `c < 9`,
// `c between 5 and 9` (or 9 and 5), and the same with texts for a character column.
// Each conjunct must hold, so any of them bounds the rows read; the first low and the
// first high bound are taken. A bound is kept in the column's key form: a number as its
// 8 bytes, a text at the column's length (blank padded, or cut: every text the column
// can hold that passes the comparison lies within the bound so made, and the scan still
// tests the comparison itself).
struct bounds {
  bool low = false, high = false;
  std::string low_key, high_key;
};

std::string number_key(double v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

std::string text_key(const sql_node* lit, int32_t length) {
  const int32_t n = leaf_text_length(lit);
  std::string key(leaf_text_of(lit), static_cast<size_t>(n < length ? n : length));
  key.resize(static_cast<size_t>(length), ' ');
  return key;
}

// Texts bound a character column only where the comparison's order is the byte order of
// the index: no collating sequence is loaded.
void add_bounds(SQLGCB* gcb, sql_node* c, const column_ref& col, const ds_ref* table, bounds& b) {
  const bool text = col.type == 2;
  if (text && (col.length <= 0 || gcb->opts.sortseq_tables != nullptr)) return;
  auto value = [&](const sql_node* n) {
    if (n == nullptr || n->kind != (text ? NK_LITC : NK_LITN)) return false;
    return text || !is_missing(leaf_number(n));
  };
  auto is_column = [&](const sql_node* n) {
    const column_ref r = column_of(n, table);
    return r.number == col.number && r.type == col.type;
  };
  auto key = [&](const sql_node* lit) { return text ? text_key(lit, col.length) : number_key(leaf_number(lit)); };
  auto set_low = [&](const sql_node* lit) {
    if (!b.low) b.low = true, b.low_key = key(lit);
  };
  auto set_high = [&](const sql_node* lit) {
    if (!b.high) b.high = true, b.high_key = key(lit);
  };
  if (c == nullptr) return;
  if (c->kind == NK_BETW && c->count == 3 && is_column(kid(c, 0)) && value(kid(c, 1)) && value(kid(c, 2))) {
    // BETWEEN takes its bounds in either order.
    const sql_node* a = kid(c, 1);
    const sql_node* z = kid(c, 2);
    const bool ascending =
        text ? wzstcom(leaf_text_of(a), leaf_text_length(a), leaf_text_of(z), leaf_text_length(z)) <= 0
             : leaf_number(a) <= leaf_number(z);
    set_low(ascending ? a : z);
    set_high(ascending ? z : a);
    return;
  }
  if (c->kind != NK_CLT && c->kind != NK_CLE && c->kind != NK_CGT && c->kind != NK_CGE) return;
  sql_node* a = kid(c, 0);
  sql_node* v = kid(c, 1);
  uint16_t kind = c->kind;
  if (value(a) && is_column(v)) {
    std::swap(a, v);
    kind = mirrored_comparison(kind);
  }
  if (!is_column(a) || !value(v)) return;
  if (kind == NK_CGT || kind == NK_CGE) set_low(v);
  else set_high(v);
}

// The column of a table that the WHERE names as column number `var`, or none.
column_ref where_column(sql_node* where, int32_t var, const ds_ref* t) {
  const int32_t n = where == nullptr ? 0 : where->kind == NK_LAND ? where->count : 1;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* c = where->kind == NK_LAND ? sqwget(where, i) : where;
    for (int32_t j = 0; c != nullptr && holds_children(c) && j < c->count; ++j) {
      const column_ref r = column_of(kid(c, j), t);
      if (r.number == var) return r;
    }
  }
  return column_ref{};
}

// Reading by key costs several times a sequential read per record (on the native engine
// a read through the index broke even with the whole scan at about an eighth of the
// records): a range open on one side may hold most of the table, so it is read through
// the index only when the index holds fewer entries in it than an eighth of the table's
// records, counted (up to that many) before the statement runs.
bool few_in_range(const ds_ref* t, const ds::index_entry* x, const bounds& b) {
  const int64_t rows = t->row_count >= 0 ? t->row_count : t->row_estimate;
  if (rows < 0 || t->handle == nullptr) return false;
  const int64_t limit = rows / 8;
  if (limit < 1) return false;
  const int32_t count = xikcnt(static_cast<ds::handle*>(t->handle), x, b.low ? b.low_key.data() : nullptr,
                               b.low ? 'G' : 'N', b.high ? b.high_key.data() : nullptr, b.high ? 'L' : 'N', 1,
                               static_cast<int32_t>(limit > 0x7FFFFFFF ? 0x7FFFFFFF : limit));
  return count >= 0 && count < limit;
}

// A scan no point lookup serves: an index whose leading key columns the WHERE sets equal
// to one constant each, and whose next key column it bounds, reads only that part of the
// index in one positioning. Without equal columns, a range closed on both sides is read
// so, and one open on a side when few entries lie in it. The one with most equal columns,
// then a bound.
void plan_range(SQLGCB* gcb, sql_node* scan, QxSt* st, ds_ref* t, sql_node* where,
                const std::vector<column_values>& found) {
  const int32_t n = where == nullptr ? 0 : where->kind == NK_LAND ? where->count : 1;
  const ds::index_entry* index = nullptr;
  int32_t best_score = 0, best_equal = 0;
  bounds best_bounds;
  column_ref best_column;
  for (auto* x = static_cast<const ds::index_entry*>(t->index_list); x != nullptr; x = x->next) {
    if (!usable(x)) continue;
    int32_t equal = 0;
    while (equal < x->count) {
      const column_values* c = values_of(found, x->keys[equal].var);
      if (c == nullptr || c->values.size() != 1) break;
      ++equal;
    }
    bounds b;
    column_ref col;
    if (equal < x->count) {
      col = where_column(where, x->keys[equal].var, t);
      if (col.number != 0)
        for (int32_t i = 0; i < n; ++i) add_bounds(gcb, where->kind == NK_LAND ? sqwget(where, i) : where, col, t, b);
    }
    const int32_t score = 2 * equal + (b.low || b.high ? 1 : 0);
    if (score <= best_score) continue;
    if (equal == 0 && !(b.low && b.high) && !few_in_range(t, x, b)) continue;
    best_score = score;
    best_equal = equal;
    best_bounds = b;
    best_column = col;
    index = x;
  }
  if (index == nullptr) return;
  const bool ranged = best_bounds.low || best_bounds.high;
  std::vector<int32_t> lengths(static_cast<size_t>(index->count), 0);
  std::vector<int32_t> kinds(static_cast<size_t>(index->count), 1);
  std::string prefix;
  for (int32_t j = 0; j < best_equal; ++j) {
    const column_values* c = values_of(found, index->keys[j].var);
    lengths[static_cast<size_t>(j)] = c->column.type == 1 ? 8 : c->column.length;
    kinds[static_cast<size_t>(j)] = c->column.type;
    prefix += c->values[0];
  }
  // Without a bound of its own the ranged column runs from its lowest key (the lowest
  // missing value, or a text of the lowest bytes) to its highest (infinity, or a text of
  // the highest bytes), under the equal leading columns.
  const bool text = best_column.type == 2;
  const int32_t width = text ? best_column.length : 8;
  uint64_t lowest_bits = 0xFFFF000000000000ull;
  double lowest = 0;
  std::memcpy(&lowest, &lowest_bits, sizeof lowest);
  const std::string lowest_key = text ? std::string(static_cast<size_t>(width), '\0') : number_key(lowest);
  const std::string highest_key =
      text ? std::string(static_cast<size_t>(width), '\xFF') : number_key(std::numeric_limits<double>::infinity());
  std::string low = prefix, high = prefix;
  if (ranged) {
    lengths[static_cast<size_t>(best_equal)] = width;
    kinds[static_cast<size_t>(best_equal)] = text ? 2 : 1;
    low += best_bounds.low ? best_bounds.low_key : lowest_key;
    high += best_bounds.high ? best_bounds.high_key : highest_key;
  }
  const int32_t length = static_cast<int32_t>(low.size());
  auto* lookup = static_cast<point_lookup*>(sqlmem(gcb, static_cast<int32_t>(sizeof(point_lookup)), 2));
  std::memset(lookup, 0, sizeof *lookup);
  char* values = static_cast<char*>(sqlmem(gcb, 2 * length + 2, 2));
  std::memcpy(values, low.data(), low.size());
  std::memcpy(values + length + 1, high.data(), high.size());
  lookup->values = values;
  lookup->high = values + length + 1;
  lookup->count = 1;
  lookup->length = length;
  const bool open_low = ranged && !best_bounds.low && best_equal == 0;
  const bool open_high = ranged && !best_bounds.high && best_equal == 0;
  lookup->low_relation = !ranged ? 'E' : open_low ? 'N' : 'G';
  lookup->high_relation = !ranged ? 'E' : open_high ? 'N' : 'L';
  attach_outer_parts(gcb, lookup, t, index, best_equal, found);
  attach_keyed_access(gcb, st, t, index, length, lengths, kinds, lookup);
}

void plan_scan(SQLGCB* gcb, sql_node* scan) {
  QxSt* st = qx_step(scan);
  sql_node* where = kid(scan, 2);
  sql_node* leaf = kid(scan, 1);
  ds_ref* t = leaf != nullptr && leaf->kind == NK_TABL ? as_tabl(leaf)->ref : nullptr;
  if (st == nullptr || (where == nullptr && kid(scan, 3) == nullptr) || t == nullptr || t->handle == nullptr) return;
  if (st->keyed_access != nullptr || st->method_params != nullptr) return;
  // The conditions on the outer row (a correlated subquery's scan) may give key values too.
  sql_node* outer = kid(scan, 3);
  if ((scan->flags & kSortByTable) != 0 || (t->flags & DSREF_ORDER_USED) != 0) return;
  if (t->info38 == 0 || (t->index_where & kIndexNo) != 0) return;
  sqlsdsk(t);
  std::vector<column_values> found;
  const int32_t n = where == nullptr ? 0 : where->kind == NK_LAND ? where->count : 1;
  for (int32_t i = 0; i < n; ++i) {
    column_values c;
    c.column = constants_of(where->kind == NK_LAND ? sqwget(where, i) : where, t, c.values);
    if (c.column.number == 0 || values_of(found, c.column.number) != nullptr) continue;
    found.push_back(std::move(c));
  }
  const int32_t m = outer == nullptr ? 0 : outer->kind == NK_LAND ? outer->count : 1;
  for (int32_t i = 0; i < m; ++i) {
    column_values c;
    c.column = correlated_of(outer->kind == NK_LAND ? sqwget(outer, i) : outer, t, c);
    if (c.column.number == 0 || values_of(found, c.column.number) != nullptr) continue;
    found.push_back(std::move(c));
  }
  // The index that reads the fewest key values; of those, the one with most key columns.
  std::vector<std::string> best;
  std::vector<int32_t> best_lengths, best_kinds;
  const ds::index_entry* index = nullptr;
  for (auto* x = static_cast<const ds::index_entry*>(t->index_list); x != nullptr; x = x->next) {
    if (!usable(x)) continue;
    std::vector<std::string> keys;
    std::vector<int32_t> lengths, kinds;
    if (!key_values_of(x, found, keys, lengths, kinds)) continue;
    if (index == nullptr || keys.size() < best.size() || (keys.size() == best.size() && x->count > index->count)) {
      best.swap(keys);
      best_lengths.swap(lengths);
      best_kinds.swap(kinds);
      index = x;
    }
  }
  if (index == nullptr) {
    plan_range(gcb, scan, st, t, where, found);
    return;
  }
  int32_t length = 0;
  for (int32_t l : best_lengths) length += l;
  // A column whose every constant is too long for it gives no key: nothing is read.
  const int32_t count = static_cast<int32_t>(best.size());
  auto* lookup = static_cast<point_lookup*>(sqlmem(gcb, static_cast<int32_t>(sizeof(point_lookup)), 2));
  std::memset(lookup, 0, sizeof *lookup);
  char* values = static_cast<char*>(sqlmem(gcb, length * (count > 0 ? count : 1), 2));
  for (int32_t i = 0; i < count; ++i) std::memcpy(values + i * length, best[i].data(), static_cast<size_t>(length));
  lookup->values = values;
  lookup->count = count;
  lookup->length = length;
  attach_outer_parts(gcb, lookup, t, index, index->count, found);
  attach_keyed_access(gcb, st, t, index, length, best_lengths, best_kinds, lookup);
}

bool same_table(const ds_ref* a, const ds_ref* b) {
  return std::memcmp(a->libref, b->libref, 8) == 0 && a->name.name_length == b->name.name_length &&
         wzstcmn(a->name.name, a->name.name_length, b->name.name, b->name.name_length, 1) == 0;
}

// `target`: the table a DELETE or UPDATE changes; only its subqueries' scans of other
// tables are read by key there (`in_subquery`), so that the statement reads the table it
// changes as it always does.
void visit(SQLGCB* gcb, sql_node* n, const ds_ref* target, bool in_subquery) {
  if (n == nullptr || !holds_children(n)) return;
  const bool inner = in_subquery || n->kind == NK_SUBC;
  for (int32_t i = 0; i < n->count; ++i) visit(gcb, sqwget(n, i), target, inner);
  if (n->kind != NK_SRC) return;
  if (target != nullptr) {
    sql_node* leaf = kid(n, 1);
    const ds_ref* t = leaf != nullptr && leaf->kind == NK_TABL ? as_tabl(leaf)->ref : nullptr;
    if (!in_subquery || t == nullptr || same_table(t, target)) return;
  }
  plan_scan(gcb, n);
}

}  // namespace

void plan_point_lookups(SQLGCB* gcb) {
  sql_node* stmt = gcb != nullptr ? gcb->current_stmt : nullptr;
  if (stmt == nullptr) return;
  if (stmt->kind == NK_SSEL || stmt->kind == NK_SVAL) {
    visit(gcb, stmt, nullptr, false);
  } else if (stmt->kind == NK_SDEL || stmt->kind == NK_SUPD) {
    if (const ds_ref* target = target_of(stmt)) visit(gcb, stmt, target, false);
  }
}
