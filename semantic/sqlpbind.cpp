// Binding of the planner module (module 54): connect entry, named entry registering
// `sqlptbl`, and the term entry `sqlpd`.
#include "semantic/sqlpbind.h"

#include "host/abi/image.h"
#include "host/abi/m000_kernel.h"
#include "runtime/module_entry.h"

namespace {
constexpr uint32_t kRegistration = 0x20036;
const qen::image_info kImage = {{'Q', 'E', 'N', 'S', 'Q', 'L', 'P', ' '}, 54, 1, 32};
}  // namespace

QEN_EXPORT const qen::image_info* qensqlp_connect(qen::host_global* global, void* anchor) {
  qen::binding::g_global = global;
  qen::binding::g_anchor = anchor;
  return &kImage;
}

QEN_EXPORT int32_t qensqlp() { return sqlpi(); }

int32_t sqlpi() { return hiexprt(kRegistration, sqlptbl, qen::binding::g_anchor); }

QEN_EXPORT int32_t sqlpd() { return wideprt(kRegistration); }
