// Integer writers for fixed-width fields and the integer parser.
#include "runtime/zitoa.h"

#include <cstring>

// Converts between integers and decimal text in caller buffers, without writing a NUL. The writers
// take digits from the low end by remainder; the signed ones share a scratch conversion and differ
// only in where they place its result. The parser runs forwards and reports through its state how
// the scan ended.
void zitoa(int32_t value, int32_t width, char* buffer) {
  uint32_t v = value < 0 ? 0u : static_cast<uint32_t>(value);
  for (int32_t i = width - 1; i >= 0; --i) {
    buffer[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
}

namespace {

// Digits of |value| into the end of tmp; returns the start index.
int digits64(int64_t value, char (&tmp)[24]) {
  // Negating in unsigned arithmetic keeps the smallest int64_t well defined. Its 19 digits and
  // sign take 20 of the 24 bytes.
  uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  int p = 24;
  // The body runs at least once, so zero yields the digit 0.
  do {
    tmp[--p] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (value < 0) tmp[--p] = '-';
  return p;
}

int32_t write_right(int64_t value, char* buffer, int32_t width) {
  char tmp[24];
  int p = digits64(value, tmp);
  int32_t n = 24 - p;
  if (width <= 0) return 0;
  // The sign counts toward the width: -123 needs 4 bytes, so width 3 gives "***" and width 6 gives
  // two blanks before it.
  if (n > width) {
    std::memset(buffer, '*', static_cast<size_t>(width));
    return static_cast<int32_t>(0x8000200Du);
  }
  std::memset(buffer, ' ', static_cast<size_t>(width - n));
  std::memcpy(buffer + (width - n), tmp + p, static_cast<size_t>(n));
  return 0;
}

}  // namespace

int32_t wzcichr(int32_t value, char* buffer) {
  char tmp[24];
  int p = digits64(value, tmp);
  std::memcpy(buffer, tmp + p, static_cast<size_t>(24 - p));
  return 24 - p;
}

int32_t wzclchr(int32_t value, char* buffer, int32_t width) { return write_right(value, buffer, width); }
int32_t wzcmchr(int64_t value, char* buffer, int32_t width) { return write_right(value, buffer, width); }

int32_t zatoi(const char* text, int32_t length, int32_t sign_flag, int32_t* end, int32_t* value) {
  if (length < 0) length = text ? static_cast<int32_t>(std::strlen(text)) : 0;
  int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  bool signed_ = false;
  // Blanks may follow the sign as well, so "- 12" parses as -12. Without sign_flag a sign stops
  // the scan with state 1.
  if (sign_flag && i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    signed_ = true;
    ++i;
    while (i < length && text[i] == ' ') ++i;
  }
  int32_t state = signed_ ? 2 : 1;
  int64_t v = 0;
  bool overflow = false;
  while (i < length && text[i] >= '0' && text[i] <= '9') {
    // After an overflow the remaining digits are still consumed, so end lies behind the whole
    // number, while the value stays 0.
    if (!overflow) {
      v = v * 10 + (text[i] - '0');
      // Testing after each digit keeps v far below the 64-bit limit.
      if (v > 2147483647) {
        overflow = true;
        v = 0;
      }
    }
    ++i;
    state = overflow ? 3 : 0;
  }
  if (end) *end = i;
  if (value) *value = static_cast<int32_t>(negative ? -v : v);
  return state;
}
