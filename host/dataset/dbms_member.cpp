// Tables of DBMS libraries as data sets. When no handle of the statement has such a table
// open, opening it describes its columns through the library's engine (a query of every
// column, prepared by the engine's methods), and its first read or insert fetches its
// rows into a member of the library's private store; the operators then read that member
// as any other. Every
// row the table services insert, update or delete there is first written to the
// database through the engine, its values bound to parameter markers, so nothing of the
// outside input is pasted into the text; names are spelled by the engine's name callback.
//
// A DBKEY join may first offer the table a list of key values (an information item): a
// reading handle that alone has the table then reads only the rows whose key is listed.
//
// A row to update or delete is found again in the database by its values: one row whose
// every column holds what was read (a missing value as NULL, or blanks for a character
// column; character values without their trailing blanks, byte by byte), chosen by the
// database's row identity (SQLite rowid, PostgreSQL ctid) or by LIMIT 1 (MariaDB). Rows
// whose columns all agree cannot be told apart, so changing any one of them is the change
// asked for. A database without such an identity takes inserts only.
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/abi/m281_passthru.h"
#include "host/dataset/refusal.h"
#include "host/dataset/table.h"
#include "host/datetime/calendar.h"
#include "host/kernel/kernel.h"
#include "host/library/dbms_library.h"
#include "host/sqlsvc/node_access.h"
#include "records/sql_node.h"

