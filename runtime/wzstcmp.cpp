// Comparisons of blank-padded texts. Case folding goes through the host's upper-case
// table; under a multi-byte locale the folding comparisons belong to the host's
// character-set services, which know where a character ends.
#include "runtime/wzstcmp.h"

#include "host/abi/m004_charset.h"

namespace {

const uint8_t* fold_table() { return qen::binding::g_global->upcase; }
bool multibyte() { return qen::binding::g_global->locale.multibyte != 0; }

// Shared walk: `fold` null compares bytes as they stand.
int32_t compare(const char* a, int32_t a_length, const char* b, int32_t b_length, const uint8_t* fold) {
  if (a == nullptr) a_length = 0;
  if (b == nullptr) b_length = 0;
  if (a_length < 0) a_length = 0;
  if (b_length < 0) b_length = 0;
  auto ua = reinterpret_cast<const uint8_t*>(a);
  auto ub = reinterpret_cast<const uint8_t*>(b);
  int32_t common = a_length < b_length ? a_length : b_length;
  for (int32_t i = 0; i < common; ++i) {
    uint8_t x = fold ? fold[ua[i]] : ua[i];
    uint8_t y = fold ? fold[ub[i]] : ub[i];
    if (x != y) return x > y ? i + 1 : -(i + 1);
  }
  // The longer text's tail against blanks: a byte above blank makes that text greater.
  if (a_length > common) {
    for (int32_t i = common; i < a_length; ++i) {
      uint8_t x = fold ? fold[ua[i]] : ua[i];
      if (x != ' ') return x > ' ' ? i + 1 : -(i + 1);
    }
  } else {
    for (int32_t i = common; i < b_length; ++i) {
      uint8_t y = fold ? fold[ub[i]] : ub[i];
      if (y != ' ') return y > ' ' ? -(i + 1) : i + 1;
    }
  }
  return 0;
}

}  // namespace

int32_t wzstcmn(const char* a, int32_t a_length, const char* b, int32_t b_length, int32_t flag) {
  if (multibyte()) return wzsxcmn(a, a_length, b, b_length, flag);
  return compare(a, a_length, b, b_length, fold_table());
}

int32_t wzstcom(const char* a, int32_t a_length, const char* b, int32_t b_length) {
  return compare(a, a_length, b, b_length, nullptr);
}

int32_t wzsteqn(const char* a, int32_t a_length, const char* b, int32_t b_length) {
  if (multibyte()) return wzsxeqn(a, a_length, b, b_length);
  if (a_length != b_length) return 0;
  if (a_length <= 0) return 1;
  const uint8_t* fold = fold_table();
  auto ua = reinterpret_cast<const uint8_t*>(a);
  auto ub = reinterpret_cast<const uint8_t*>(b);
  for (int32_t i = 0; i < a_length; ++i)
    if (fold[ua[i]] != fold[ub[i]]) return 0;
  return 1;
}

int32_t wzbcup(const char* a, const char* b, int32_t n) {
  const uint8_t* fold = fold_table();
  auto ua = reinterpret_cast<const uint8_t*>(a);
  auto ub = reinterpret_cast<const uint8_t*>(b);
  for (int32_t i = 0; i < n; ++i) {
    int32_t d = static_cast<int32_t>(fold[ua[i]]) - static_cast<int32_t>(fold[ub[i]]);
    if (d != 0) return d;
  }
  return 0;
}
