// The check made before every operator call: counts SQLOOPS, yields to the host now and
// then, and stops the statement on an interrupt request or at the loop limit.
#include "driver/sqxexec.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

#if !defined(QEN_HAVE_M030)
namespace {
// Until the supervisor's print services exist there is no pending output to flush.
int32_t xppflsh(int32_t) { return 0; }
}  // namespace
#endif

int32_t sqxintc(SQLGCB* gcb) {
  if (gcb->check_interval != 0) {
    int32_t c = gcb->check_countdown++;
    if (c > gcb->check_interval) {
      vtdoit();
      gcb->check_countdown = 0;
    }
  }
  stmt_counters& k = gcb->counters;
  k.checks_made += 1;
  if (gcb->run_state == RUN_INTERRUPT) {
    // An interrupt is the user's choice, not a failure: no status bit.
    xppflsh(0);
    xpmlog(523);
    gcb->run_state = RUN_STOPPED;
    return QX_STOP;
  }
  if (gcb->run_state == RUN_STOPPED || gcb->opts.loop_limit < 0) return 0;
  int64_t c = k.loop_count++;
  if (c < k.loop_threshold) return 0;
  limit_counter pair{k.loop_count, k.loop_threshold};
  int32_t stop = sqxpaus(gcb, gcb->prompt_texts[3], gcb->opts.loop_limit, &pair);
  k.loop_count = pair.count;
  k.loop_threshold = pair.armed;
  if (stop == 0) return 0;
  xppflsh(0);
  if (!(gcb->opts.option_bits & OPT_NO_LOOP_NOTE)) xpmlog(524, static_cast<long long>(k.loop_count));
  gcb->status_flags |= SQ_NOTE;
  gcb->run_state = RUN_STOPPED;
  return QX_STOP;
}
