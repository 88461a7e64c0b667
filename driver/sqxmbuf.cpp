// Rows of step columns: comparing two rows column by column, and filling a row with
// missing values (the row an outer join delivers for a side without a match).
#include <cstring>

#include "records/qxst.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

int32_t sqxcbuf(const void* row_a, const void* row_b, const step_column* columns, int32_t count) {
  const auto* a = static_cast<const uint8_t*>(row_a);
  const auto* b = static_cast<const uint8_t*>(row_b);
  for (int32_t i = 0; i < count; ++i) {
    const step_column& c = columns[i];
    if (int32_t r = sqxcmp2(a + c.offset, b + c.offset, c.length, c.length, c.type == 1 ? 1 : 2); r != 0) return r;
  }
  return 0;
}

int32_t sqxmbuf(void* row, const step_column* columns, int32_t count) {
  auto* r = static_cast<uint8_t*>(row);
  double missing = qen::binding::g_global->std_missing;
  for (int32_t i = 0; i < count; ++i) {
    const step_column& c = columns[i];
    uint8_t* at = r + c.offset;
    if (c.type != 1) {
      std::memset(at, ' ', c.length);
    } else if (c.length >= 8) {
      std::memcpy(at, &missing, sizeof missing);
    } else {
      int32_t rc = wzcftrc(missing, c.length, at);
      if ((static_cast<uint32_t>(rc) & kCodeMask) != 0 && sqlxver(rc)) return -1;
    }
  }
  return 0;
}
