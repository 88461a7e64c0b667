// EXECUTE (...) BY: a statement text goes to an open connection as it is written, and the
// database's answer sets SQLXRC and SQLXMSG. Also the check that a text may go to a
// connection at all (sqpisex) and the setting of the status macro variables after the
// rows of a pass-through query (sqpmacr).
#include <sql.h>
#include <sqlext.h>

#include <string>

#include "host/abi/m281_passthru.h"
#include "host/dbms/odbc_link.h"
#include "host/kernel/kernel.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"

namespace qen::host::dbms {
namespace {

int32_t fail(const std::string& text, int32_t native = -1, const std::string& message = "") {
  return refuse(text, native, message);
}

bool blank(const char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i)
    if (text[i] != ' ' && text[i] != '\n' && text[i] != '\t' && text[i] != '\r') return false;
  return true;
}

int32_t h_sqpisex(SQLGCB*, const char* name, int32_t name_length, const char* text, int32_t length) {
  const std::string n(name, static_cast<size_t>(name_length > 0 ? name_length : 0));
  if (find_connection(n) == nullptr) return fail("No connection named " + upper(n) + " is open.");
  if (text == nullptr || length <= 0 || blank(text, length)) return fail("The statement for connection " + upper(n) + " is empty.");
  return 0;
}

int32_t h_sqpexe(SQLGCB* gcb) {
  sql_node* s = gcb->current_stmt;
  if (s == nullptr || s->kind != NK_SEXE) return fail("EXECUTE has no statement to run.");
  const sql_node* text = node_child(s, 0);
  const sql_node* who = node_child(s, 1);
  if (text == nullptr || who == nullptr) return fail("EXECUTE has no statement to run.");
  const std::string name(as_name(who)->name, static_cast<size_t>(as_name(who)->length));
  int32_t rc = h_sqpisex(gcb, name.data(), static_cast<int32_t>(name.size()), leaf_text_of(text), leaf_text_length(text));
  if (rc < 0) return rc;
  connection* c = find_connection(name);
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(c->handle), &st))) {
    int32_t native = 0;
    std::string m = diagnostic(SQL_HANDLE_DBC, c->handle, c, &native);
    return fail("The database of connection " + c->name + " gave no statement: " + m, native, m);
  }
  std::string statement(leaf_text_of(text), static_cast<size_t>(leaf_text_length(text)));
  SQLRETURN r = SQLExecDirect(st, reinterpret_cast<SQLCHAR*>(statement.data()), static_cast<SQLINTEGER>(statement.size()));
  if (!SQL_SUCCEEDED(r) && r != SQL_NO_DATA) {
    int32_t native = 0;
    std::string message = diagnostic(SQL_HANDLE_STMT, st, c, &native);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return fail("The database of connection " + c->name + " refused the statement: " + message, native, message);
  }
  SQLLEN rows = 0;
  if (SQL_SUCCEEDED(SQLRowCount(st, &rows)) && rows > 0) gcb->counters.rows_processed = rows;
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  set_status_macros(0, "");
  return 0;
}

int32_t h_sqpmacr(SQLGCB*, passthru::statement* s, int32_t done) {
  if (done != 0) set_status_macros(0, "");
  return 0;
}

registrar r([] {
  QEN_PROVIDE(sqpexe, &h_sqpexe);
  QEN_PROVIDE(sqpisex, &h_sqpisex);
  QEN_PROVIDE(sqpmacr, &h_sqpmacr);
});

}  // namespace
}  // namespace qen::host::dbms
