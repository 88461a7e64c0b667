// Statistics over the arguments of a call (SUM, MEAN, N, NMISS, STD ...): missing
// arguments are left out; with none left the result is missing.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/functions/call.h"

namespace qen::host::fn {
namespace {

// Statistics over the non-missing arguments.
template <int K>
int32_t stat(const call& c) {
  // K selects the statistic at compile time and must agree with the case labels below and with the
  // rows of statistics_functions.
  std::vector<double> v;
  int missing = 0;
  for (int i = 1; i <= c.n(); ++i) {
    if (c.miss(i)) ++missing;
    else v.push_back(c.num(i));
  }
  // Kept as a double so that the quotients below are not integer divisions.
  double n = static_cast<double>(v.size());
  // N and NMISS answer before the empty test, so a call with only missing arguments still gives a
  // count: N is 0 and NMISS is the number of arguments.
  if (K == 3) return c.put(n);                       // N
  if (K == 4) return c.put(static_cast<double>(missing));  // NMISS
  // Also protects v[0] on the next line.
  if (v.empty()) return c.missing();
  double sum = 0, mn = v[0], mx = v[0];
  for (double x : v) {
    sum += x;
    mn = std::min(mn, x);
    mx = std::max(mx, x);
  }
  double mean = sum / n;
  // The deviations need the finished mean, hence a second pass. For 2, 4, 6 the mean is 4, css is
  // 8 and uss is 56, so VAR is 4 and STD is 2.
  double css = 0, uss = 0, m3 = 0, m4 = 0;
  for (double x : v) {
    css += (x - mean) * (x - mean);
    uss += x * x;
  }
  switch (K) {
    case 0: return c.put(sum);
    case 1: return c.put(mean);
    case 2: return c.put(mn);
    case 5: return c.put(mx);
    case 6: return c.put(mx - mn);
    case 7: return n < 2 ? c.missing() : c.put(css / (n - 1));                  // VAR
    case 8: return n < 2 ? c.missing() : c.put(std::sqrt(css / (n - 1)));       // STD
    // The result is a percentage of the mean, so a zero mean gives missing instead of a division
    // by zero.
    case 9: return c.put(css);
    case 10: return c.put(uss);
    case 11: return n < 2 || mean == 0 ? c.missing() : c.put(100 * std::sqrt(css / (n - 1)) / mean);  // CV
    case 12: return n < 2 ? c.missing() : c.put(std::sqrt(css / (n - 1)) / std::sqrt(n));            // STDERR
    case 13: {  // SKEWNESS
      // The factor below divides by n - 2, so three values are the least that work.
      if (n < 3) return c.missing();
      double s = std::sqrt(css / (n - 1));
      // Equal values have no spread, and standardising them would divide zero by zero.
      if (s == 0) return c.missing();
      for (double x : v) m3 += std::pow((x - mean) / s, 3);
      return c.put(n / ((n - 1) * (n - 2)) * m3);
    }
    case 14: {  // KURTOSIS
      // Four values are needed because n - 3 is a divisor.
      if (n < 4) return c.missing();
      double s = std::sqrt(css / (n - 1));
      if (s == 0) return c.missing();
      for (double x : v) m4 += std::pow((x - mean) / s, 4);
      // The subtracted term corrects for sample size and makes this excess kurtosis, near 0 for
      // normal data. For 1, 2, 3, 4, m4 is 3.69 and the result is 12.3 - 13.5 = -1.2.
      return c.put(n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * m4 - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
    }
  }
  return c.missing();
}


}  // namespace

// The least count of 1 makes the library refuse a call without arguments before stat runs.
std::vector<entry> statistics_functions() {
  return {
      {"CSS", 1, 32767, 0, N, &stat<9>},
      {"CV", 1, 32767, 0, N, &stat<11>},
      {"KURTOSIS", 1, 32767, 0, N, &stat<14>},
      {"MAX", 1, 32767, 0, N, &stat<5>},
      {"MEAN", 1, 32767, 0, N, &stat<1>},
      {"MIN", 1, 32767, 0, N, &stat<2>},
      {"N", 1, 32767, 0, N, &stat<3>},
      {"NMISS", 1, 32767, 0, N, &stat<4>},
      {"RANGE", 1, 32767, 0, N, &stat<6>},
      {"SKEWNESS", 1, 32767, 0, N, &stat<13>},
      {"STD", 1, 32767, 0, N, &stat<8>},
      {"STDERR", 1, 32767, 0, N, &stat<12>},
      {"SUM", 1, 32767, 0, N, &stat<0>},
      {"USS", 1, 32767, 0, N, &stat<10>},
      {"VAR", 1, 32767, 0, N, &stat<7>},
  };
}

}  // namespace qen::host::fn