namespace qen::host::table {
namespace {

using passthru::statement;

std::string table_text(const lib::library& l, const std::string& member) { return l.libref + "." + member; }

// The engine's result, released on every way out.
struct prepared_result {
  dbms_module* module;
  void* result = nullptr;
  ~prepared_result() {
    if (result != nullptr) module->release(result);
  }
};

int32_t database_table(state& s, std::string* quoted) {
  if (!s.dbms_table.empty()) {
    *quoted = s.dbms_table;
    return 0;
  }
  lib::library& l = *s.lib;
  std::string name;
  int32_t code = lib::dbms_table_name(l, s.meta.name, &name);
  if (code == ds::kNoMember)
    return refuse(ds::kNoMember, "The table " + table_text(l, s.meta.name) + " is no longer in its database.");
  if (code < 0) return code;
  if (!lib::dbms_quote(l, NAMECB_TABLE, name, quoted))
    return refuse(ds::kBadName, "The table " + table_text(l, s.meta.name) + " has no name its database takes.");
  s.dbms_table = *quoted;
  return 0;
}

int32_t column_name(state& s, const store::variable& v, std::string* quoted) {
  if (lib::dbms_quote(*s.lib, NAMECB_COLUMN, v.name, quoted)) return 0;
  return refuse(ds::kBadName, "The column " + v.name + " of " + table_text(*s.lib, s.meta.name) +
                                  " has no name its database takes.");
}

bool missing_value(const store::variable& v, const uint8_t* rec) {
  return v.type == 1 ? store::is_missing_number(rec + v.offset) : store::is_blank(rec + v.offset, v.length);
}

// The value of a column of a record as a parameter (text without its padding blanks).
dbms_parameter parameter_of(const store::variable& v, const uint8_t* rec) {
  dbms_parameter p{};
  if (missing_value(v, rec)) return p;
  if (v.type == 2) {
    int32_t n = v.length;
    while (n > 0 && rec[v.offset + n - 1] == ' ') --n;
    p.kind = DBPARM_TEXT;
    p.text = reinterpret_cast<const char*>(rec + v.offset);
    p.length = n;
    return p;
  }
  std::memcpy(&p.number, rec + v.offset, sizeof p.number);
  const std::string f = store::upper(v.format);
  p.kind = f == "DATE" ? DBPARM_DATE : f == "TIME" ? DBPARM_TIME : f == "DATETIME" ? DBPARM_DATETIME : DBPARM_NUMBER;
  return p;
}

// A character column as the host holds its values: without trailing blanks (the database
// may keep 'a ' where the host read 'a'), compared by their bytes (a collation that ignores
// case would find 'BEE' for 'bee').
std::string character_key(const state& s, const std::string& name) {
  const dbms_capabilities* caps = s.lib->dbms->caps.capabilities;
  switch (caps != nullptr ? caps->character_keys : DBKEYS_NONE) {
    case DBKEYS_COLLATE_C: return "rtrim(" + name + ") collate \"C\"";
    case DBKEYS_COLLATE_BINARY: return "rtrim(" + name + ") collate binary";
    case DBKEYS_BINARY: return "binary rtrim(" + name + ")";
    default: return "rtrim(" + name + ")";
  }
}

// "a = ? and b is null and ...": one row holding the values of `old`.
int32_t match_text(state& s, const uint8_t* old, std::string* text, std::vector<dbms_parameter>* values) {
  for (const auto& v : s.meta.vars) {
    std::string name;
    if (int32_t code = column_name(s, v, &name); code < 0) return code;
    if (!text->empty()) *text += " and ";
    if (!missing_value(v, old)) {
      *text += (v.type == 2 ? character_key(s, name) : name) + " = ?";
      values->push_back(parameter_of(v, old));
    } else if (v.type == 2) {
      *text += "(" + name + " is null or rtrim(" + name + ") = '')";
    } else {
      *text += name + " is null";
    }
  }
  return 0;
}

// The statement text that changes one row found by `match`: "update T set ... " or
// "delete from T ", then how the database picks one matching row.
int32_t one_row(state& s, const std::string& table, const std::string& head, const std::string& match,
                std::string* text) {
  switch (s.lib->dbms->identity) {
    case lib::row_identity::rowid:
      *text = head + "where rowid = (select rowid from " + table + " where " + match + " limit 1)";
      return 0;
    case lib::row_identity::ctid:
      *text = head + "where ctid = (select ctid from " + table + " where " + match + " limit 1)";
      return 0;
    case lib::row_identity::limit_one:
      *text = head + "where " + match + " limit 1";
      return 0;
    default:
      return refuse(ds::kNotAvailable, "Rows of " + table_text(*s.lib, s.meta.name) +
                                           " cannot be updated or deleted: its database gives no way to find one row.");
  }
}

int32_t run(state& s, const std::string& text, const std::vector<dbms_parameter>& values, bool one) {
  lib::dbms_source& src = *s.lib->dbms;
  int64_t rows = -1;
  int32_t code = src.module->execute_with(&src.link, text.data(), static_cast<int32_t>(text.size()), values.data(),
                                          static_cast<int32_t>(values.size()), &rows);
  if (code < 0) return refuse(ds::kStoreFailed, "The database of library " + s.lib->libref + " refused the change of " +
                                                    table_text(*s.lib, s.meta.name) + ".");
  if (one && rows == 0)
    return refuse(ds::kNoRecord, "The row of " + table_text(*s.lib, s.meta.name) +
                                     " to be changed is no longer in its database as it was read.");
  return 0;
}

}  // namespace

namespace {

int32_t quoted_table(lib::library* l, const std::string& member, std::string* quoted) {
  std::string table;
  int32_t code = lib::dbms_table_name(*l, member, &table);
  if (code < 0) return code;
  if (!lib::dbms_quote(*l, NAMECB_TABLE, table, quoted))
    return refuse(ds::kBadName, "The table " + table_text(*l, member) + " has no name its database takes.");
  return 0;
}

// The engine's query of a table (`what` its select list); its columns as the member's
// variables (offsets in the record image, formats of temporal columns).
int32_t prepare_rows(lib::library* l, const std::string& member, const std::string& where,
                     const std::vector<dbms_parameter>& values, prepared_result* p, statement** out,
                     const char* what = "*") {
  std::string quoted;
  int32_t code = quoted_table(l, member, &quoted);
  if (code < 0) return code;
  std::string text = std::string("select ") + what + " from " + quoted;
  if (!where.empty()) text += " where " + where;
  dbms_description* d = nullptr;
  lib::dbms_source& src = *l->dbms;
  if (values.empty()) {
    code = p->module->prepare(&src.link, text.data(), static_cast<int32_t>(text.size()), &p->result, &d);
  } else {
    code = p->module->prepare_with(&src.link, text.data(), static_cast<int32_t>(text.size()), values.data(),
                                   static_cast<int32_t>(values.size()), &p->result, &d);
  }
  if (code < 0 || p->result == nullptr || d == nullptr)
    return refuse(ds::kStoreFailed, "The table " + table_text(*l, member) + " could not be read from its database.");
  *out = static_cast<statement*>(p->result);
  return 0;
}

std::vector<store::variable> variables_of(const statement& st) {
  std::vector<store::variable> vars;
  int32_t offset = 0;
  for (int32_t i = 0; i < st.column_count; ++i) {
    const passthru::column& c = st.columns[i];
    store::variable v;
    v.name.assign(c.name, static_cast<size_t>(c.name_length));
    v.type = c.type;
    v.length = c.length;
    v.offset = offset;
    if ((c.flag_byte & 0x10) != 0) v.flags |= store::kVarNoNulls;
    if (c.desc.format != nullptr) {
      v.format.assign(c.desc.format, static_cast<size_t>(c.desc.format_length));
      v.format_width = c.desc.format_width;
    }
    offset += c.length;
    vars.push_back(std::move(v));
  }
  return vars;
}

bool same_columns(const std::vector<store::variable>& a, const std::vector<store::variable>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].length != b[i].length) return false;
  return true;
}

