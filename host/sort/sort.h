// Host-side settings of the sort (module 472).
#pragma once
#include <cstdint>

namespace qen::host::sort {

// Bytes of records a sort holds in memory before it writes a sorted run to a utility
// file, for requests that leave memory_limit at 0. Values below 1 restore the default.
void set_default_memory_limit(int64_t bytes);
int64_t default_memory_limit();

}  // namespace qen::host::sort
