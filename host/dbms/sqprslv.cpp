// The CONNECTION TO row source: its check (sqprsem), its resolution (sqprslv: the query is
// prepared in the database and described, and the source's text leaf becomes an EXTL
// leaf carrying the statement record), the release of the statement at the end of the
// SQL statement (sqpclos), and the test whether a text is a query (sqpissl).
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/abi/m281_passthru.h"
#include "host/dbms/odbc_link.h"
#include "host/dbms/query.h"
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

// Resolution answers 0 for a source that cannot be read.
int32_t fail(const std::string& text, int32_t native = -1, const std::string& message = "") {
  refuse(text, native, message);
  return 0;
}

void* stmt_alloc(void* context, size_t size) {
  auto* gcb = static_cast<SQLGCB*>(context);
  void* p = gcb->stmt_pool != nullptr ? pool_alloc(gcb->stmt_pool, size) : nullptr;
  if (p == nullptr) abort_with(1016, 0x80000803u);
  return p;
}

char* stmt_text(SQLGCB* gcb, const std::string& s) {
  char* p = static_cast<char*>(stmt_alloc(gcb, s.size() + 1));
  std::memcpy(p, s.data(), s.size());
  return p;
}


std::string node_name(const sql_node* n) {
  if (n == nullptr || !is_leaf(n)) return {};
  return std::string(as_name(n)->name, static_cast<size_t>(std::max<int16_t>(as_name(n)->length, 0)));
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
  describe_columns(s);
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
  if (find_pass_through(name) == nullptr) {
    const std::string why = no_connection(name);
    forget_connection_name(gcb, extr);
    return fail(why);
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
  connection* c = find_pass_through(name);
  if (c == nullptr) return fail(no_connection(name));
  // The query as written, without the blanks around it (the statement echo writes one
  // blank on each side).
  std::string text(leaf_text_of(source), static_cast<size_t>(leaf_text_length(source)));
  text.erase(0, text.find_first_not_of(" \t\r\n"));
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  statement* s = prepare_query(c, text, allocator{&stmt_alloc, gcb});
  if (s != nullptr) keep_open(gcb, s);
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
  // A query the implicit pass-through prepared through a library's engine goes back to
  // that engine; a CONNECTION TO query is ended here.
  if (s != nullptr && std::memcmp(s->tag, "SQPSTMT", 7) == 0 && !release_engine_result(s)) end_query(s);
  return 0;
}

int32_t h_sqpissl(SQLGCB* gcb, const char* name, int32_t name_length, const char* text, int32_t length) {
  const std::string n(name, static_cast<size_t>(std::max(name_length, 0)));
  connection* c = find_pass_through(n);
  if (c == nullptr) return fail(no_connection(n)), passthru::kPassThroughFailed;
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
