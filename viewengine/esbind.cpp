// Connect entry of the view engine. The engine registers no export table: its named
// entry (built with the engine) hands the host an engine vector instead.
#include "host/abi/image.h"
#include "runtime/module_entry.h"
#include "host/abi/binding.h"

namespace {
const qen::image_info kImage = {{'Q', 'E', 'N', 'E', 'S', 'Q', 'L', ' '}, 0, 1, 0};
}  // namespace

QEN_EXPORT const qen::image_info* qenesql_connect(qen::host_global* global, void* anchor) {
  qen::binding::g_global = global;
  qen::binding::g_anchor = anchor;
  return &kImage;
}
