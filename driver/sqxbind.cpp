// Binding of the driver and executor module (module 477): the connect entry keeps the two
// anchors, the named entry registers the export table `sqxtbl`, the term entry withdraws
// it, and `sqxsig` hands the host the signal callback.
#include "driver/sqxbind.h"

#include "host/abi/image.h"
#include "host/abi/m000_kernel.h"
#include "runtime/module_entry.h"

namespace {
constexpr uint32_t kRegistration = 0x701DD;
const qen::image_info kImage = {{'Q', 'E', 'N', 'S', 'Q', 'X', ' ', ' '}, 477, 1, 91};
}  // namespace

QEN_EXPORT const qen::image_info* qensqx_connect(qen::host_global* global, void* anchor) {
  qen::binding::g_global = global;
  qen::binding::g_anchor = anchor;
  return &kImage;
}

QEN_EXPORT int32_t qensqx() { return sqxi(); }

int32_t sqxi() { return hiexprt(kRegistration, sqxtbl, qen::binding::g_anchor); }

QEN_EXPORT int32_t sqxd() { return wideprt(kRegistration); }

// Codes 3, 4 and 14 resume the interrupted task; anything else is not ours.
int32_t gotsig(const int32_t* signal_record) {
  int32_t code = signal_record[0];
  if (code == 3 || code == 4 || code == 14) {
    wtresum(qen::binding::g_global->current_task, 1);
    return 0;
  }
  return 12302;
}

void* sqxsig() { return reinterpret_cast<void*>(&gotsig); }
