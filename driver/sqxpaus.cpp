// The limit prompt: decides whether a counted event may pass a limit (loop count,
// input rows, output rows), asking the user first when PROMPT is set.
#include "driver/sqxexec.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

#if !defined(QEN_HAVE_M030)
// Until the supervisor's request service exists nobody can answer: the limit holds.
namespace {
int32_t wurrqst(const char*, const char*) { return 0; }
}  // namespace
#endif

// A limit of n lets exactly n counted events through: the call at which the count would
// pass n stops, or raises the armed limit by n when the user agrees.
int32_t sqxpaus(SQLGCB* gcb, const char* prompt, int64_t limit, limit_counter* counter) {
  if (counter->armed == 0) {
    if (limit != 0) {
      counter->armed = limit;
      if (limit == 1 || limit > counter->count) return 0;
    }
  }
  if (limit != 0 && (gcb->opts.option_bits & OPT_PROMPT) &&
      wurrqst(prompt != nullptr ? prompt : "", "PROMPT") == 1) {
    counter->armed += limit;
    return 0;
  }
  counter->count -= 1;
  gcb->status_flags |= SQ_NOTE;
  return 1;
}
