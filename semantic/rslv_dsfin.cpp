// Final table statistics of the table references (`rslv_dsfin`): after resolution each
// table that is open says how many rows it holds, exactly or as an estimate, which the
// planner's size estimates read; and its two information words and index information
// are read again. A table the host gives no statistics for keeps -1 for both counts.
#include <cstdint>

#include "records/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "host/abi/m203_dataset.h"
#include "records/ds_ref.h"
#include "semantic/rslv_later.h"

namespace {

constexpr uint32_t kMask = 0x803FFFFFu;

bool not_available(int32_t code) {
  const uint32_t m = static_cast<uint32_t>(code) & kMask;
  return m == 0x8000080Bu || m == 0x8001F84Fu;
}

// Items 5, 41 and 42 with a handle; 0 without one.
int64_t item64(qen::ds::handle* h, int32_t item, bool* failed) {
  int64_t v = 0;
  if (h != nullptr && xoinfo(h, item, &v) < 0) *failed = true;
  return v;
}

void statistics(SQLGCB* gcb, ds_ref* ref) {
  auto* h = static_cast<qen::ds::handle*>(ref->handle);
  if (sqlxvmm(gcb, xvsele(h)) != 0) gcb->status_flags |= SQ_RESOLVE;
  ref->row_count = -1;
  ref->row_estimate = -1;
  int32_t item28 = 0, item35 = 0;
  bool failed = xoinfo(h, 28, &item28) < 0;
  failed = xoinfo(h, 35, &item35) < 0 || failed;
  if (failed) gcb->status_flags |= SQ_RESOLVE;
  if (!failed && item28 != 0 && item35 == 0) {
    int64_t item2 = 0, item3 = -1;
    bool bad = xoinfo(h, 2, &item2) < 0;
    bad = xoinfo(h, 3, &item3) < 0 || bad;
    const int64_t item5 = item64(h, 5, &bad), item41 = item64(h, 41, &bad), item42 = item64(h, 42, &bad);
    if (bad) {
      gcb->status_flags |= SQ_RESOLVE;
    } else if (item5 == 0 || (item41 == -1 && item42 == 1)) {
      ref->row_count = item3;
      ref->row_estimate = item3;
    } else if (item3 != -1) {
      ref->row_estimate = item3;
    }
  }
  bool bad = xoinfo(h, 8, &ref->info8) < 0;
  bad = xoinfo(h, 9, &ref->info9) < 0 || bad;
  if (bad) gcb->status_flags |= SQ_RESOLVE;
  int32_t item40 = 0;
  if (xoinfo(h, 40, &item40) < 0) {
    gcb->status_flags |= SQ_RESOLVE;
  } else if (item40 == 0) {
    const int32_t rc = xoinfo(h, 38, &ref->info38);
    if (rc < 0 && !not_available(rc)) gcb->status_flags |= SQ_RESOLVE;
  }
}

}  // namespace

void rslv_dsfin(SQLGCB* gcb) {
  // A reference that was never opened (a view, or a name the statement refused) has
  // nothing to report: asking the host about it would only fail the statement.
  for (ds_ref* ref = gcb->ds_list_head; ref != nullptr; ref = ref->next)
    if (ref->handle != nullptr) statistics(gcb, ref);
}
