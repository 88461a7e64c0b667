// A row added or rewritten through a stored view is tested against the view's WHERE
// (every level of a view over a view) on the record as it is about to be written, so
// that a row the view would not show is refused before the table changes.
#include "operators/sqxvchk.h"

#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "records/ds_ref.h"

namespace {
constexpr int32_t kRejectedByView = static_cast<int32_t>(0x8002E005u);
}  // namespace

int32_t sqx_view_check(const ds_ref* target, qen::ds::handle* h, const uint8_t* record) {
  if (target == nullptr || target->view_check == nullptr || h == nullptr) return 0;
  const int32_t holds = sqwcond(target->view_check, 0, h, record != nullptr ? record : h->record);
  if (holds < 0) return holds;
  if (holds != 0) return 0;
  // The refusal, when printed, names the view; a caller that does not print it clears this.
  if (target->view_name[0] != '\0') wrmksub(1, target->view_name, 64);
  return kRejectedByView;
}
