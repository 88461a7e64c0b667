// The CONNECTION TO row source: its check (sqprsem), its resolution (sqprslv: the query is
// prepared in the database and described, and the source's text leaf becomes an EXTL
// leaf carrying the statement record), the fetch method the EXTR operator calls, the
// release of the statement at the end of the SQL statement (sqpclos), and the test
// whether a text is a query (sqpissl).
//
// Numbers of every SQL numeric type arrive as doubles, a NULL as the standard missing
// value; every other type arrives as blank-padded text of the column's declared size
// (at most 32767 bytes), a NULL as blanks.
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/abi/m281_passthru.h"
#include "host/dbms/odbc_link.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/nodes.h"
#include "host/sqlsvc/tagset.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"

namespace qen::host::dbms {
namespace {

using passthru::column;
using passthru::statement;

constexpr int32_t kMaxCharacter = 32767;

// Resolution answers 0 for a source that cannot be read.
int32_t fail(const std::string& text, int32_t native = -1, const std::string& message = "") {
  refuse(text, native, message);
  return 0;
}

void* stmt_alloc(SQLGCB* gcb, size_t size) {
  void* p = gcb->stmt_pool != nullptr ? pool_alloc(gcb->stmt_pool, size) : nullptr;
  if (p == nullptr) abort_with(1016, 0x80000803u);
  return p;
}

char* stmt_text(SQLGCB* gcb, const std::string& s) {
  char* p = static_cast<char*>(stmt_alloc(gcb, s.size() + 1));
  std::memcpy(p, s.data(), s.size());
  return p;
}

bool numeric_type(SQLSMALLINT t) {
  switch (t) {
    case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: case SQL_TINYINT: case SQL_BIT:
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_DECIMAL: case SQL_NUMERIC:
      return true;
    default:
      return false;
  }
}

std::string node_name(const sql_node* n) {
  if (n == nullptr || !is_leaf(n)) return {};
  return std::string(as_name(n)->name, static_cast<size_t>(std::max<int16_t>(as_name(n)->length, 0)));
}

void set_column_name(column* c, const char* text, size_t length) {
  length = std::min<size_t>(length, 32);
  std::memcpy(c->name, text, length);
  c->name[length] = 0;
  c->name_length = static_cast<int16_t>(length);
}

connection* connection_of(statement* s) {
  return find_connection(std::string(s->connection_name, static_cast<size_t>(s->connection_name_length)));
}

// One row into the columns' fetch addresses; the query runs on the first call.
int32_t fetch(statement* s, int32_t) {
  SQLHSTMT st = static_cast<SQLHSTMT>(s->identifier);
  connection* c = connection_of(s);
  if (st == SQL_NULL_HSTMT || c == nullptr) {
    return refuse("The connection of the pass-through query is no longer open.");
  }
  int32_t native = 0;
  if (s->tag[7] == '!') {  // prepared, not yet run
    SQLRETURN r = SQLExecute(st);
    if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
      std::string m = diagnostic(SQL_HANDLE_STMT, st, c, &native);
      return refuse("The database of connection " + c->name + " refused the query: " + m, native, m);
    }
    s->tag[7] = '+';  // running
  }
  SQLRETURN r = SQLFetch(st);
  if (r == SQL_NO_DATA) return passthru::kFetchEnd;
  if (!SQL_SUCCEEDED(r)) {
    std::string m = diagnostic(SQL_HANDLE_STMT, st, c, &native);
    return refuse("The database of connection " + c->name + " gave no row: " + m, native, m);
  }
  bool truncated = false;
  const double missing = global()->std_missing;
  for (int32_t i = 0; i < s->column_count; ++i) {
    column& col = s->columns[i];
    if (col.fetch_address == nullptr) continue;
    SQLLEN indicator = 0;
    if (col.type == 1) {
      double v = 0;
      r = SQLGetData(st, static_cast<SQLUSMALLINT>(i + 1), SQL_C_DOUBLE, &v, sizeof v, &indicator);
      if (SQL_SUCCEEDED(r) && indicator == SQL_NULL_DATA) v = missing;
      if (SQL_SUCCEEDED(r)) std::memcpy(col.fetch_address, &v, sizeof v);
    } else {
      // The driver ends the text with a NUL, so it gets one byte more than the column.
      std::string buffer(static_cast<size_t>(col.length) + 1, '\0');
      r = SQLGetData(st, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR, buffer.data(),
                     static_cast<SQLLEN>(buffer.size()), &indicator);
      if (SQL_SUCCEEDED(r)) {
        size_t n = indicator == SQL_NULL_DATA ? 0 : std::strlen(buffer.c_str());
        n = std::min<size_t>(n, static_cast<size_t>(col.length));
        std::memcpy(col.fetch_address, buffer.data(), n);
        std::memset(col.fetch_address + n, ' ', static_cast<size_t>(col.length) - n);
        if (r == SQL_SUCCESS_WITH_INFO && indicator != SQL_NULL_DATA &&
            (indicator == SQL_NO_TOTAL || indicator > col.length)) {
          col.truncated = 1;
          truncated = true;
          // The rest of the value is read and dropped.
          char rest[256];
          while (SQLGetData(st, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR, rest, sizeof rest, &indicator) ==
                 SQL_SUCCESS_WITH_INFO) {
          }
        }
      }
    }
    if (!SQL_SUCCEEDED(r)) {
      std::string m = diagnostic(SQL_HANDLE_STMT, st, c, &native);
      return refuse("The database of connection " + c->name + " gave no value for column " +
                        std::string(col.name, static_cast<size_t>(col.name_length)) + ": " + m,
                    native, m);
    }
  }
  ++s->rows_fetched;
  return truncated ? passthru::kFetchTruncated : 0;
}

// Keeps the statement in the control block's open files, so that the end of the SQL
// statement releases it.
void keep_open(SQLGCB* gcb, statement* s) {
  for (open_file_entry* e = gcb->open_files; e != nullptr; e = e->next) {
    if (e->kind == OFE_FREE) {
      e->kind = OFE_PASSTHRU;
      e->handle = s;
      return;
    }
  }
  auto* e = static_cast<open_file_entry*>(stmt_alloc(gcb, sizeof(open_file_entry)));
  e->kind = OFE_PASSTHRU;
  e->handle = s;
  e->next = gcb->open_files;
  gcb->open_files = e;
}

// Prepares and describes a query; null after a message.
statement* prepare(SQLGCB* gcb, connection* c, const std::string& text) {
  SQLHSTMT st = SQL_NULL_HSTMT;
  int32_t native = 0;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(c->handle), &st))) {
    std::string m = diagnostic(SQL_HANDLE_DBC, c->handle, c, &native);
    fail("The database of connection " + c->name + " gave no statement: " + m, native, m);
    return nullptr;
  }
  std::string copy = text;
  SQLRETURN r = SQLPrepare(st, reinterpret_cast<SQLCHAR*>(copy.data()), static_cast<SQLINTEGER>(copy.size()));
  SQLSMALLINT count = 0;
  if (SQL_SUCCEEDED(r)) r = SQLNumResultCols(st, &count);
  if (!SQL_SUCCEEDED(r)) {
    std::string m = diagnostic(SQL_HANDLE_STMT, st, c, &native);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    fail("The database of connection " + c->name + " refused the query: " + m, native, m);
    return nullptr;
  }
  if (count <= 0) {
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    fail("The query for connection " + c->name + " returns no columns.");
    return nullptr;
  }
  auto* s = static_cast<statement*>(stmt_alloc(gcb, sizeof(statement)));
  std::memcpy(s->tag, "SQPSTMT!", 8);
  s->fetch = &fetch;
  s->identifier = st;
  s->connection_name_length = static_cast<int16_t>(std::min<size_t>(c->name.size(), 32));
  std::memcpy(s->connection_name, c->name.data(), static_cast<size_t>(s->connection_name_length));
  s->column_count = count;
  s->columns = static_cast<column*>(stmt_alloc(gcb, sizeof(column) * static_cast<size_t>(count)));
  keep_open(gcb, s);
  for (SQLSMALLINT i = 0; i < count; ++i) {
    SQLCHAR name[256] = {};
    SQLSMALLINT name_length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    r = SQLDescribeCol(st, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &name_length, &type, &size, &digits,
                       &nullable);
    if (!SQL_SUCCEEDED(r)) {
      std::string m = diagnostic(SQL_HANDLE_STMT, st, c, &native);
      fail("The database of connection " + c->name + " did not describe column " + std::to_string(i + 1) + ": " + m,
           native, m);
      return nullptr;
    }
    column& col = s->columns[i];
    std::string n(reinterpret_cast<char*>(name), static_cast<size_t>(std::max<SQLSMALLINT>(0, std::min<SQLSMALLINT>(name_length, 255))));
    if (n.empty()) n = "COL" + std::to_string(i + 1);
    set_column_name(&col, n.data(), n.size());
    col.produced_offset = passthru::kProducedUnbound;
    if (numeric_type(type)) {
      col.type = 1;
      col.length = 8;
    } else {
      col.type = 2;
      col.length = size == 0 || size > kMaxCharacter ? kMaxCharacter : static_cast<int32_t>(size);
    }
  }
  return s;
}

