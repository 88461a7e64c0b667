// DBMS libraries: a libref whose tables are the tables of an external database, reached
// through the pass-through engine of a connection that the library holds under its own
// libref (`--lib NAME=odbc:DSN` or `--lib NAME=odbc:CONNECTION-STRING`). The library
// carries an engine record that says DBMS; its tables open as data sets whose rows are
// read from the database at open and whose inserted, updated and deleted rows are
// written there (host/dataset/dbms_member.cpp). The database's changes of a statement
// are one database transaction, committed or rolled back with the statement.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/library/library.h"
#include "records/dbms_caps.h"
#include "records/dbms_engine.h"

namespace qen::host::lib {

// How a row the host read is found again in the database for UPDATE and DELETE: by the
// database's row identity of one row whose columns hold the values read.
enum class row_identity { none, rowid, ctid, limit_one };

struct dbms_source {
  std::string connection;          // the connection's name (the libref)
  dbms_module* module = nullptr;   // the engine record (yhlload)
  dbms_connection link{};          // the connection record the engine's methods take
  dbms_caps caps{};                // its dialect and name callback
  row_identity identity = row_identity::none;
  std::string folder;              // the private store that holds the rows read
};

// "odbc:..." (any case) names a database rather than a folder.
bool is_dbms_spec(std::string_view spec);
// Opens the connection and assigns the library; a negative code with the problem in
// words (the connection string's secrets masked).
int32_t assign_dbms_library(std::string_view name, const std::string& spec, std::string* problem);
// The library's database transaction ends with the statement.
int32_t end_dbms_transaction(library& l, bool commit);
// The connection closes and the private store goes (the library's last libref left).
void close_dbms(library& l);

// The database's spelling of a table of the library (its name matched without regard to
// case); a negative code after a message naming the table.
int32_t dbms_table_name(library& l, const std::string& member, std::string* name);
// The database's form of an identifier through the engine's name callback; false when it
// has none.
bool dbms_quote(library& l, int32_t mode, const std::string& name, std::string* out);

// A definition (CREATE, DROP, ALTER, RENAME, index or constraint) of a member of a DBMS
// library is refused: the database's tables are defined there, through EXECUTE ... BY.
int32_t refuse_dbms_definition(const library* l, std::string_view member);

}  // namespace qen::host::lib
