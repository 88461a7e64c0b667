// Comparing two column values: blank-padded for character values, the host's missing-value
// order for numbers, and the statement's collating sequence where one is loaded.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

namespace {

int32_t sign(int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// The shorter text compares as if padded with blanks.
int32_t padded_compare(const uint8_t* a, int32_t la, const uint8_t* b, int32_t lb) {
  int32_t common = la < lb ? la : lb;
  for (int32_t i = 0; i < common; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  // Equal up to the shorter length, so the longer text's tail decides against blanks. "AB" and "AB
  // " are equal, but "AB" followed by a tab (9, below blank's 32) orders before "AB".
  for (int32_t i = common; i < la; ++i)
    if (a[i] != ' ') return a[i] < ' ' ? -1 : 1;
  for (int32_t i = common; i < lb; ++i)
    if (b[i] != ' ') return b[i] < ' ' ? 1 : -1;
  return 0;
}

// Lengths 1 to 7 are shortened numbers that wzrftrc widens; any other length, zero and negative
// included, reads a full 8 bytes. The memcpy allows for a value at an unaligned row offset.
double numeric_value(const void* value, int32_t length) {
  double d = 0;
  if (length >= 8 || length <= 0) {
    std::memcpy(&d, value, sizeof d);
  } else {
    wzrftrc(value, length, &d);
  }
  return d;
}

}  // namespace

// A missing value has all of its top 16 bits set, which makes it a NaN. Both < and > are false for
// a NaN, so the bits must be tested before the numbers are compared. Missing orders below every
// number.
int32_t host_compare(double a, double b) {
  uint64_t x = 0, y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  bool ma = (x >> 48) == 0xFFFF;
  bool mb = (y >> 48) == 0xFFFF;
  if (!ma && !mb) return a < b ? -1 : a > b ? 1 : 0;
  if (!ma) return 1;
  if (!mb) return -1;
  // Two missing values order by the negated signed byte in bits 40 to 47: 0xD1 is -47 and gives
  // 47, 0xBE is -66 and gives 66, so the first orders lower. Lower bits don't count.
  int32_t ka = -static_cast<int8_t>((x >> 40) & 0xFF);
  int32_t kb = -static_cast<int8_t>((y >> 40) & 0xFF);
  return ka < kb ? -1 : ka > kb ? 1 : 0;
}

int32_t sqxcmp2(const void* a, const void* b, int32_t length_a, int32_t length_b, int32_t type) {
  if (type == 1) return host_compare(numeric_value(a, length_a), numeric_value(b, length_b));
  return sign(padded_compare(static_cast<const uint8_t*>(a), length_a, static_cast<const uint8_t*>(b), length_b));
}

int32_t xlat_compare(SQLGCB* gcb, const char* a, int32_t la, const char* b, int32_t lb) {
  if (la < 0) la = static_cast<int32_t>(std::strlen(a));
  if (lb < 0) lb = static_cast<int32_t>(std::strlen(b));
  const uint8_t* table = gcb->opts.sortseq_tables;
  int32_t common = la < lb ? la : lb;
  // Translation goes through fixed stack buffers, 100 bytes at a time: a common length of 250
  // takes blocks of 100, 100 and 50. The first differing block settles the result, and later ones
  // are not translated.
  for (int32_t at = 0; at < common; at += 100) {
    int32_t n = common - at < 100 ? common - at : 100;
    uint8_t ca[100], cb[100];
    for (int32_t i = 0; i < n; ++i) {
      ca[i] = table ? table[static_cast<uint8_t>(a[at + i])] : static_cast<uint8_t>(a[at + i]);
      cb[i] = table ? table[static_cast<uint8_t>(b[at + i])] : static_cast<uint8_t>(b[at + i]);
    }
    if (int32_t c = std::memcmp(ca, cb, static_cast<size_t>(n)); c != 0) return sign(c);
  }
  // The tail is tested untranslated, and a nonblank byte there makes the longer text the greater,
  // whatever its place in the table.
  for (int32_t i = common; i < la; ++i)
    if (a[i] != ' ') return 1;
  for (int32_t i = common; i < lb; ++i)
    if (b[i] != ' ') return -1;
  return 0;
}

// Numbers bypass the collating table, since translating their bytes would destroy the value.
int32_t sqxcseq(SQLGCB* gcb, const void* a, const void* b, int32_t length_a, int32_t length_b, int32_t type) {
  if (type != 1 && gcb->opts.sortseq_tables != nullptr)
    return xlat_compare(gcb, static_cast<const char*>(a), length_a, static_cast<const char*>(b), length_b);
  return sqxcmp2(a, b, length_a, length_b, type);
}
