// Numeric conversions of module 0: short stored numerics, byte-comparable sort keys
// and number text.
//
// A numeric stored in fewer than 8 bytes keeps the most significant bytes of the double
// (sign, exponent and the high part of the mantissa); reading it back zero-fills the rest.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/abi/m000_kernel.h"
#include "host/kernel/kernel.h"

namespace qen::host {
namespace {

int32_t k_wzrftrc(const void* stored, int32_t length, double* value) {
  if (length < 3 || length > 8) return static_cast<int32_t>(0x80002010u);
  uint8_t bytes[8] = {0};
  std::memcpy(bytes + (8 - length), stored, static_cast<size_t>(length));
  std::memcpy(value, bytes, 8);
  return 0;
}

int32_t k_wzcftrc(double value, int32_t length, void* destination) {
  if (length < 3 || length > 8) return static_cast<int32_t>(0x80002010u);
  uint8_t bytes[8];
  std::memcpy(bytes, &value, 8);
  std::memcpy(destination, bytes + (8 - length), static_cast<size_t>(length));
  return 0;
}

// Positive numbers: sign bit flipped; negative numbers and missing values (which carry
// the sign bit): every bit flipped. Big-endian, so unsigned byte order is numeric order
// with the missing values below every number.
void k_wzcsdbl(double value, uint8_t* key) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  if (value == 0.0) bits = 0;  // -0.0 sorts with 0.0
  bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
  for (int i = 7; i >= 0; --i) {
    key[i] = static_cast<uint8_t>(bits & 0xFF);
    bits >>= 8;
  }
}

double k_wzrsdbl(const uint8_t* key) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | key[i];
  bits = (bits & 0x8000000000000000ull) ? bits & ~0x8000000000000000ull : ~bits;
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

bool parse_number(const char* text, int32_t length, double* value) {
  if (text == nullptr) return false;
  std::string s = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
  size_t b = s.find_first_not_of(' ');
  size_t e = s.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  s = s.substr(b, e - b + 1);
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != 0 || errno == ERANGE || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

int32_t k_wzifmn(const char* text, int32_t length, double* value) {
  return parse_number(text, length, value) ? 0 : static_cast<int32_t>(0x80002011u);
}

// Nonzero when the text is not a number; word 2 receives its value as a signed 32-bit
// integer (a decimal point is accepted and the fraction dropped).
int32_t k_wzrlchr(const char* text, int32_t length, int32_t, int32_t* word1, int32_t* word2) {
  double v;
  if (!parse_number(text, length, &v) || v > 2147483647.0 || v < -2147483648.0) return 1;
  if (word1) *word1 = 0;
  if (word2) *word2 = static_cast<int32_t>(v);
  return 0;
}

registrar r([] {
  QEN_PROVIDE(wzrftrc, &k_wzrftrc);
  QEN_PROVIDE(wzcftrc, &k_wzcftrc);
  QEN_PROVIDE(wzcsdbl, &k_wzcsdbl);
  QEN_PROVIDE(wzrsdbl, &k_wzrsdbl);
  QEN_PROVIDE(wzifmn, &k_wzifmn);
  QEN_PROVIDE(wzrlchr, &k_wzrlchr);
});

}  // namespace
}  // namespace qen::host
