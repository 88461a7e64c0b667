// Clearing and ending the dictionaries of distinct argument values.
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "operators/sqxsstat.h"

// The first failure ends the loop, leaving later dictionaries uncleared.
int32_t sqxplov(SQLGCB*, summary_state* s, int32_t status) {
  for (int32_t i = 0; i < s->distinct_count; ++i) {
    if (s->keys[i].dict == nullptr) continue;
    if (sqxdclr(s->keys[i].dict) == nullptr) {
      xebugm(688);
      return QX_ERROR;
    }
  }
  return status;
}

// A failure is remembered but the loop goes on, so later dictionaries are still ended.
int32_t sqxscds(SQLGCB*, int32_t count, distinct_key* keys) {
  int32_t r = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (keys[i].dict == nullptr) continue;
    if (sqxdtrm(keys[i].dict) == 0) {
      xebugm(689);
      r = QX_ERROR;
    }
    // Cleared even after a failure, so a repeated call skips this key.
    keys[i].dict = nullptr;
  }
  return r;
}