int32_t parameter_kind(const store::variable& v) {
  if (v.type == 2) return DBPARM_TEXT;
  const std::string f = store::upper(v.format);
  return f == "DATE" ? DBPARM_DATE : f == "TIME" ? DBPARM_TIME : f == "DATETIME" ? DBPARM_DATETIME : DBPARM_NUMBER;
}

// "k in (?, ...)" for a key list, the missing key as NULL (or blanks) when it is wanted.
// Character keys compare without trailing blanks, as the host compares them padded.
int32_t key_condition(state& s, const dbms_key_list& k, std::string* text, std::vector<dbms_parameter>* values) {
  const store::variable& v = s.meta.vars[static_cast<size_t>(k.var - 1)];
  std::string name;
  if (int32_t code = column_name(s, v, &name); code < 0) return code;
  const bool character = v.type == 2;
  const std::string key = character ? "rtrim(" + name + ")" : name;
  const size_t count = character ? k.texts.size() : k.numbers.size();
  std::string list;
  for (size_t i = 0; i < count; ++i) {
    list += i == 0 ? "?" : ", ?";
    dbms_parameter p{};
    p.kind = parameter_kind(v);
    if (character) {
      p.text = k.texts[i].data();
      p.length = static_cast<int32_t>(k.texts[i].size());
    } else {
      p.number = k.numbers[i];
    }
    values->push_back(p);
  }
  std::vector<std::string> terms;
  if (count > 0) terms.push_back(key + " in (" + list + ")");
  if (k.missing) terms.push_back(name + " is null");
  if (k.missing && character) terms.push_back(key + " = ''");
  if (terms.empty()) {
    *text = "1 = 0";  // no key at all: no row can match
    return 0;
  }
  *text = terms.size() == 1 ? terms[0] : "(" + terms[0];
  for (size_t i = 1; i < terms.size(); ++i) *text += " or " + terms[i];
  if (terms.size() > 1) *text += ")";
  return 0;
}

}  // namespace

int32_t load_dbms_member(lib::library* l, MDB_txn* txn, const std::string& name) {
  // The columns come from a query that is run and gives no row: a driver may keep what
  // it made to describe a query that never ran (PostgreSQL's does).
  prepared_result p{l->dbms->module};
  statement* st = nullptr;
  int32_t code = prepare_rows(l, name, "1 = 0", {}, &p, &st);
  if (code < 0) return code;
  st->result_words[0] = st->result_words[1] = 0;
  if ((code = st->fetch(st, 1)) != passthru::kFetchEnd)
    return code < 0 ? code : refuse(ds::kStoreFailed, "The table " + table_text(*l, name) + " could not be read from its database.");
  // The rows read last time go; the member is made again from the database's columns,
  // its rows read when they are first needed.
  store::member_meta old;
  code = store::read_member(txn, l, "DATA    ", name, &old);
  if (code == 0) code = store::remove_member(txn, l, old);
  else if (code == ds::kNoMember) code = 0;
  if (code < 0) return code;
  store::member_meta m;
  if ((code = store::new_id(txn, l, &m.id)) < 0) return code;
  m.type = "DATA    ";
  m.name = name;
  m.created = m.modified = store::now_datetime();
  m.vars = variables_of(*st);
  for (const auto& v : m.vars) m.record_length = v.offset + v.length;
  // The row count is the database's, counted when first asked for (dbms_count).
  m.rows = store::kRowsUncounted;
  return store::write_member(txn, l, m);
}

