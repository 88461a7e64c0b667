// Integrity refusals in words: which constraint of which table refused a row or a change,
// and the user's MESSAGE= text of that constraint as its MSGTYPE= asks.
#pragma once
#include <cstdint>
#include <string>

#include "host/dataset/store.h"

namespace qen::host::table {

// "LIB.NAME" of a member.
std::string table_name(const std::string& libref, const store::member_meta& m);
// Sets the text of the next message of `code` and returns the code: "The KIND constraint
// NAME of TABLE WHAT." With a MESSAGE= of type USER that text stands alone in its place;
// with type NEWLINE or none it follows on a line of its own.
int32_t refuse(int32_t code, const std::string& table, const store::constraint_def& c, const std::string& what);
// The text of the next message of `code` as given.
int32_t refuse(int32_t code, std::string text);
// "NAME is not a valid column name of TABLE: ..." for a column name the table cannot hold.
std::string bad_column_name(const std::string& name, const std::string& table);

}  // namespace qen::host::table
