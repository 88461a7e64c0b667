// The table scan (SRC steps): reads the records of one table through the host's
// data-set services and delivers them as the step's rows. Every WHERE that applies to
// the table is combined and installed in the open data set, so the host filters records
// before they reach us; the input-row limit is applied here. A join may read the table
// by index instead (iopen once, then ipoint per key), and the scan then tests its WHERE.
// A scan with a point lookup reads that way by itself: for each of its key values in
// turn, the records with that key.
#include "operators/sqxsrc.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m039_members.h"
#include "operators/sqxop.h"
#include "records/ds_ref.h"
#include "records/esdcb.h"
#include "records/point_lookup.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

namespace ds = qen::ds;

scan_state* state_of(sql_node* node) { return static_cast<scan_state*>(qx_step(node)->op_state); }

ds_ref* table_of(sql_node* node) {
  sql_node* leaf = sqwget(node, 1);
  return leaf != nullptr ? as_tabl(leaf)->ref : nullptr;
}

bool masked_is(int32_t code, uint32_t value) {
  return (static_cast<uint32_t>(code) & ds::kMask) == value;
}

// A WHERE that is a numeric literal 0 or missing selects nothing.
bool constantly_false(const sql_node* where) {
  if (where == nullptr || where->kind != NK_LITN) return false;
  double v = leaf_number(where);
  return v == 0 || is_missing(v);
}

// Takes our installed WHERE out of the handle.
void drop_installed(scan_state* s) {
  if (!s->where_installed) return;
  ds::handle* h = s->where_handle;
  sqwfree(h->where_installed);
  h->where_installed = nullptr;
  h->flags &= ~ds::kFlagFilter;
  s->where_installed = 0;
  s->child2_installed = 0;
}

// Takes our WHERE out of the handle and gives the data set its own back.
void give_back_wheres(scan_state* s) {
  ds::handle* h = s->where_handle;
  if (h == nullptr || (h->flags & ds::kFlagScanWhere) == 0) return;
  drop_installed(s);
  h->where_tree = s->saved_where_tree;
  h->where_installed = s->saved_where_installed;
  if (h->where_installed != nullptr) h->flags |= ds::kFlagFilter;
  h->flags &= ~ds::kFlagScanWhere;
}

// Whether a tree holds a substitution parameter (a correlated reference).
bool has_subp(sql_node* tree) {
  sql_node* stack[256];
  int top = 0;
  stack[top++] = tree;
  while (top > 0) {
    sql_node* n = stack[--top];
    if (n == nullptr) continue;
    if (n->kind == NK_SUBP) return true;
    if (n->kind <= NK_LFHI) continue;
    for (int32_t i = 0; i < n->count; ++i) {
      if (top == 256) return true;  // too deep to tell: copy it to be safe
      stack[top++] = sqwget(n, i);
    }
  }
  return false;
}

// Makes node `n` the literal holding the current value of correlation column `column`
// (counted from 1) of the enclosing subquery step.
void set_outer_value(SQLGCB* gcb, QxSt* step, sql_node* n, int32_t column) {
  QxSt* outer = step->enclosing_subq;
  const char* row = outer != nullptr ? static_cast<const char*>(outer->rows[QX_ROW_CORRELATION]) : nullptr;
  if (outer == nullptr || row == nullptr || column < 1 || column > outer->correlation_count) return;
  const step_column& c = outer->correlation[column - 1];
  const char* value = row + c.offset;
  if (c.type == 2) {
    n->kind = NK_LITC;
    n->type = static_cast<int16_t>(c.length);
    if (c.length <= 48) {
      sqlstxt(gcb, n, value, c.length);
    } else {
      as_text(n)->text = const_cast<char*>(value);
      as_text(n)->length = static_cast<int16_t>(c.length);
    }
  } else {
    double v = 0;
    if (c.length >= 8) std::memcpy(&v, value, 8);
    else wzrftrc(value, c.length, &v);
    n->kind = NK_LITN;
    n->type = -8;
    as_litn(n)->value = v;
    as_litn(n)->datetime = 0;
  }
}

// A copy of the tree in which every substitution parameter has become a literal holding
// the current value of the correlation column it names.
sql_node* copysub(SQLGCB* gcb, QxSt* step, sql_node* tree) {
  sql_node* copy = sqlcpy(gcb, tree);
  std::vector<sql_node*> stack{copy};
  while (!stack.empty()) {
    sql_node* n = stack.back();
    stack.pop_back();
    if (n == nullptr) continue;
    if (n->kind == NK_SUBP) {
      set_outer_value(gcb, step, n, as_subp(n)->column);
      continue;
    }
    if (n->kind <= NK_LFHI) continue;
    for (int32_t i = 0; i < n->count; ++i) stack.push_back(sqwget(n, i));
  }
  return copy;
}