// The column descriptions the resolution pass reads, after the names of the source's
// column list (child 4) when it has one.
bool describe(SQLGCB* gcb, statement* s, const sql_node* names) {
  if (names != nullptr) {
    const int32_t n = names->count;
    if (n != s->column_count) {
      fail("The column list of the query for connection " +
           std::string(s->connection_name, static_cast<size_t>(s->connection_name_length)) + " names " +
           std::to_string(n) + " columns; the query returns " + std::to_string(s->column_count) + ".");
      return false;
    }
    for (int32_t i = 0; i < n; ++i) {
      std::string name = node_name(nodes::get(names, i));
      set_column_name(&s->columns[i], name.data(), name.size());
    }
    s->renamed = 1;
  }
  for (int32_t i = 0; i < s->column_count; ++i) {
    column& col = s->columns[i];
    ds::var_desc& d = col.desc;
    std::memcpy(d.tag, "NAME", 4);
    d.number = i + 1;
    d.position = i + 1;
    d.type = col.type;
    d.length = col.length;
    d.char_length = col.type == 2 ? col.length : 0;
    d.name = col.name;
    d.name_length = col.name_length;
  }
  return true;
}

// Takes the connection's name leaf out of slot 0: it names no column, and no later pass
// may read it as one (or report it unresolved).
void forget_connection_name(SQLGCB* gcb, sql_node* extr) {
  if (sql_node* named = node_child(extr, 0)) {
    nodes::set(gcb, extr, 0, nullptr);
    nodes::free_node(gcb, &named);
  }
}

