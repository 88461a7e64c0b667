// Named host tree entries (`xytrcrt`) as other host services see them: the entry's data
// area, its name, and clean-ups that `xytrdel` runs (newest first) before it frees the
// entry, so a service that hangs state on an entry (a library environment) is told.
#pragma once
#include <cstdint>
#include <string_view>

namespace qen::host::trees {

// Null when the handle is not a live entry.
void* entry_data(void* entry);
std::string_view entry_name(void* entry);
// Registers routine(context) to run when the entry is deleted; 0 or a code.
int32_t entry_on_delete(void* entry, void (*routine)(void* context), void* context);

}  // namespace qen::host::trees
