// Numeric functions of the library: one-argument functions with their domains, rounding,
// remainders, truncation to a stored length and the digamma function.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/functions/probability.h"
#include "host/functions/call.h"
#include "host/functions/library.h"

namespace qen::host::fn {
namespace {

// Numeric functions of one argument with a domain check.
template <double (*F)(double), bool (*Ok)(double)>
int32_t unary(const call& c) {
  // The missing test comes before the value is read, so a missing argument gives a missing result
  // and is not reported as a domain error.
  if (c.miss(1)) return c.missing();
  double x = c.num(1);
  if (!Ok(x)) return c.bad(1);
  double r = F(x);
  // Catches what the domain test cannot, such as overflow: EXP of 1000 passes any() but comes out
  // infinite, so argument 1 is reported as invalid.
  if (!std::isfinite(r)) return c.bad(1);
  return c.put(r);
}
bool any(double) { return true; }
bool nonneg(double x) { return x >= 0; }
bool positive(double x) { return x > 0; }
bool unit(double x) { return x >= -1 && x <= 1; }
// Rejects zero and the negative integers, where the gamma function has poles. Negative fractions
// pass: -2 is refused, -2.5 is accepted.
bool gamma_ok(double x) { return !(x <= 0 && x == std::floor(x)); }
double sign_of(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
double int_of(double x) { return std::trunc(x); }
double fuzz_of(double x) {
  // Snaps to the nearest integer only within 1e-12: 2.9999999999999 becomes 3, while 2.999 is
  // returned unchanged.
  double r = std::round(x);
  return std::fabs(x - r) <= 1e-12 ? r : x;
}
double log2_of(double x) { return std::log2(x); }

int32_t f_round(const call& c) {
  // ROUND takes one or two arguments, so the count is tested before argument 2 is touched. Without
  // a second argument the unit is 1.
  if (c.miss(1) || (c.n() > 1 && c.miss(2))) return c.missing();
  double x = c.num(1), u = c.n() > 1 ? c.num(2) : 1.0;
  if (u < 0) return c.bad(2);
  // A zero unit means no rounding, and returning here also keeps the division below from dividing
  // by zero.
  if (u == 0) return c.put(x);
  double q = x / u;
  // Round half away from zero, forgiving the representation error of q.
  double r = std::round(q * (1 + 1e-15));
  // With x = 2.345 and u = 0.01, q is about 234.5. Even if the division lands just under the half,
  // the nudge lifts it, r becomes 235, and the product is printed and read back as 2.35.
  double v = r * u;
  // A unit like 0.01 leaves binary noise: cut it by printing to 15 digits.
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", v);
  return c.put(std::strtod(b, nullptr));
}

int32_t f_mod(const call& c) {
  if (c.miss(1) || c.miss(2)) return c.missing();
  double y = c.num(2);
  if (y == 0) return c.bad(2);
  // fmod gives the result the sign of the first argument: MOD(-7, 3) is -1, not 2.
  return c.put(std::fmod(c.num(1), y));
}


int32_t f_digamma(const call& c) {
  if (c.miss(1)) return c.missing();
  double x = c.num(1);
  if (x <= 0 && x == std::floor(x)) return c.bad(1);
  // Reflection turns a negative x into an argument above 1, which digamma() needs because its loop
  // steps upwards from x. The poles were refused above, so the tangent is not taken at a whole
  // multiple of pi.
  if (x < 0) return c.put(digamma(1 - x) - M_PI / std::tan(M_PI * x));
  return c.put(digamma(x));
}
// TRUNC(x, length): the number as stored in length bytes (3..8).
int32_t f_trunc(const call& c) {
  if (c.miss(1) || c.miss(2)) return c.missing();
  double n = c.num(2);
  // Checked before the cast, so keep lies in 3..8 and the loop below stays inside b. A fractional
  // length is cut: 4.7 keeps 4 bytes.
  if (n < 3 || n > 8) return c.bad(2);
  double x = c.num(1);
  uint8_t b[8];
  std::memcpy(b, &x, 8);
  // For length 3 the loop clears b[0] to b[4] and leaves the sign, the exponent and the top of the
  // mantissa. For length 8 it clears nothing.
  int keep = static_cast<int>(n);
  for (int i = 0; i < 8 - keep; ++i) b[i] = 0;   // little-endian: the low mantissa bytes first
  std::memcpy(&x, b, 8);
  return c.put(x);
}

// The kernel of unary<F, Ok>, for the code generator.
struct known_kernel {
  // The search key: the same instantiation of unary that the function table stores as its run
  // routine.
  routine r;
  unary_kernel k;
};
template <double (*F)(double), bool (*Ok)(double)>
known_kernel kernel() {
  return {&unary<F, Ok>, {F, Ok}};
}

}  // namespace

// Finds the kernel by comparing routine addresses. The pointer returned leads into a static array,
// so it stays valid after the call and must not be freed.
const unary_kernel* numeric_kernel(routine r) {
  static const known_kernel known[] = {
      kernel<std::fabs, any>(),  kernel<std::acos, unit>(),     kernel<std::asin, unit>(),
      kernel<std::atan, any>(),  kernel<std::ceil, any>(),      kernel<std::cos, any>(),
      kernel<std::cosh, any>(),  kernel<std::erf, any>(),       kernel<std::erfc, any>(),
      kernel<std::exp, any>(),   kernel<std::floor, any>(),     kernel<fuzz_of, any>(),
      kernel<std::tgamma, gamma_ok>(), kernel<int_of, any>(),   kernel<std::lgamma, positive>(),
      kernel<std::log, positive>(), kernel<std::log10, positive>(), kernel<log2_of, positive>(),
      kernel<sign_of, any>(),    kernel<std::sin, any>(),       kernel<std::sinh, any>(),
      kernel<std::sqrt, nonneg>(), kernel<std::tan, any>(),     kernel<std::tanh, any>(),
  };
  for (const known_kernel& k : known)
    if (k.r == r) return &k.k;
  // Reached for routines not built from unary, such as those of ROUND, MOD, TRUNC and DIGAMMA,
  // which therefore have no kernel.
  return nullptr;
}

// Each row holds the name, least and greatest argument count, flags, argument types and routine.
// Row order is free because the library sorts the merged table by name. A new unary row also needs
// its kernel<F, Ok> in numeric_kernel, with the same F and Ok, or unary_kernel_of will not find
// it.
std::vector<entry> numeric_functions() {
  return {
      {"ABS", 1, 1, 0, N, &unary<std::fabs, any>},
      {"ARCOS", 1, 1, 0, N, &unary<std::acos, unit>},
      {"ARSIN", 1, 1, 0, N, &unary<std::asin, unit>},
      {"ATAN", 1, 1, 0, N, &unary<std::atan, any>},
      {"CEIL", 1, 1, 0, N, &unary<std::ceil, any>},
      {"COS", 1, 1, 0, N, &unary<std::cos, any>},
      {"COSH", 1, 1, 0, N, &unary<std::cosh, any>},
      {"ERF", 1, 1, 0, N, &unary<std::erf, any>},
      {"ERFC", 1, 1, 0, N, &unary<std::erfc, any>},
      {"EXP", 1, 1, 0, N, &unary<std::exp, any>},
      {"FLOOR", 1, 1, 0, N, &unary<std::floor, any>},
      {"FUZZ", 1, 1, 0, N, &unary<fuzz_of, any>},
      {"GAMMA", 1, 1, 0, N, &unary<std::tgamma, gamma_ok>},
      {"INT", 1, 1, 0, N, &unary<int_of, any>},
      {"LGAMMA", 1, 1, 0, N, &unary<std::lgamma, positive>},
      {"LOG", 1, 1, 0, N, &unary<std::log, positive>},
      {"LOG10", 1, 1, 0, N, &unary<std::log10, positive>},
      {"LOG2", 1, 1, 0, N, &unary<log2_of, positive>},
      {"MOD", 2, 2, 0, N, &f_mod},
      {"ROUND", 1, 2, 0, N, &f_round},
      {"SIGN", 1, 1, 0, N, &unary<sign_of, any>},
      {"SIN", 1, 1, 0, N, &unary<std::sin, any>},
      {"SINH", 1, 1, 0, N, &unary<std::sinh, any>},
      {"SQRT", 1, 1, 0, N, &unary<std::sqrt, nonneg>},
      {"TAN", 1, 1, 0, N, &unary<std::tan, any>},
      {"TANH", 1, 1, 0, N, &unary<std::tanh, any>},
      {"DIGAMMA", 1, 1, 0, N, &f_digamma},
      {"TRUNC", 2, 2, 0, N, &f_trunc},
  };
}

}  // namespace qen::host::fn
