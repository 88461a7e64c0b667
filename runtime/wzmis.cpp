// Missing values and the small numeric helpers that order them.
#include "runtime/wzmis.h"

#include <cstring>

namespace {
uint64_t bits_of(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
}  // namespace

int32_t wzmis(double value) { return (bits_of(value) >> 48) == 0xFFFFu ? 1 : 0; }

int32_t wzmisord(double value) {
  uint64_t b = bits_of(value);
  if ((b >> 48) != 0xFFFFu) return 0;
  return -static_cast<int32_t>(static_cast<int8_t>((b >> 40) & 0xFF));
}

int32_t wzbcoff(const void* a, const void* b, int32_t length, int32_t offset) {
  auto pa = static_cast<const uint8_t*>(a) + offset;
  auto pb = static_cast<const uint8_t*>(b) + offset;
  if (length < 0) {
    double x, y;
    std::memcpy(&x, pa, 8);
    std::memcpy(&y, pb, 8);
    // a is missing by its missing order (an order of 0 counts as a number); b by its
    // upper 16 bits.
    int32_t ox = wzmisord(x);
    if (ox != 0) {
      if (!wzmis(y)) return -1;
      int32_t oy = wzmisord(y);
      return ox < oy ? -1 : ox > oy ? 1 : 0;
    }
    if (wzmis(y)) return 1;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (length == 0) {
    int32_t x, y;
    std::memcpy(&x, pa, 4);
    std::memcpy(&y, pb, 4);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  int c = std::memcmp(pa, pb, static_cast<size_t>(length));
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int32_t min(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t max(int32_t a, int32_t b) { return a > b ? a : b; }
// The first unless it is below the second, so an unordered pair gives the second.
double qen::runtime::fmax(double a, double b) { return !(a < b) ? a : b; }

void vzfdl(double value, double* array, int32_t count) {
  for (int32_t i = 0; i < count; ++i) array[i] = value;
}

void vzfol(const void* value, int32_t element_length, void* destination, int32_t count) {
  auto* d = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i) std::memcpy(d + static_cast<size_t>(i) * element_length, value, static_cast<size_t>(element_length));
}
