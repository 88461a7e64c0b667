// Group keys: comparing two rows on them (control breaks of the grouped summary) and
// gathering the current row's values into the front of a distinct key.
#include <cstring>

#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "operators/sqxsstat.h"

namespace {

double read_number(const char* at, int32_t length) {
  double v = 0;
  if (length >= 8) std::memcpy(&v, at, sizeof v);
  else wzrftrc(at, length, &v);
  return v;
}

int32_t compare_numbers(double a, double b) {
  const bool ma = is_missing(a), mb = is_missing(b);
  if (ma || mb) {
    if (!ma) return 1;
    if (!mb) return -1;
    const int32_t oa = missing_order(a), ob = missing_order(b);
    return oa < ob ? -1 : oa > ob ? 1 : 0;
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

int32_t sqxscbb(const void* row_a, const void* row_b, const group_key* keys, int32_t count) {
  const auto* a = static_cast<const char*>(row_a);
  const auto* b = static_cast<const char*>(row_b);
  for (int32_t i = 0; i < count; ++i) {
    const group_key& k = keys[i];
    // Rows of one group mostly hold the same bytes: equal bytes are an equal value of
    // either type (a number decodes to the same value, a missing value to the same kind).
    if (std::memcmp(a + k.offset, b + k.offset, static_cast<size_t>(k.length)) == 0) continue;
    int32_t r;
    if (k.type == 2) {
      r = std::memcmp(a + k.offset, b + k.offset, static_cast<size_t>(k.length));
      r = r < 0 ? -1 : r > 0 ? 1 : 0;
    } else {
      r = compare_numbers(read_number(a + k.offset, k.length), read_number(b + k.offset, k.length));
    }
    if (r != 0) return r;
  }
  return 0;
}

void sqxspgk(const summary_state* s, char* destination, const QxSt* step) {
  const auto* row = static_cast<const char*>(step->rows[1]);
  if (row == nullptr) return;
  for (int32_t i = 0; i < s->group_count; ++i) {
    const group_key& k = s->groups[i];
    const char* at = row + k.offset;
    if (k.type != 2 && k.length == 8) {
      // Zeros of either sign are one group value.
      double v;
      std::memcpy(&v, at, sizeof v);
      if (!is_missing(v) && v == 0) v = 0;
      std::memcpy(destination, &v, sizeof v);
    } else {
      std::memcpy(destination, at, static_cast<size_t>(k.length));
    }
    destination += k.length;
  }
}
