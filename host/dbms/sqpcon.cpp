// CONNECT TO, DISCONNECT FROM and the end of the procedure's connections. A connection is
// named by its alias (else by its DBMS name), opened through the driver manager with the
// options as a connection string, and stays open until DISCONNECT or the end of the
// procedure. The options are never written to the log: only their masked form is.
#include <string>

#include "host/abi/m281_passthru.h"
#include "host/dbms/odbc_link.h"
#include "host/kernel/kernel.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "runtime/blot_text.h"

namespace qen::host::dbms {
namespace {

// The DBMS names CONNECT TO takes: a data source of any database, or one that must be a
// MariaDB or MySQL server.
bool known_dbms(const std::string& dbms) { return dbms == "ODBC" || dbms == "MYSQL"; }

std::string name_of(const sql_node* n) {
  if (n == nullptr || !is_leaf(n)) return {};
  return upper(std::string(as_name(n)->name, static_cast<size_t>(std::max<int16_t>(as_name(n)->length, 0))));
}

int32_t fail(const std::string& text, int32_t native = -1, const std::string& message = "") {
  return refuse(text, native, message);
}

int32_t h_sqpcon(SQLGCB* gcb) {
  sql_node* s = gcb->current_stmt;
  if (s == nullptr || s->kind != NK_SCON) return fail("CONNECT has no statement to run.");
  const std::string dbms = name_of(node_child(s, 0));
  std::string name = name_of(node_child(s, 1));
  if (name.empty()) name = dbms;
  if (!known_dbms(dbms)) return fail("The DBMS " + dbms + " cannot be reached; CONNECT TO takes ODBC or MYSQL.");
  if (const connection* held = find_connection(name); held != nullptr)
    return fail(held->library ? "The connection name " + name + " is the libref of a DBMS library."
                              : "A connection named " + name + " is already open.");
  const sql_node* options = node_child(s, 2);
  std::string text = options != nullptr ? std::string(leaf_text_of(options), leaf_text_length(options)) : "";
  connection c;
  c.name = name;
  c.dbms = dbms;
  std::string connect_string, error;
  if (!connection_string(text, &connect_string, &error, &c.secrets))
    return fail("The connection " + name + " could not be opened: " + error);
  int32_t native = 0;
  if (!open_connection(&c, connect_string, &error, &native)) {
    // The driver manager may echo the options; only their masked form is shown.
    std::string shown(blot_size(text.data(), static_cast<int32_t>(text.size())), '\0');
    shown.resize(blot_text(text.data(), static_cast<int32_t>(text.size()), shown.data()));
    return fail("The connection " + name + " could not be opened with options (" + shown + "): " + error, native, error);
  }
  if (dbms == "MYSQL" && c.kind != dialect::mariadb) {
    std::string product = c.product;
    close_connection(&c);
    return fail("The data source of connection " + name + " is a " + product + " database, not MYSQL.");
  }
  gcb->ip_connection = add_connection(std::move(c));
  set_status_macros(0, "");
  return 0;
}

int32_t h_sqpdis(SQLGCB* gcb) {
  sql_node* s = gcb->current_stmt;
  if (s == nullptr || s->kind != NK_SDIS) return fail("DISCONNECT has no statement to run.");
  const std::string name = name_of(node_child(s, 0));
  connection* c = find_pass_through(name);
  if (c == nullptr) return fail(no_connection(name));
  close_connection(c);
  if (gcb->ip_connection == c) gcb->ip_connection = nullptr;
  remove_connection(name);
  for (const std::string& other : connection_names())
    if (gcb->ip_connection == nullptr) gcb->ip_connection = find_pass_through(other);
  set_status_macros(0, "");
  return 0;
}

int32_t h_sqpterm(SQLGCB* gcb) {
  // The connections of DBMS libraries stay until their library goes.
  for (const std::string& name : connection_names()) {
    connection* c = find_pass_through(name);
    if (c == nullptr) continue;
    close_connection(c);
    remove_connection(name);
  }
  if (gcb != nullptr) gcb->ip_connection = nullptr;
  return 0;
}

registrar r([] {
  QEN_PROVIDE(sqpcon, &h_sqpcon);
  QEN_PROVIDE(sqpdis, &h_sqpdis);
  QEN_PROVIDE(sqpterm, &h_sqpterm);
});

}  // namespace
}  // namespace qen::host::dbms
