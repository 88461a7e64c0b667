// EXECUTE (...) BY: a statement text goes to an open connection as it is written, and the
// database's answer sets SQLXRC and SQLXMSG. Also the check that a text may go to a
// connection at all (sqpisex) and the setting of the status macro variables after the
// rows of a pass-through query (sqpmacr).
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
  if (find_pass_through(n) == nullptr) return fail(no_connection(n));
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
  connection* c = find_pass_through(name);
  const std::string statement(leaf_text_of(text), static_cast<size_t>(leaf_text_length(text)));
  int64_t rows = -1;
  int32_t native = 0;
  std::string message;
  if (!execute_statement(c, statement, &rows, &message, &native))
    return fail("The database of connection " + c->name + " refused the statement: " + message, native, message);
  if (rows > 0) gcb->counters.rows_processed = rows;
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
