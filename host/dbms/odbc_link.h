// The pass-through module's link to external databases: ODBC environments, named
// connections and their dialects, the database's messages with secrets masked, and the
// status macro variables SQLXRC and SQLXMSG. Every other file of the module reaches the
// databases through this one.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records/dbms_engine.h"

namespace qen::host::dbms {

// The database behind a connection, as the driver reports it.
enum class dialect { other, sqlite, postgresql, mariadb };

struct connection {
  std::string name;          // upper case; the alias of CONNECT TO, else the DBMS name
  std::string dbms;          // upper case: ODBC or MYSQL
  dialect kind = dialect::other;
  std::string product;       // the driver's product name
  void* handle = nullptr;    // the ODBC connection handle
  std::vector<std::string> secrets;  // option values that never reach the log
  bool library = false;      // a DBMS library's connection: no pass-through statement reaches it
};

// The options of CONNECT TO as an ODBC connection string, or an error text. Options are
// NAME=VALUE items separated by blanks or commas; a value may be quoted ('...' or "...").
// `secrets` receives the values of password options.
bool connection_string(const std::string& options, std::string* out, std::string* error,
                       std::vector<std::string>* secrets);

// Opens a connection; false with the database's (masked) message and code.
bool open_connection(connection* c, const std::string& connect_string, std::string* error, int32_t* native);
void close_connection(connection* c);

// Runs a statement that returns no rows; false with the database's message and code.
// `rows` receives the count of rows it changed when the database tells it (else -1).
bool execute_statement(connection* c, const std::string& text, int64_t* rows, std::string* message, int32_t* native);

// Room for the bound form of one parameter value; it must stay until the statement ran.
struct parameter_buffer {
  alignas(8) unsigned char bytes[96];
};
// Binds the values to the parameter markers of a prepared ODBC statement, in order.
bool bind_parameters(void* statement, const dbms_parameter* values, int32_t count, parameter_buffer* buffers);

// Runs a statement whose parameter markers take the values in order (dbms_engine.h),
// otherwise as execute_statement.
bool execute_bound(connection* c, const std::string& text, const dbms_parameter* values, int32_t count, int64_t* rows,
                   std::string* message, int32_t* native);

// Changes are committed by end_transaction instead of statement by statement.
bool manual_commit(connection* c, std::string* message, int32_t* native);
bool end_transaction(connection* c, bool commit, std::string* message, int32_t* native);

// The database's own spelling of a table or view whose name matches `name` without regard
// to case (an exact match first); false with a message when there is none or the
// catalog cannot be read.
bool find_table(connection* c, const std::string& name, std::string* found, std::string* message);

// The named connections of the process. Pass-through statements reach only the ones that
// CONNECT TO opened (find_pass_through: null for a DBMS library's connection).
connection* find_connection(const std::string& name);
connection* find_pass_through(const std::string& name);
// "No connection named NAME is open." (and, for a DBMS library's libref, that it is one).
std::string no_connection(const std::string& name);
connection* add_connection(connection c);
void remove_connection(const std::string& name);
std::vector<std::string> connection_names();

// The diagnostic of the last call on a handle (type as SQLGetDiagRec takes it), secrets
// replaced by XXXXX, and the database's native code.
std::string diagnostic(int16_t handle_type, void* handle, const connection* c, int32_t* native);

// SQLXRC and SQLXMSG.
void set_status_macros(int32_t code, const std::string& message);

// Logs "ERROR: " and the text, and sets SQLXRC to the database's code and SQLXMSG to its
// message (the text itself when the database said nothing). Returns the pass-through's
// failure code.
int32_t refuse(const std::string& text, int32_t native = -1, const std::string& database_message = "");

// While one lives, refuse() reports nothing: the host tries a text of its own and does the
// work itself when the database does not take it.
struct quiet_refusals {
  quiet_refusals();
  ~quiet_refusals();
  quiet_refusals(const quiet_refusals&) = delete;
  quiet_refusals& operator=(const quiet_refusals&) = delete;
};

// Upper-cased copy of a name.
std::string upper(std::string s);

}  // namespace qen::host::dbms
