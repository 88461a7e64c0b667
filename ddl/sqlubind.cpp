// Binding of the utility module (module 53): connect entry, named entry registering
// `sqlutbl`, and the term entry `sqlud`.
#include "ddl/sqlubind.h"

#include "host/abi/image.h"
#include "host/abi/m000_kernel.h"
#include "runtime/module_entry.h"

namespace {
constexpr uint32_t kRegistration = 0x20035;
const qen::image_info kImage = {{'Q', 'E', 'N', 'S', 'Q', 'L', 'U', ' '}, 53, 1, 19};
}  // namespace

QEN_EXPORT const qen::image_info* qensqlu_connect(qen::host_global* global, void* anchor) {
  qen::binding::g_global = global;
  qen::binding::g_anchor = anchor;
  return &kImage;
}

QEN_EXPORT int32_t qensqlu() { return sqlui(); }

int32_t sqlui() { return hiexprt(kRegistration, sqlutbl, qen::binding::g_anchor); }

QEN_EXPORT int32_t sqlud() { return wideprt(kRegistration); }
