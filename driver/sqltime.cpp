// The phase timer: two samples of the host's task counters, and a log line with the
// differences between them.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

int32_t sqltime(int32_t* first, int32_t* second, const char* label, int32_t flags) {
  int32_t rc = 0;
  if (flags & 0x10) std::memset(first, 0, 7 * sizeof(int32_t));
  if (flags & 0x20) std::memset(second, 0, 7 * sizeof(int32_t));
  rc = wttinfo(qen::binding::g_global->current_task, (flags & 0x1) ? first : second);
  if (flags & 0x4) {
    int32_t d[7];
    for (int i = 0; i < 7; ++i) d[i] = second[i] - first[i];
    rc = xpmlog(5, label, d[0], d[1], d[2], d[3], d[4], d[5], d[6]);
  }
  if (flags & 0x8) std::memcpy(first, second, 7 * sizeof(int32_t));
  return rc;
}
