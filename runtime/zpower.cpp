// The power function: exact repeated squaring for integral exponents of moderate size,
// the library power otherwise, with overflow found before it happens.
#include "runtime/zpower.h"

#include <cmath>

#include "host/abi/binding.h"

// Raises x to the power y by settling special cases first, then using an estimated logarithm of
// the result to catch overflow and underflow, and only then computing on |x|. A negative base with
// an odd exponent gets its sign back at the end. The host global must be set before the call,
// since the missing value is read from it at once.
double zpower(double x, double y, int32_t* error) {
  if (error) *error = 0;
  const double missing = qen::binding::g_global->std_missing;
  auto fail = [&](int32_t code) {
    if (error) *error = code;
    return missing;
  };
  if (x == 0.0) return y > 0 ? 0.0 : fail(3);
  if (y == 1.0) return x;
  if (y == 0.0) return 1.0;
  double ay = std::fabs(y);
  // The upper bound also keeps the later cast to uint32_t in range.
  bool integral = ay < 2147483647.0 && ay == std::floor(ay);
  bool odd = integral && std::fmod(ay, 2.0) == 1.0;
  if (x < 0 && !integral) return fail(2);
  double ax = std::fabs(x);
  bool negate = x < 0 && odd;
  if (ax == 1.0) return negate ? -1.0 : 1.0;
  if (ay >= 1.3407807929943e154) {
    if ((ax <= 1.0 && y > 0) || (ax > 1.0 && y < 0)) return 0.0;
    return fail(1);
  }
  double t = y * std::log(ax) * 1.0000000000000007;
  if (t >= 709.78271289339) return fail(1);
  if (t <= -708.3964185) return 0.0;
  double r;
  if (integral && std::fabs(t) < 72.0873067782343) {
    uint32_t n = static_cast<uint32_t>(ay);
    double base = ax;
    r = 1.0;
    // Each set bit of n multiplies in one square: for exponent 5, binary 101, r collects base and
    // base to the 4th.
    while (n) {
      if (n & 1u) r *= base;
      base *= base;
      n >>= 1;
    }
    if (y < 0) r = 1.0 / r;
  } else {
    r = std::pow(ax, y);
  }
  return negate ? -r : r;
}