int32_t dbms_count(open_table& t) {
  state& s = *t.st;
  if (!t.lib->dbms || !s.dbms_count_pending) return 0;
  s.dbms_count_pending = false;
  // Rows read already: the member holds them all and counted them as they came.
  if (!s.dbms_rows_pending) return 0;
  lib::library* l = t.lib;
  const std::string& name = s.meta.name;
  int32_t code = 0;
  prepared_result counted{l->dbms->module};
  statement* cs = nullptr;
  if ((code = prepare_rows(l, name, "", {}, &counted, &cs, "count(*)")) < 0) return code;
  // A driver may describe the count as text (SQLite's does).
  double rows = -1;
  std::vector<char> value(static_cast<size_t>(cs->columns[0].length) + 1, '\0');
  cs->columns[0].fetch_address = value.data();
  cs->result_words[0] = cs->result_words[1] = 0;
  if (cs->column_count == 1 && cs->fetch(cs, 1) == 0) {
    if (cs->columns[0].type == 1) std::memcpy(&rows, value.data(), sizeof rows);
    else rows = std::strtod(value.data(), nullptr);
  }
  if (!(rows >= 0))
    return refuse(ds::kStoreFailed, "The rows of " + table_text(*l, name) + " could not be counted in its database.");
  s.meta.rows = static_cast<uint64_t>(rows);
  s.dirty = true;  // the count is kept with the member
  return 0;
}

int32_t dbms_rows(open_table& t) {
  state& s = *t.st;
  if (!t.lib->dbms) return 0;
  if (s.dbms_rows_pending) {
    lib::library* l = t.lib;
    // A key list narrows the rows only for a reading handle that alone has the table.
    std::string where;
    std::vector<dbms_parameter> values;
    const bool keyed = t.dbms_keys && t.h.access == 0 && t.st.use_count() == 1;
    if (keyed) {
      if (int32_t code = key_condition(s, *t.dbms_keys, &where, &values); code < 0) return code;
    }
    prepared_result p{l->dbms->module};
    statement* st = nullptr;
    int32_t code = prepare_rows(l, s.meta.name, where, values, &p, &st);
    if (code < 0) return code;
    if (!same_columns(variables_of(*st), s.meta.vars))
      return refuse(ds::kStoreFailed, "The columns of " + table_text(*l, s.meta.name) +
                                          " changed in its database while the statement ran.");
    std::vector<uint8_t> record(static_cast<size_t>(s.meta.record_length) + 8, 0);
    for (int32_t i = 0; i < st->column_count; ++i)
      st->columns[i].fetch_address = reinterpret_cast<char*>(record.data()) + s.meta.vars[static_cast<size_t>(i)].offset;
    int64_t cut = 0, fetched = 0;
    s.pending = true;  // the rows read are the database's already
    s.meta.rows = 0;
    for (int32_t changed = 1;; changed = 0) {
      st->result_words[0] = st->result_words[1] = 0;
      code = st->fetch(st, changed);
      if (code == passthru::kFetchEnd) {
        code = 0;
        break;
      }
      if (code == passthru::kFetchTruncated) {
        ++cut;
      } else if (code < 0) {
        code = refuse(ds::kStoreFailed, "The table " + table_text(*l, s.meta.name) + " could not be read from its database.");
        break;
      }
      ++fetched;
      if ((code = insert_row(s, t.txn, record.data(), nullptr)) < 0) break;
    }
    s.pending = false;
    t.dbms_fetched += fetched;
    if (code < 0) return code;
    s.dbms_rows_pending = false;
    s.dbms_loaded_high = s.meta.next_rid - 1;
    s.dirty = true;
    if (cut > 0) s.chars_lost = true;
    if (cut > 0)
      log_write("NOTE: " + std::to_string(cut) + " row(s) of " + table_text(*l, s.meta.name) +
                " held text longer than its column: the text was cut.");
  }
  // Every handle of a table whose text was cut says so (the view engine asks).
  if (s.chars_lost) t.h.flags |= ds::kFlagCharLoss;
  // A handle opened before the rows were read may read them all.
  if (!t.dbms_high_set) {
    t.dbms_high_set = true;
    if (t.high < s.dbms_loaded_high) t.high = s.dbms_loaded_high;
  }
  return 0;
}

bool dbms_column_no_nulls(const void* handle, std::string_view name) {
  auto* h = static_cast<ds::handle*>(const_cast<void*>(handle));
  if (h == nullptr || std::memcmp(h->tag, "QENDSH  ", 8) != 0) return false;
  open_table* t = of(h);
  if (t == nullptr || t->lib == nullptr || !t->lib->dbms || t->view || !t->st) return false;
  for (const store::variable& v : t->st->meta.vars)
    if (v.name.size() == name.size() && strncasecmp(v.name.data(), name.data(), name.size()) == 0)
      return (v.flags & store::kVarNoNulls) != 0;
  return false;
}

