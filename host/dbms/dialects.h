// The dialect of each database the pass-through reaches, as the SQL text generator sees
// it: capability flags, the map of host functions to the database's, and the engine's
// name callback (records/dbms_caps.h lists its modes).
#pragma once
#include <cstdint>
#include <string>

#include "host/dbms/odbc_link.h"
#include "records/dbms_caps.h"

namespace qen::host::dbms {

const dbms_capabilities* capabilities_of(dialect d);

// A name as an identifier between two quote characters, embedded quote characters doubled.
std::string quoted_identifier(const std::string& name, char quote);

// The engine's name callback: 0 with name_out (and the literal-kind flags in the callback
// word) filled, nonzero when the database has no form for what is asked. The dialect is
// the one whose capabilities the descriptor holds.
int32_t name_callback(int32_t mode, dbms_caps* caps);

}  // namespace qen::host::dbms