int32_t h_sqprsem(SQLGCB* gcb, sql_node* extr) {
  const std::string name = node_name(node_child(extr, 0));
  if (find_connection(name) == nullptr) {
    forget_connection_name(gcb, extr);
    return fail("No connection named " + upper(name) + " is open.");
  }
  const sql_node* text = node_child(extr, 1);
  if (text != nullptr && text->kind == NK_LITC && leaf_text_length(text) <= 0)
    return fail("The query for connection " + upper(name) + " is empty.");
  return 1;
}

int32_t h_sqprslv(SQLGCB* gcb, sql_node* extr) {
  sql_node* source = node_child(extr, 1);
  if (source != nullptr && source->kind == NK_EXTL && source->extra != nullptr) return 1;  // resolved before
  if (source == nullptr || source->kind != NK_LITC) return fail("The pass-through source has no query.");
  const std::string name = node_name(node_child(extr, 0));
  connection* c = find_connection(name);
  if (c == nullptr) return fail("No connection named " + upper(name) + " is open.");
  // The query as written, without the blanks around it (the statement echo writes one
  // blank on each side).
  std::string text(leaf_text_of(source), static_cast<size_t>(leaf_text_length(source)));
  text.erase(0, text.find_first_not_of(" \t\r\n"));
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  statement* s = prepare(gcb, c, text);
  if (s == nullptr || !describe(gcb, s, node_child(extr, 4))) {
    forget_connection_name(gcb, extr);
    return 0;
  }
  sql_node* leaf = nodes::alloc(gcb, NK_EXTL);
  leaf_extl* x = as_extl(leaf);
  x->dbms = stmt_text(gcb, c->dbms);
  x->dbms_length = static_cast<int16_t>(c->dbms.size());
  x->connection = s->connection_name;
  x->connection_length = s->connection_name_length;
  x->query = stmt_text(gcb, text);
  x->query_length = static_cast<int32_t>(text.size());
  if (const sql_node* alias = node_child(extr, 3)) {
    const std::string a = node_name(alias);
    x->alias_length = static_cast<int16_t>(std::min<size_t>(a.size(), 32));
    std::memcpy(x->alias, a.data(), static_cast<size_t>(x->alias_length));
    s->alias_length = x->alias_length;
    std::memcpy(s->alias, x->alias, sizeof s->alias);
    sql_node* gone = node_child(extr, 3);
    nodes::set(gcb, extr, 3, nullptr);
    nodes::free_node(gcb, &gone);
  }
  leaf->extra = s;
  // The source counts as one of the statement's tables: its columns carry its number, so
  // that conditions on them are seen as conditions on it.
  if (gcb->table_count >= sqlsvc::kTagCount) return fail("The statement names more than 256 tables.");
  sqlsvc::tag_set(&leaf->tags, ++gcb->table_count);
  nodes::set(gcb, extr, 1, leaf);
  nodes::free_node(gcb, &source);
  // The connection is named in the EXTL leaf now; slot 0 is the step's select list, which
  // planning fills with the columns the query above uses.
  forget_connection_name(gcb, extr);
  if (sql_node* list = node_child(extr, 4)) {
    nodes::set(gcb, extr, 4, nullptr);
    nodes::free_tree(gcb, &list);
  }
  set_status_macros(0, "");
  return 1;
}