int32_t dbms_take_keys(open_table& t, const void* in_node) {
  if (!t.lib->dbms) return ds::kNotAvailable;
  const auto* in = static_cast<const sql_node*>(in_node);
  if (in == nullptr || in->kind != NK_IN) return ds::kBadArgument;
  // Rows read already, or a handle that changes them: the key list is not needed (the
  // join tests every row itself).
  if (!t.st->dbms_rows_pending || t.h.access != 0) return 0;
  const sql_node* name = sqlsvc::child_at(in, 0);
  const sql_node* set = sqlsvc::child_at(in, 1);
  if (name == nullptr || name->kind != NK_NAME || set == nullptr || set->kind != NK_SET) return ds::kBadArgument;
  auto k = std::make_unique<dbms_key_list>();
  k->var = as_name(name)->number;
  if (k->var < 1 || k->var > static_cast<int32_t>(t.st->meta.vars.size())) return ds::kNoVariable;
  const bool character = t.st->meta.vars[static_cast<size_t>(k->var - 1)].type == 2;
  k->missing = (in->flags & 0x100000) != 0;
  for (int32_t i = 0; i < sqlsvc::nchildren(set); ++i) {
    const sql_node* lit = sqlsvc::child_at(set, i);
    if (lit == nullptr) return ds::kBadArgument;
    if (character && lit->kind == NK_LITC) {
      int32_t length = 0;
      const char* text = sqlsvc::lit_text(lit, &length);
      while (length > 0 && text[length - 1] == ' ') --length;
      if (length == 0) k->missing = true;
      else k->texts.emplace_back(text, static_cast<size_t>(length));
    } else if (lit->kind == NK_LITN && (!character || cal::is_missing(sqlsvc::lit_number(lit)))) {
      // a missing key comes as the missing number, whatever the column's type
      const double v = sqlsvc::lit_number(lit);
      // A database may hold the column as an integer and refuse a key with a fraction
      // (PostgreSQL cannot read "0.1" as a bigint): the join then tests every row itself.
      if (!cal::is_missing(v) && (v != std::floor(v) || std::fabs(v) > 9007199254740992.0)) return 0;
      if (cal::is_missing(v)) k->missing = true;
      else k->numbers.push_back(v);
    } else {
      return ds::kBadArgument;
    }
  }
  t.dbms_keys = std::move(k);
  return 0;
}

int32_t dbms_insert(state& s, const uint8_t* record) {
  std::string table, names, marks;
  if (int32_t code = database_table(s, &table); code < 0) return code;
  std::vector<dbms_parameter> values;
  for (const auto& v : s.meta.vars) {
    std::string name;
    if (int32_t code = column_name(s, v, &name); code < 0) return code;
    names += (names.empty() ? "" : ", ") + name;
    marks += marks.empty() ? "?" : ", ?";
    values.push_back(parameter_of(v, record));
  }
  return run(s, "insert into " + table + " (" + names + ") values (" + marks + ")", values, false);
}

int32_t dbms_update(state& s, const uint8_t* old, const uint8_t* record) {
  std::string table, sets, match, text;
  if (int32_t code = database_table(s, &table); code < 0) return code;
  std::vector<dbms_parameter> values;
  for (const auto& v : s.meta.vars) {
    if (std::memcmp(old + v.offset, record + v.offset, static_cast<size_t>(v.length)) == 0) continue;
    std::string name;
    if (int32_t code = column_name(s, v, &name); code < 0) return code;
    sets += (sets.empty() ? "" : ", ") + name + " = ?";
    values.push_back(parameter_of(v, record));
  }
  if (sets.empty()) return 0;  // nothing of the row changes
  if (int32_t code = match_text(s, old, &match, &values); code < 0) return code;
  if (int32_t code = one_row(s, table, "update " + table + " set " + sets + " ", match, &text); code < 0) return code;
  return run(s, text, values, true);
}

int32_t dbms_delete(state& s, const uint8_t* old) {
  std::string table, match, text;
  if (int32_t code = database_table(s, &table); code < 0) return code;
  std::vector<dbms_parameter> values;
  if (int32_t code = match_text(s, old, &match, &values); code < 0) return code;
  if (int32_t code = one_row(s, table, "delete from " + table + " ", match, &text); code < 0) return code;
  return run(s, text, values, true);
}

}  // namespace qen::host::table