// Gives `copy`, made from `tree` by copysub for an earlier outer row, the current outer
// values in place, so that a correlated scan opened for each new outer row copies its
// conditions once. False (the copy untouched or partly refreshed) when the two trees do
// not have the same shape; the caller then makes a new copy.
bool refresh_copy(SQLGCB* gcb, QxSt* step, sql_node* tree, sql_node* copy) {
  std::vector<std::pair<sql_node*, sql_node*>> stack{{tree, copy}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    if (from == nullptr || to == nullptr) {
      if (from != to) return false;
      continue;
    }
    if (from->kind == NK_SUBP) {
      if (to->kind != NK_LITN && to->kind != NK_LITC) return false;
      set_outer_value(gcb, step, to, as_subp(from)->column);
      continue;
    }
    if (from->kind != to->kind) return false;
    if (from->kind <= NK_LFHI) continue;
    if (from->count != to->count) return false;
    for (int32_t i = 0; i < from->count; ++i) stack.push_back({sqwget(from, i), sqwget(to, i)});
  }
  return true;
}

// The copy of `tree` with the current outer values, kept in `*kept` from one outer row
// to the next.
sql_node* outer_copy(SQLGCB* gcb, QxSt* step, sql_node* tree, sql_node** kept) {
  if (*kept != nullptr && refresh_copy(gcb, step, tree, *kept)) return *kept;
  if (*kept != nullptr) sqlfret(gcb, kept);
  *kept = copysub(gcb, step, tree);
  return *kept;
}

qx_key_descriptor* key_descriptor(const QxSt* step) {
  return step->keyed_access != nullptr ? static_cast<qx_key_descriptor*>(step->keyed_access->descriptor)
                                       : nullptr;
}

// The scan's own point lookup (its method parameters), or null.
const point_lookup* lookup_of(const QxSt* step) {
  return step->keyed_access != nullptr ? static_cast<const point_lookup*>(step->method_params) : nullptr;
}

// Whether the scan reads by its point lookup and tests its own WHEREs (child 2 and, for a
// correlated subquery, child 3 with the outer row's values) on each record it reads.
bool scan_tests_its_wheres(sql_node* node) {
  const QxSt* step = qx_step(node);
  return lookup_of(step) != nullptr && key_descriptor(step) != nullptr &&
         (sqwget(node, 3) == nullptr || step->enclosing_subq != nullptr);
}

// Builds and installs the combined WHERE of the table: child 2, child 3, the data set's
// own WHERE= tree, a hash join's magic set and the view engine's pushed WHERE.
int32_t stick_wh(sql_node* node) {
  scan_state* s = state_of(node);
  QxSt* step = qx_step(node);
  SQLGCB* gcb = s->gcb;
  sql_node* parts[5] = {sqwget(node, 2), sqwget(node, 3), static_cast<sql_node*>(s->saved_where_tree),
                        step->keyed_access != nullptr ? step->keyed_access->magic_where : nullptr,
                        step->extra_where};
  s->attach_pending = 0;
  step->attach_extra_where = 0;
  for (sql_node* p : parts) {
    if (constantly_false(p)) {
      s->no_rows = s->constant_false = 1;
      return 0;
    }
  }
  // A point lookup tests the outer-row condition (and a correlated child 2) on every
  // record it reads by key (get_next): installing them as well would test each record
  // twice and build the host's program afresh for every outer row.
  if (scan_tests_its_wheres(node)) {
    parts[1] = nullptr;
    if (parts[0] != nullptr && has_subp(parts[0])) parts[0] = nullptr;
  }
  int present = 0;
  bool correlated = false;
  for (sql_node* p : parts) {
    present += p != nullptr;
    correlated = correlated || (p != nullptr && step->enclosing_subq != nullptr && has_subp(p));
  }
  ds::handle* h = s->where_handle;
  if (h == nullptr) return 0;
  // Reopened with the same uncorrelated WHEREs of its own: the program installed stands.
  // A magic set or a pushed view WHERE is made afresh by its owner and always installed.
  if (s->where_installed && !correlated && parts[3] == nullptr && parts[4] == nullptr &&
      h->where_installed == s->installed_tree && std::equal(parts, parts + 5, s->installed_parts))
    return 0;
  drop_installed(s);
  h->flags |= ds::kFlagScanWhere;
  // Our tree replaces the data set's own while the scan is open; close gives it back.
  if (h->where_tree == s->saved_where_tree) h->where_tree = nullptr;
  if (h->where_installed == s->saved_where_installed) {
    h->where_installed = nullptr;
    h->flags &= ~ds::kFlagFilter;
  }
  if (present == 0) return 0;
  // A correlated WHERE is installed with the outer row's current values.
  // The scan's own two are copied once and refreshed for each later outer row.
  sql_node* copies[5] = {};
  if (step->enclosing_subq != nullptr)
    for (int i = 0; i < 5; ++i) {
      if (parts[i] == nullptr || !has_subp(parts[i])) continue;
      parts[i] = i < 2 ? outer_copy(gcb, step, parts[i], &s->kept_where[i])
                       : (copies[i] = copysub(gcb, step, parts[i]));
    }
  sql_node* combined = nullptr;
  sql_node* land = nullptr;
  if (present == 1) {
    for (sql_node* p : parts)
      if (p != nullptr) combined = p;
  } else {
    // The host takes a private copy, so the conjunction only borrows the parts.
    land = sqlaloc(gcb, NK_LAND);
    int i = 0;
    for (sql_node* p : parts)
      if (p != nullptr) sqlset(gcb, land, i++, p);
    combined = land;
  }
  if ((gcb->opts.debug_bits & 0x100) != 0 && (gcb->opts.debug_bits & 0x800) != 0) xpmlog(654);
  int32_t rc = sqwnew(gcb, h, combined);
  if (land != nullptr) {
    // Detach the borrowed parts before the node goes back.
    for (int i = 0; i < land->count && i < kNodeSlots; ++i) land->child[i] = nullptr;
    land->count = 0;
    sqlfree(gcb, &land);
  }
  for (sql_node*& c : copies)
    if (c != nullptr) sqlfret(gcb, &c);
  if (rc < 0) {
    sqlxver(rc);
    return QX_ERROR;
  }
  s->where_installed = 1;
  s->installed_tree = h->where_installed;
  std::copy(parts, parts + 5, s->installed_parts);
  s->child2_installed = parts[0] != nullptr;
  return 0;
}

