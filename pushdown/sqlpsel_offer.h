// What the implicit pass-through shares between whole statements (sqlpsel.cpp) and
// queries (sqlpsel_query.cpp): the test that a library is a DBMS library, and an offer,
// the library's engine connected for one attempt with the dialect's descriptor.
#pragma once
#include <cstdint>
#include <string>

#include "records/dbms_engine.h"

struct SQLGCB;
struct sql_node;

namespace ip {

// The library is one whose engine record says DBMS; with `whole`, one that also takes
// whole statements.
bool dbms_library(SQLGCB* gcb, const std::string& libref, bool whole);

// The table's library reference without its trailing blanks.
std::string libref_of(const sql_node* tabl);

// The library's engine with a connection and its descriptor; the destructor ends the
// descriptor's use and gives the engine back.
struct offer {
  dbms_module* module = nullptr;
  dbms_connection link{};
  dbms_caps caps{};
  offer() = default;
  offer(const offer&) = delete;
  offer& operator=(const offer&) = delete;
  ~offer();
};

// Loads the library's engine and connects it (connection flags `flags`); 0, or negative
// when the database cannot be reached.
int32_t connect_offer(SQLGCB* gcb, offer& o, const std::string& libref, uint32_t flags);

// Has the text generator write `tree` for the offer's database. Under the NOTE or SOURCE
// trace (bits of `trace`) the generator also says why it cannot write a part: the host's
// trace switch is on for the run.
int32_t write_with_reasons(SQLGCB* gcb, offer& o, sql_node* tree, char** text, int32_t* length, uint32_t trace);

// The text generator's run pool goes once its text has been taken.
void release_text(SQLGCB* gcb);

}  // namespace ip
