// One call of a library function as its routine sees it, and the table entry that
// describes a function. Shared by the function families of the library.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/abi/m030_formats.h"
#include "host/abi/m038_functions.h"
#include "host/datetime/calendar.h"

namespace qen::host::fn {

// Whether a number can be converted to a 32-bit integer (false for NaN and infinities):
// an argument is range-checked before it is converted, never after.
inline bool fits_int32(double v) { return v >= -2147483648.0 && v < 2147483648.0; }

// One call as the routines see it.
struct call {
  fn_args* a;
  void* result;
  bool character_result;
  int n() const { return a->count > 0 ? a->count - 1 : 0; }
  bool numeric(int i) const { return a->slot[i].code == 1 || a->slot[i].code == 5; }
  double num(int i) const {
    if (!numeric(i) || a->slot[i].value == nullptr) return cal::missing();
    double v;
    std::memcpy(&v, a->slot[i].value, 8);
    return v;
  }
  bool miss(int i) const { return cal::is_missing(num(i)); }
  std::string_view text(int i) const {
    if (numeric(i) || a->slot[i].value == nullptr) return {};
    auto* t = static_cast<const fn_text*>(a->slot[i].value);
    return t->text ? std::string_view(t->text, t->length) : std::string_view();
  }
  // Any argument as text: numbers as BEST12. without blanks.
  std::string any_text(int i) const {
    if (!numeric(i)) return std::string(text(i));
    double v = num(i);
    char b[12];
    zfmb(v, b);
    std::string s(b, 12);
    size_t f = s.find_first_not_of(' ');
    return f == std::string::npos ? "" : s.substr(f);
  }
  int32_t put(double v) const {
    std::memcpy(result, &v, 8);
    return 0;
  }
  // A character result: the text, blank padded to the capacity; its length is the
  // text's own (one blank at least: a character value is never empty), so that a
  // concatenation or comparison sees the value the function made.
  int32_t put(std::string_view s) const {
    auto* t = static_cast<fn_text*>(result);
    size_t n = std::min<size_t>(s.size(), t->capacity);
    if (n) std::memmove(t->text, s.data(), n);
    if (t->capacity > n) std::memset(t->text + n, ' ', t->capacity - n);
    t->length = static_cast<uint16_t>(n > 0 || t->capacity == 0 ? n : 1);
    return 0;
  }
  int32_t missing() const { return character_result ? put(std::string_view()) : put(cal::missing()); }
  // Argument i (from 1) is outside the function's domain.
  int32_t bad(int i) const {
    missing();
    a->slot[i].flags |= 0x1;
    return kFnBadArgument + i;
  }
};

using routine = int32_t (*)(const call& c);

struct entry {
  const char* name;
  int16_t min_args, max_args;
  uint32_t flags;
  uint32_t arg_types;
  routine run;
};

inline constexpr uint32_t N = 1, C = 2, A = 3;
constexpr uint32_t types(std::initializer_list<uint32_t> t) {
  uint32_t v = 0;
  int s = 0;
  for (uint32_t x : t) {
    v |= x << s;
    s += 3;
  }
  return v;
}
inline constexpr uint32_t kChar = kFnCharacter;

struct unary_kernel;

// The families of the library.
std::vector<entry> numeric_functions();
// The kernel of a numeric function of one argument, by its table routine (else null).
const unary_kernel* numeric_kernel(routine r);
std::vector<entry> statistics_functions();
std::vector<entry> distribution_functions();
std::vector<entry> date_functions();
std::vector<entry> character_functions();

}  // namespace qen::host::fn