// Builds the host get vector over the produced columns.
int32_t build_read_vector(sql_node* node) {
  scan_state* s = state_of(node);
  QxSt* step = qx_step(node);
  int32_t rc = xvgeti(s->request.h, step->produced_count, &s->read_vector);
  if (rc < 0) return sqlxver(rc), QX_ERROR;
  for (int32_t i = 0; i < step->produced_count; ++i) {
    const step_column& c = step->produced[i];
    if (c.shares != nullptr) continue;
    sql_symbol* sym = c.symbol;
    if (sym == nullptr) {
      xpmlog(653);
      return QX_INTERNAL;
    }
    // A column carried up from a lower query is read as the column it modifies.
    if (sym->kind == SYMK_M) sym = stood_for(sym);
    if (sym == nullptr) {
      xpmlog(653);
      return QX_INTERNAL;
    }
    switch (sym->kind) {
      case SYMK_R:
        s->rid_column = c.offset;
        break;
      case SYMK_N:
        break;
      case SYMK_V:
        rc = xvgetd(s->read_vector, sym->number, c.offset, 0, c.length, c.type == 2 ? 2 : 1, 0, 0);
        if (rc < 0) return sqlxver(rc), QX_ERROR;
        break;
      default:
        xpmlog(653);
        return QX_INTERNAL;
    }
  }
  rc = xvgete(s->read_vector);
  if (rc < 0) return sqlxver(rc), QX_ERROR;
  return 0;
}

// The table claims an order that has not been checked: the scan checks it row by row.
// The keys come from the table's own description (negative numbers descending).
int32_t set_up_validation(sql_node* node) {
  scan_state* s = state_of(node);
  QxSt* step = qx_step(node);
  qen::ds::info_block info{};
  int32_t rc = xoinfo(s->request.h, 1, &info);
  if (rc < 0) return sqlxver(rc), QX_ERROR;
  int32_t n = info.sort_count > 0 ? info.sort_count : 0;
  if (n > 8) n = 8;
  SQLGCB* gcb = s->gcb;
  s->previous_row = static_cast<char*>(sqlmem(gcb, step->row_length > 0 ? step->row_length : 1, 2));
  s->key_offsets = static_cast<int32_t*>(sqlmem(gcb, 4 * (n > 0 ? n : 1), 2));
  s->key_directions = static_cast<int32_t*>(sqlmem(gcb, 4 * (n > 0 ? n : 1), 2));
  s->key_columns = static_cast<step_column**>(sqlmem(gcb, static_cast<int32_t>(sizeof(void*)) * (n > 0 ? n : 1), 2));
  s->key_count = n;
  for (int32_t k = 0; k < n; ++k) {
    int32_t var = info.sort_keys[k] < 0 ? -info.sort_keys[k] : info.sort_keys[k];
    s->key_directions[k] = info.sort_keys[k] < 0 ? 2 : 1;
    step_column* found = nullptr;
    for (int32_t i = 0; i < step->produced_count && found == nullptr; ++i) {
      sql_symbol* sym = step->produced[i].symbol;
      if (sym != nullptr && sym->kind == SYMK_M) sym = stood_for(sym);
      if (sym != nullptr && sym->kind == SYMK_V && sym->number == var) found = &step->produced[i];
    }
    if (found == nullptr) {
      xebug("SQL detected an internal inconsistency: a sort key of the table is not read.");
      return QX_ERROR;
    }
    s->key_offsets[k] = found->offset;
    s->key_columns[k] = found;
  }
  s->first_row = 1;
  return 0;
}

