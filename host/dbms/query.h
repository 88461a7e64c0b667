// Pass-through queries in the database: prepared and described once, run on the first
// fetch, one row a fetch into the columns' fetch addresses. Explicit CONNECTION TO sources
// and the engine's prepare method both make their statements here.
//
// Numbers of every SQL numeric type arrive as doubles, a NULL as the standard missing
// value; dates, times and timestamps as the host's day and second numbers with a date,
// time or datetime format; every other type arrives as blank-padded text of the column's
// declared size (at most 32767 bytes; 1024 for text without a declared size), a NULL as
// blanks.
#pragma once
#include <cstddef>
#include <string>

#include "host/abi/m281_passthru.h"
#include "host/dbms/odbc_link.h"

namespace qen::host::dbms {

// Where a statement record and its columns are allocated (zeroed memory that lives at
// least as long as the statement).
struct allocator {
  void* (*alloc)(void* context, size_t size);
  void* context;
};

// Prepares and describes a query, its parameter markers bound to the values (which stay
// valid until the query ends); null after a logged message (SQLXRC and SQLXMSG set).
passthru::statement* prepare_query(connection* c, const std::string& text, const allocator& a,
                                   const dbms_parameter* values = nullptr, int32_t count = 0);
// The columns' descriptions (number, type, length, name) from their fields, after a
// column list renamed them.
void describe_columns(passthru::statement* s);
// A column's name, cut to 32 characters.
void set_column_name(passthru::column* c, const char* text, size_t length);
// Ends the database's statement (the record itself stays with its allocator).
void end_query(passthru::statement* s);
// Ends a result the DBMS engine prepared (yhlload.cpp) and frees its memory; false when
// `result` is not one of them.
bool release_engine_result(void* result);

}  // namespace qen::host::dbms
