// The routine that stands in an export-table slot whose service is not built yet.
#include "runtime/module_entry.h"

#include "host/abi/binding.h"
#include "host/abi/m197_debug.h"

namespace qen::runtime {

int64_t not_built() {
  host_global* g = binding::g_global;
  // Counted, so that the statement loop fails a statement that reached one even where
  // the caller does not look at the result.
  ++g->not_built_calls;
  xebug("The statement needs a routine that is not built yet (module %d, slot %d); it cannot run.",
        g->call_module, g->call_slot);
  return static_cast<int64_t>(kNotBuiltCode);
}

}  // namespace qen::runtime
