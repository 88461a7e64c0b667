// Tables of DBMS libraries as data sets. When no handle of the statement has such a table
// open, opening it reads its rows from the database through the library's engine (a
// query of every column, prepared and fetched by the engine's methods) into a member of
// the library's private store; the operators then read that member as any other. Every
// row the table services insert, update or delete there is first written to the
// database through the engine, its values bound to parameter markers, so nothing of the
// outside input is pasted into the text; names are spelled by the engine's name callback.
//
// A row to update or delete is found again in the database by its values: one row whose
// every column holds what was read (a missing value as NULL), chosen by the database's row
// identity (SQLite rowid, PostgreSQL ctid) or by LIMIT 1 (MariaDB). Rows whose columns
// all agree cannot be told apart, so changing any one of them is the change asked for. A
// database without such an identity takes inserts only.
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

// "a = ? and b is null and ...": one row holding the values of `old`.
int32_t match_text(state& s, const uint8_t* old, std::string* text, std::vector<dbms_parameter>* values) {
  for (const auto& v : s.meta.vars) {
    std::string name;
    if (int32_t code = column_name(s, v, &name); code < 0) return code;
    if (!text->empty()) *text += " and ";
    if (!missing_value(v, old)) {
      *text += name + " = ?";
      values->push_back(parameter_of(v, old));
    } else if (v.type == 2) {
      *text += "(" + name + " is null or " + name + " = '')";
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

int32_t load_dbms_member(lib::library* l, MDB_txn* txn, const std::string& name) {
  std::string table, quoted;
  int32_t code = lib::dbms_table_name(*l, name, &table);
  if (code < 0) return code;
  if (!lib::dbms_quote(*l, NAMECB_TABLE, table, &quoted))
    return refuse(ds::kBadName, "The table " + table_text(*l, name) + " has no name its database takes.");
  const std::string text = "select * from " + quoted;
  prepared_result p{l->dbms->module};
  dbms_description* d = nullptr;
  code = p.module->prepare(&l->dbms->link, text.data(), static_cast<int32_t>(text.size()), &p.result, &d);
  if (code < 0 || p.result == nullptr || d == nullptr)
    return refuse(ds::kStoreFailed, "The table " + table_text(*l, name) + " could not be read from its database.");
  auto* st = static_cast<statement*>(p.result);

  // The rows read last time go; the member is made again from the database's columns.
  store::member_meta old;
  code = store::read_member(txn, l, "DATA    ", name, &old);
  if (code == 0) code = store::remove_member(txn, l, old);
  else if (code == ds::kNoMember) code = 0;
  if (code < 0) return code;
  state s;
  s.lib = l;
  s.pending = true;
  s.aborts_seen = l->aborts;
  auto& m = s.meta;
  if ((code = store::new_id(txn, l, &m.id)) < 0) return code;
  m.type = "DATA    ";
  m.name = name;
  m.created = m.modified = store::now_datetime();
  int32_t offset = 0;
  for (int32_t i = 0; i < st->column_count; ++i) {
    const passthru::column& c = st->columns[i];
    store::variable v;
    v.name.assign(c.name, static_cast<size_t>(c.name_length));
    v.type = c.type;
    v.length = c.length;
    v.offset = offset;
    if (c.desc.format != nullptr) {
      v.format.assign(c.desc.format, static_cast<size_t>(c.desc.format_length));
      v.format_width = c.desc.format_width;
    }
    offset += c.length;
    m.vars.push_back(std::move(v));
  }
  m.record_length = offset;
  std::vector<uint8_t> record(static_cast<size_t>(offset) + 8, 0);
  for (int32_t i = 0; i < st->column_count; ++i)
    st->columns[i].fetch_address = reinterpret_cast<char*>(record.data()) + m.vars[static_cast<size_t>(i)].offset;
  int64_t cut = 0;
  for (int32_t changed = 1;; changed = 0) {
    st->result_words[0] = st->result_words[1] = 0;
    code = st->fetch(st, changed);
    if (code == passthru::kFetchEnd) break;
    if (code == passthru::kFetchTruncated) ++cut;
    else if (code < 0)
      return refuse(ds::kStoreFailed, "The table " + table_text(*l, name) + " could not be read from its database.");
    if ((code = insert_row(s, txn, record.data(), nullptr)) < 0) return code;
  }
  s.pending = false;
  if ((code = store::write_member(txn, l, m)) < 0) return code;
  if (cut > 0)
    log_write("NOTE: " + std::to_string(cut) + " row(s) of " + table_text(*l, name) +
              " held text longer than its column: the text was cut.");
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
