// The anchors of one module image (or of the host): set by the connect entry.
#include "host/abi/binding.h"

namespace qen::binding {
host_global* g_global = nullptr;
void* g_anchor = nullptr;
}  // namespace qen::binding
