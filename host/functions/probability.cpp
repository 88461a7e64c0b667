// Distribution functions: series and continued fractions for the incomplete gamma and
// beta functions (to double precision), and inverses by bisection on the distribution.
#include "host/functions/probability.h"

#include <cmath>
#include <limits>

namespace qen::host::fn {

// Using erfc rather than 1 + erf keeps the lower tail accurate, where the sum would cancel to
// zero.
double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

double normal_quantile(double p) {
  // Written as a negation so that a NaN p is turned away too.
  if (!(p > 0 && p < 1)) return std::numeric_limits<double>::quiet_NaN();
  // A rational first guess, then Newton steps on the exact distribution.
  double q = p < 0.5 ? p : 1 - p;
  double t = std::sqrt(-2 * std::log(q));
  // The guess is for the upper tail, so the sign is flipped below for p under one half. For p =
  // 0.975, q is 0.025, t about 2.716 and x about 1.96.
  double x = t - (2.515517 + 0.802853 * t + 0.010328 * t * t) / (1 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
  if (p < 0.5) x = -x;
  for (int i = 0; i < 6; ++i) {
    double e = normal_cdf(x) - p;
    double d = std::exp(-x * x / 2) / std::sqrt(2 * M_PI);
    // Far out the density underflows to zero, and the Newton step would divide by it.
    if (d == 0) break;
    x -= e / d;
  }
  return x;
}

// Two expansions share the work: the series converges quickly for x below a + 1, the continued
// fraction above it. With a = 1 and x = 1 the series sums to e - 1, and the factor 1/e gives
// 0.632.
double gamma_p(double a, double x) {
  if (x <= 0) return 0;
  double lg = std::lgamma(a);
  if (x < a + 1) {
    double sum = 1 / a, term = sum;
    for (int n = 1; n < 1000; ++n) {
      term *= x / (a + n);
      sum += term;
      if (std::fabs(term) < std::fabs(sum) * 1e-16) break;
    }
    return sum * std::exp(-x + a * std::log(x) - lg);
  }
  // Continued fraction for the upper part (modified Lentz).
  double b = x + 1 - a, c = 1 / 1e-300, d = 1 / b, h = d;
  for (int i = 1; i < 1000; ++i) {
    double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    // Keeps the reciprocal below from dividing by zero; c gets the same floor.
    if (std::fabs(d) < 1e-300) d = 1e-300;
    c = b + an / c;
    if (std::fabs(c) < 1e-300) c = 1e-300;
    d = 1 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < 1e-16) break;
  }
  return 1 - std::exp(-x + a * std::log(x) - lg) * h;
}

namespace {
// Each pass applies two coefficients of the fraction, the even one and then the odd one.
// Convergence is judged on the second factor.
double beta_cf(double x, double a, double b) {
  double qab = a + b, qap = a + 1, qam = a - 1, c = 1, d = 1 - qab * x / qap;
  if (std::fabs(d) < 1e-300) d = 1e-300;
  d = 1 / d;
  double h = d;
  for (int m = 1; m < 1000; ++m) {
    int m2 = 2 * m;
    double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < 1e-300) d = 1e-300;
    c = 1 + aa / c;
    if (std::fabs(c) < 1e-300) c = 1e-300;
    d = 1 / d;
    h *= d * c;
    aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < 1e-300) d = 1e-300;
    c = 1 + aa / c;
    if (std::fabs(c) < 1e-300) c = 1e-300;
    d = 1 / d;
    double del = d * c;
    h *= del;
    if (std::fabs(del - 1) < 1e-16) break;
  }
  return h;
}
}  // namespace

// The end points return early, so neither logarithm below sees zero.
double beta_i(double x, double a, double b) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log(1 - x));
  // The fraction converges fast only on this side of the split. Otherwise the symmetry I(x; a, b)
  // = 1 - I(1 - x; b, a) is used.
  if (x < (a + 1) / (a + b + 2)) return front * beta_cf(x, a, b) / a;
  return 1 - front * beta_cf(1 - x, b, a) / b;
}

// Expects x above zero. The recurrence raises x to at least 6, where the asymptotic series is
// accurate: x = 1 takes five steps and subtracts 1 + 1/2 + 1/3 + 1/4 + 1/5.
double digamma(double x) {
  double r = 0;
  while (x < 6) {
    r -= 1 / x;
    x += 1;
  }
  double f = 1 / (x * x);
  return r + std::log(x) - 0.5 / x - f * (1.0 / 12 - f * (1.0 / 120 - f * (1.0 / 252 - f * (1.0 / 240 - f / 132))));
}

double invert(double (*cdf)(double, const double*), const double* params, double p, double lo, double hi) {
  if (!(p > 0 && p < 1)) return std::numeric_limits<double>::quiet_NaN();
  while (cdf(hi, params) < p && hi < 1e300) hi *= 2;
  // Only hi was widened, so lo must already lie at or below the answer. The halving keeps cdf(lo)
  // < p <= cdf(hi) and stops at a relative width of 1e-15, or an absolute one when hi is small.
  for (int i = 0; i < 2000 && hi - lo > 1e-15 * std::fmax(1.0, std::fabs(hi)); ++i) {
    double mid = (lo + hi) / 2;
    if (cdf(mid, params) < p) lo = mid;
    else hi = mid;
  }
  return (lo + hi) / 2;
}

}  // namespace qen::host::fn
