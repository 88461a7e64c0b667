// Libraries of views read through the view engine (`--lib NAME=views:DIR`): an ordinary
// library folder whose libref is also assigned to the view engine, the data-set engine
// over stored SQL views in module `qenesql`. The engine's assign hook answers with the
// flag word of the libref; its bit 0x20 is the library attribute "views not expanded",
// which the library information (xhlinf2) reports, so that SQL leaves the libref's views
// to the engine instead of expanding them into the statement.
//
// The host builds the engine vector on first need, through the engine's named entry in
// the loaded module, hands it each marked libref, and gives the vector back before the
// module is unloaded.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/abi/esql_engine.h"

namespace qen::host::lib {

// "views:DIR" (any case) names a folder whose views are read through the view engine.
bool is_view_spec(std::string_view spec);
// The folder of a "views:DIR" spec.
std::string view_folder(std::string_view spec);
// Assigns the folder and marks the libref for the view engine.
int32_t assign_view_library(std::string_view name, std::string_view spec);
// The mark goes with the libref (the engine's deassign hook is called).
void forget_view_library(std::string_view name);
// The attribute byte the engine gave the libref at assignment: 0x20 when its views are
// not expanded; 0 for a libref not marked, or while the engine is not loaded.
uint8_t view_attributes(std::string_view libref);
// The engine vector (built on first call), or null when the engine is not loaded.
esql::engine_vector* view_engine();

}  // namespace qen::host::lib