// Whether the row just read breaks the claimed order (or, with unique keys, repeats).
bool validation_fails(sql_node* node) {
  scan_state* s = state_of(node);
  QxSt* step = qx_step(node);
  const char* current = static_cast<const char*>(step->produced_row);
  size_t length = static_cast<size_t>(step->row_length > 0 ? step->row_length : 0);
  if (s->first_row) {
    s->first_row = 0;
    std::memcpy(s->previous_row, current, length);
    return false;
  }
  int32_t c = 0;
  for (int32_t k = 0; k < s->key_count; ++k) {
    const step_column* col = s->key_columns[k];
    c = sqxcseq(s->gcb, s->previous_row + s->key_offsets[k], current + s->key_offsets[k], col->length,
                col->length, col->type);
    if (c == 0) continue;
    bool in_order = s->key_directions[k] == 1 ? c < 0 : c > 0;
    if (!in_order) return true;
    break;
  }
  if (c == 0 && (step->order.flags & 0x1) != 0) return true;
  if (c != 0) std::memcpy(s->previous_row, current, length);
  return false;
}

// The table's name as the messages show it: LIBREF.MEMBER in capitals (the reference
// keeps the member name as the user typed it).
void put_table_name(const ds_ref* t) {
  int lib = 0;
  while (lib < 8 && t->libref[lib] != ' ' && t->libref[lib] != '\0') ++lib;
  char member[sizeof t->name.name + 1] = {};
  int n = t->name.name_length < 0 ? 0 : t->name.name_length;
  if (n > static_cast<int>(sizeof t->name.name)) n = static_cast<int>(sizeof t->name.name);
  for (int i = 0; i < n; ++i) {
    char c = t->name.name[i];
    member[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  xpsn("%.*s.%.*s", lib, t->libref, n, member);
}

void report_order(const ds_ref* t) {
  if (t->name.alias_length > 0) {
    xpm(657);
    put_table_name(t);
    xpm(658);
    xpsn("%.*s", static_cast<int>(t->name.alias_length), t->name.alias);
    xpmout(659);
  } else {
    xpm(660);
    put_table_name(t);
    xpmout(661);
  }
}

// Reopens the table with one more open-mode bit (and without 0x2000000) unless it is
// already there; a random-access bit also asks the host to keep positions.
int32_t fixmode(scan_state* s, uint32_t bit) {
  ds::handle* h = s->request.h;
  if (h == nullptr || (h->open_mode & bit) != 0) return 0;
  uint32_t mode = (h->open_mode | bit) & ~0x2000000u;
  int32_t rc = xoreopn(h, mode);
  if (rc >= 0) {
    h->open_mode = mode;
    if ((bit & ds::kOpenRandom) != 0) {
      int32_t value = 0x40000000;
      rc = xoinfo(h, 63, &value);
    }
  }
  if (rc < 0) {
    s->last_code = rc;
    sqlxver(rc);
    return QX_ERROR;
  }
  return 0;
}

int32_t sqxsrc_iopen(sql_node* node, int32_t status);
int32_t sqxsrc_ipoint(sql_node* node, int32_t status);
int32_t position_keyed(sql_node* node, int32_t status, const void* low, int32_t low_relation, const void* high,
                       int32_t high_relation);

// A key lookup that starts for a new outer row of its correlated subquery: the conditions
// on the outer row are made with its current values for the scan to test, and the key
// parts taken from the outer row are copied into every key value in the indexed column's
// stored form. 0, QX_EOF when no record can match (an outer text longer than the column
// and not blank past it), or an error.
int32_t load_outer_keys(sql_node* node) {
  QxSt* step = qx_step(node);
  scan_state* s = state_of(node);
  point_lookup* lookup = static_cast<point_lookup*>(step->method_params);
  if (sql_node* outer = sqwget(node, 3); outer != nullptr && step->enclosing_subq != nullptr)
    outer_copy(s->gcb, step, outer, &s->outer_where);
  else if (s->outer_where != nullptr)
    sqlfret(s->gcb, &s->outer_where);
  const QxSt* q = step->enclosing_subq;
  const char* row = q != nullptr ? static_cast<const char*>(q->rows[QX_ROW_CORRELATION]) : nullptr;
  for (int32_t i = 0; i < lookup->correlated_count; ++i) {
    const lookup_part& p = lookup->correlated[i];
    if (row == nullptr || p.column < 1 || p.column > q->correlation_count ||
        q->correlation[p.column - 1].type != p.type || p.length <= 0 || (p.type == 1 && p.length != 8)) {
      xebug("SQL detected an internal inconsistency: a key lookup names an outer value that is not there.");
      return QX_INTERNAL;
    }
    const step_column& c = q->correlation[p.column - 1];
    const char* value = row + c.offset;
    std::string key(static_cast<size_t>(p.length), ' ');
    if (p.type == 1) {
      double v = 0;
      if (c.length >= 8) std::memcpy(&v, value, 8);
      else wzrftrc(value, c.length, &v);
      if (v == 0) v = 0;  // both zeros are one key
      std::memcpy(key.data(), &v, sizeof v);
    } else {
      for (int32_t b = p.length; b < c.length; ++b)
        if (value[b] != ' ') return QX_EOF;
      std::memcpy(key.data(), value, static_cast<size_t>(c.length < p.length ? c.length : p.length));
    }
    for (int32_t k = 0; k < lookup->count; ++k)
      std::memcpy(lookup->values + static_cast<int64_t>(k) * lookup->length + p.at, key.data(), key.size());
    if (lookup->low_relation != 0 && lookup->high != nullptr) std::memcpy(lookup->high + p.at, key.data(), key.size());
  }
  return 0;
}

// Positions a point lookup on its next key value: 0, QX_EOF when every value was read, or
// an error.
int32_t next_lookup_key(sql_node* node) {
  QxSt* step = qx_step(node);
  scan_state* s = state_of(node);
  const point_lookup* lookup = lookup_of(step);
  qx_key_descriptor* kd = key_descriptor(step);
  s->lookup_active = 0;
  if (s->lookup_next == 0) {
    const int32_t r = load_outer_keys(node);
    if (r != 0) return r;
  }
  while (s->lookup_next < lookup->count) {
    if (lookup->low_relation != 0) {
      // A range or a leading part of the key: one positioning reads it all.
      ++s->lookup_next;
      const int32_t r = position_keyed(node, 0, lookup->values, lookup->low_relation, lookup->high,
                                       lookup->high_relation);
      if (r != 0) return r;
      if (s->no_rows) continue;
      s->lookup_active = 1;
      return 0;
    }
    std::memcpy(kd->key_values[0], lookup->values + static_cast<int64_t>(s->lookup_next) * lookup->length,
                static_cast<size_t>(lookup->length));
    ++s->lookup_next;
    const int32_t rc = xvkput(static_cast<ds::key_vector*>(kd->key_vector), nullptr, kd->key_buffer);
    if (rc < 0) return sqlxver(rc), QX_ERROR;
    const int32_t r = sqxsrc_ipoint(node, 0);
    if (r != 0) return r;
    if (s->no_rows) continue;
    s->lookup_active = 1;
    return 0;
  }
  return QX_EOF;
}

int32_t sqxsrc_init(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  sqx_state<scan_state>(node);
  sqxdst(step);
  return status;
}

int32_t sqxsrc_open(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  scan_state* s = sqx_state<scan_state>(node);
  s->gcb = step->gcb;
  s->table = table_of(node);
  s->rid_column = -1;
  if (s->table == nullptr) {
    xebug("SQL detected an internal inconsistency: a table scan has no table.");
    return QX_INTERNAL;
  }
  auto* h = static_cast<ds::handle*>(s->table->handle);
  // Opened again without a close in between (a view switched between reading and
  // updating): our WHERE goes out first, so that it is not taken for the data set's own.
  if (s->where_handle == h) give_back_wheres(s);
  s->request.h = s->opened = s->where_handle = h;
  s->request.kind = 1;
  s->request.flags = h != nullptr && (h->engine_flag & 0x40) != 0 ? 0x4 : 0;
  s->no_rows = s->constant_false = 0;
  s->input_rows = limit_counter{};
  step->end_of_data = 0;
  // Under a subquery with more than one input the scan is read again from the start:
  // the table must allow repositioning.
  const QxSt* subq = step->enclosing_subq;
  if (h != nullptr && (h->open_mode & 0x5000000u) == 0 && subq != nullptr && subq->plan_node != nullptr &&
      subq->plan_node->count > 1) {
    if (fixmode(s, 0x1000000) != 0) return QX_ERROR;
  }
  if (h != nullptr) {
    int32_t r = build_read_vector(node);
    if (r != 0) return r;
    if ((s->table->flags & (DSREF_ORDER_USED | DSREF_ORDER_ASSERTED)) ==
        (DSREF_ORDER_USED | DSREF_ORDER_ASSERTED)) {
      int32_t v = set_up_validation(node);
      if (v != 0) return v;
    }
    s->saved_where_tree = h->where_tree;
    s->saved_where_installed = h->where_installed;
  }
  if (sqwget(node, 2) != nullptr) s->attach_pending = 1;
  if (sqwget(node, 3) != nullptr) s->second_where = s->attach_pending = 1;
  if (h != nullptr && lookup_of(step) != nullptr) {
    s->lookup_next = s->lookup_active = 0;
    const int32_t r = sqxsrc_iopen(node, status);
    if (r != QX_EOF) return r;
  }
  return status;
}

// The input-row limit stopped the scan: say so once and end the data.
int32_t input_limit_reached(sql_node* node) {
  scan_state* s = state_of(node);
  QxSt* step = qx_step(node);
  if (step->end_of_data) return QX_EOF;
  s->gcb->status_flags |= SQ_NOTE;
  if ((s->gcb->opts.option_bits & OPT_NO_LOOP_NOTE) == 0) {
    const ds_ref* t = s->table;
    xpm(650, static_cast<long long>(s->input_rows.count));
    put_table_name(t);
    if (t->name.alias_length > 0) {
      xpm(662);
      xpsn("%.*s", static_cast<int>(t->name.alias_length), t->name.alias);
      xpm(663);
    }
    xpmout(664);
  }
  step->end_of_data = 1;
  return QX_EOF;
}

bool in_change_statement(SQLGCB* gcb) {
  const sql_node* stmt = gcb->current_stmt;
  return stmt != nullptr && (stmt->kind == NK_SINS || stmt->kind == NK_SUPD || stmt->kind == NK_SDEL);
}

int32_t sqxsrc_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  scan_state* s = state_of(node);
  SQLGCB* gcb = s->gcb;
  if (gcb->driver_mode == 2) {
    int32_t answer = 0;
    if (sqxsrc_view_before_read(node, status, &answer)) return answer;
  }
  if (sqx_row_limit(gcb, QX_INPUT_LIMIT, &s->input_rows) != 0) return input_limit_reached(node);
  if (s->attach_pending || step->attach_extra_where) {
    if (stick_wh(node) != 0) return QX_ERROR;
  }
  if (s->no_rows) {
    step->end_of_data = 1;
    return QX_EOF;
  }
  ds::handle* h = s->request.h;
  if (h == nullptr) {
    step->end_of_data = 1;
    return QX_EOF;
  }
  const point_lookup* lookup = lookup_of(step);
  if (lookup != nullptr && !s->lookup_active) {
    const int32_t r = next_lookup_key(node);
    if (r == QX_EOF) step->end_of_data = 1;
    if (r != 0) return r;
  }
  for (;;) {
    int64_t before = s->request.record_number;
    s->request.kind = 11;
    // The row is looked at only here, through the handle, before the next read: the host
    // may leave it where it is stored.
    s->request.flags |= 0x40 | ds::kReadInPlace;
    int32_t rc = h->read(&s->request);
    if (rc != 0 || (h->flags & ds::kFlagFilter) != 0) rc = xofprc(&s->request, rc, 1);
    if (rc != 0) {
      if (masked_is(rc, ds::kEnd)) {
        // A point lookup goes on with its next key value.
        const int32_t r = lookup != nullptr ? next_lookup_key(node) : QX_EOF;
        if (r == 0) continue;
        if (r == QX_EOF) step->end_of_data = 1;
        return r;
      }
      if (masked_is(rc, 0x8001F831u) && gcb->driver_mode == 2) {
        // The record a view opened for update points at is gone: no row, and the
        // engine says why.
        s->last_code = rc;
        if (ESDCB* es = esdcb_of_gcb(gcb)) es->engine_code = kEsDeleted;
        return QX_ERROR;
      }
      if (masked_is(rc, 0x1C801) || masked_is(rc, 0x8001F831u)) {
        s->last_code = rc;
        return status;
      }
      if (rc < 0) {
        if (gcb->driver_mode != 0) {
          s->last_code = rc;
          return QX_ERROR;
        }
        sqlxver(rc);
        // Under undo policy NONE a change statement may go on past a bad record, but the
        // failure is never silent: the statement ends with an error status.
        if (gcb->opts.undo_policy == 1 && in_change_statement(gcb) && s->request.record_number > before) {
          gcb->status_flags |= SQ_ERROR;
          continue;
        }
        return QX_ERROR;
      }
    }
    // Keyed reads bypass the installed WHERE: the scan tests it itself.
    qx_key_descriptor* kd = key_descriptor(step);
    if (kd != nullptr) {
      bool holds = true;
      // Child 2 installed in the table was tested by the read already.
      for (sql_node* where : {s->child2_installed ? nullptr : sqwget(node, 2), s->outer_where}) {
        if (where == nullptr || !holds) continue;
        sql_node work{};
        const int32_t r = sqweval(where, h, &work);
        if (r < 0) return sqlxver(r), QX_ERROR;
        holds = r != 0;
      }
      if (!holds) continue;
    }
    break;
  }
  if (gcb->driver_mode == 2) sqxsrc_view_after_read(node);
  if (step->produced_row == nullptr) return status;  // a step producing no row storage
  std::memset(step->produced_row, 0, static_cast<size_t>(step->row_length));
  qx_key_descriptor* kd = key_descriptor(step);
  auto* vector = kd != nullptr && kd->read_vector != nullptr ? static_cast<ds::vector*>(kd->read_vector)
                                                             : s->read_vector;
  if (vector != nullptr) {
    int32_t rc = vector->move != nullptr ? vector->move(vector, step->produced_row)
                                         : xyvget(vector, step->produced_row);
    if (rc < 0) return sqlxver(rc), QX_ERROR;
  }
  if (s->previous_row != nullptr && validation_fails(node)) {
    report_order(s->table);
    return QX_ERROR;
  }
  if (s->rid_column >= 0 && h->rid != nullptr)
    std::memcpy(static_cast<char*>(step->produced_row) + s->rid_column, h->rid,
                static_cast<size_t>(h->rid_length));
  return status;
}

int32_t sqxsrc_reopen(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  scan_state* s = state_of(node);
  s->no_rows = s->constant_false;
  step->end_of_data = s->constant_false;
  if (s->second_where) {
    s->no_rows = step->end_of_data = 0;
    s->attach_pending = 1;
  }
  s->first_row = 1;
  ds::handle* h = s->request.h;
  if (h == nullptr) return status;
  int32_t rc;
  if ((h->open_mode & ds::kOpenRandom) != 0) {
    s->request.kind = 1;
    rc = xopnt(&s->request);
  } else {
    rc = xoreopn(h, h->open_mode);
    s->attach_pending = 1;
  }
  s->request.record_number = 0;
  if (rc < 0) {
    s->last_code = rc;
    return sqlxver(rc), QX_ERROR;
  }
  // A point lookup reads its key values from the first again.
  if (lookup_of(step) != nullptr) s->lookup_next = s->lookup_active = 0;
  return status;
}

int32_t sqxsrc_close(sql_node* node, int32_t status) {
  scan_state* s = state_of(node);
  if (s == nullptr) return status;
  give_back_wheres(s);
  if (s->outer_where != nullptr) sqlfret(s->gcb, &s->outer_where);
  for (sql_node*& kept : s->kept_where)
    if (kept != nullptr) sqlfret(s->gcb, &kept);
  if (s->opened != nullptr && (s->table->open_flags & 0x10000008u) == 0) {
    sqlxcnt(s->gcb, s->opened);
    int32_t rc = xoclose(s->opened, 0);
    s->opened = s->where_handle = s->request.h = nullptr;
    s->table->handle = nullptr;
    if (rc < 0) {
      s->last_code = rc;
      return sqlxver(rc), QX_ERROR;
    }
  }
  return status;
}

int32_t sqxsrc_term(sql_node* node, int32_t status) {
  qx_step(node)->keyed_access = nullptr;
  return status;
}

int32_t sqxsrc_attach_magic_set_where(sql_node* node, int32_t status) {
  return stick_wh(node) != 0 ? QX_ERROR : status;
}

// Opens keyed access by the descriptor's index: the key vector over the key values, the
// fill list, the index made current and the read vector over the produced columns.
int32_t sqxsrc_iopen(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  scan_state* s = state_of(node);
  qx_key_descriptor* kd = key_descriptor(step);
  ds::handle* h = s->request.h;
  if (kd == nullptr || h == nullptr || kd->key_count < 0) {
    xebug("SQL detected an internal inconsistency: keyed access without a descriptor.");
    return QX_INTERNAL;
  }
  SQLGCB* gcb = s->gcb;
  if (fixmode(s, (h->engine_flag & 0x40) != 0 ? 0x1000000u : 0x4000000u) != 0) return QX_ERROR;
  if (s->index == nullptr)
    s->index = static_cast<ds::index_entry*>(sqlmem(gcb, static_cast<int32_t>(sizeof(ds::index_entry)), 2));
  s->index->number = kd->index;
  auto* key_vector = static_cast<ds::key_vector*>(kd->key_vector);
  int32_t rc = xvkdefi(h, s->index, &key_vector);
  kd->key_vector = key_vector;
  int32_t used = 0;
  for (int32_t k = 0; rc >= 0 && k < kd->key_count; ++k) {
    char* value = static_cast<char*>(kd->key_values[k]);
    int32_t length = kd->key_lengths[k];
    rc = xvkdefd(key_vector, k + 1, 0, value, length);
    if (rc < 0) break;
    qx_key_fill entry{};
    if (kd->key_kinds[k] == 2) {
      int32_t outer = length;
      if (kd->outer_columns != nullptr && kd->key_columns != nullptr && kd->key_columns[k] >= 0 &&
          kd->key_columns[k] < kd->outer_columns->produced_count)
        outer = kd->outer_columns->produced[kd->key_columns[k]].length;
      if (length > outer) entry = {value + outer, length - outer};
    } else if (kd->pad_flag != 0) {
      entry = {value, -length};
    }
    if (entry.length == 0) continue;
    if (kd->fill_list == nullptr)
      kd->fill_list = static_cast<qx_key_fill*>(
          sqlmem(gcb, static_cast<int32_t>(sizeof(qx_key_fill)) * (kd->key_count + 1), 2));
    kd->fill_list[used++] = entry;
  }
  if (rc >= 0) rc = xvkdefe(key_vector);
  if (rc >= 0) rc = xikset(h, s->index);
  if (rc < 0) {
    s->last_code = rc;
    return sqlxver(rc), QX_ERROR;
  }
  // The read vector of keyed access: a record id cannot be read by key.
  auto* vector = static_cast<ds::vector*>(kd->read_vector);
  if (vector == nullptr) {
    rc = xvgeti(h, step->produced_count, &vector);
    if (rc < 0) return sqlxver(rc), QX_INTERNAL;
    for (int32_t i = 0; i < step->produced_count; ++i) {
      const step_column& c = step->produced[i];
      if (c.shares != nullptr) continue;
      sql_symbol* sym = c.symbol;
      if (sym != nullptr && sym->kind == SYMK_M && sym->word3 != nullptr)
        sym = as_sym(static_cast<sql_node*>(sym->word3))->symbol;
      if (sym != nullptr && sym->kind == SYMK_N) continue;
      if (sym == nullptr || sym->kind != SYMK_V) {
        xpmlog(653);
        return QX_INTERNAL;
      }
      rc = xvgetd(vector, sym->number, c.offset, 0, c.length, c.type == 2 ? 2 : 1, 0, 0);
      if (rc < 0) return sqlxver(rc), QX_INTERNAL;
    }
    rc = xvgete(vector);
    if (rc < 0) return sqlxver(rc), QX_INTERNAL;
    kd->read_vector = vector;
  }
  s->attach_pending = 0;
  if (constantly_false(sqwget(node, 2))) {
    s->constant_false = s->no_rows = 1;
    return QX_EOF;
  }
  return status;
}

// Positions on the records whose key equals the descriptor's key buffer.
int32_t sqxsrc_ipoint(sql_node* node, int32_t status) {
  qx_key_descriptor* kd = key_descriptor(qx_step(node));
  return position_keyed(node, status, kd != nullptr ? kd->key_buffer : nullptr, 'E',
                        kd != nullptr ? kd->key_buffer : nullptr, 'E');
}

// Positions on the records whose key lies between the bounds (relations of xikpnt).
int32_t position_keyed(sql_node* node, int32_t status, const void* low, int32_t low_relation, const void* high,
                       int32_t high_relation) {
  QxSt* step = qx_step(node);
  scan_state* s = state_of(node);
  if (s->constant_false) return QX_EOF;
  qx_key_descriptor* kd = key_descriptor(step);
  if (kd == nullptr || s->index == nullptr || s->request.h == nullptr) {
    xebug("SQL detected an internal inconsistency: a keyed probe before keyed access was opened.");
    return QX_INTERNAL;
  }
  // Blank the key past each short outer column; a missing numeric key matches nothing.
  if (kd->fill_list != nullptr) {
    for (qx_key_fill* f = kd->fill_list; f->length != 0; ++f) {
      if (f->length > 0) {
        std::memset(f->address, ' ', static_cast<size_t>(f->length));
      } else {
        double v = 0;
        std::memcpy(&v, f->address, sizeof v);
        if (is_missing(v)) {
          s->no_rows = 1;
          return status;
        }
      }
    }
  }
  s->no_rows = 0;
  step->end_of_data = 0;
  int32_t rc = xikpnt(s->request.h, s->index, low, low_relation, high, high_relation);
  if (rc < 0) {
    s->last_code = rc;
    return sqlxver(rc), QX_ERROR;
  }
  s->request.record_number = 0;
  return status;
}

}  // namespace

int32_t sqxsrc_attach_wheres(sql_node* node) { return stick_wh(node); }

void sqxsrc(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxsrc_init;
  m.open = &sqxsrc_open;
  m.reopen = &sqxsrc_reopen;
  m.get_next = &sqxsrc_get_next;
  m.close = &sqxsrc_close;
  m.term = &sqxsrc_term;
  m.attach_magic_set_where = &sqxsrc_attach_magic_set_where;
  m.iopen = &sqxsrc_iopen;
  m.ipoint = &sqxsrc_ipoint;
  sqxsrc_update_side(m);
}
