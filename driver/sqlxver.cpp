// Checking host return codes: errors and printed notes go through the host's
// return-code message service; out of memory takes the exit.
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

int32_t sqlxver(int32_t code) {
  if (code < 0) {
    xprrlog(0, code);
    return 1;
  }
  uint32_t u = static_cast<uint32_t>(code);
  if (u & kNoteBit) xprrlog(0, code);
  if ((u & kCodeMask) == kInfoCode) xprrlog(0, code);
  return 0;
}

int32_t sqlxvmm(SQLGCB* gcb, int32_t code) {
  uint32_t masked = static_cast<uint32_t>(code) & kCodeMask;
  if (masked == static_cast<uint32_t>(kOutOfMemoryCode)) sqlmxit(gcb);
  if (masked == 0) return 0;
  return sqlxver(code);
}