int32_t h_sqpclos(SQLGCB*, void* handle) {
  auto* s = static_cast<statement*>(handle);
  if (s == nullptr || std::memcmp(s->tag, "SQPSTMT", 7) != 0) return 0;
  if (s->identifier != nullptr && connection_of(s) != nullptr) SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(s->identifier));
  s->identifier = nullptr;
  return 0;
}

int32_t h_sqpissl(SQLGCB* gcb, const char* name, int32_t name_length, const char* text, int32_t length) {
  const std::string n(name, static_cast<size_t>(std::max(name_length, 0)));
  connection* c = find_connection(n);
  if (c == nullptr) return fail("No connection named " + upper(n) + " is open."), passthru::kPassThroughFailed;
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(c->handle), &st))) return passthru::kPassThroughFailed;
  std::string copy(text, static_cast<size_t>(std::max(length, 0)));
  SQLRETURN r = SQLPrepare(st, reinterpret_cast<SQLCHAR*>(copy.data()), static_cast<SQLINTEGER>(copy.size()));
  SQLSMALLINT count = 0;
  if (SQL_SUCCEEDED(r)) r = SQLNumResultCols(st, &count);
  int32_t native = 0;
  std::string m = SQL_SUCCEEDED(r) ? "" : diagnostic(SQL_HANDLE_STMT, st, c, &native);
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  if (!SQL_SUCCEEDED(r)) {
    fail("The database of connection " + c->name + " refused the statement: " + m, native, m);
    return passthru::kPassThroughFailed;
  }
  (void)gcb;
  return count > 0 ? 1 : 0;
}

registrar r([] {
  QEN_PROVIDE(sqprsem, &h_sqprsem);
  QEN_PROVIDE(sqprslv, &h_sqprslv);
  QEN_PROVIDE(sqpclos, &h_sqpclos);
  QEN_PROVIDE(sqpissl, &h_sqpissl);
});

}  // namespace
}  // namespace qen::host::dbms
