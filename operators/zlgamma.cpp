// Logarithms of the gamma and beta functions, the Stirling correction and log(1 + x)
// for small x, as the incomplete beta function needs them.
#include <cmath>

#include "operators/zprt.h"

namespace {

constexpr double kEpsilon = 1.110223024625157e-16;
constexpr double kLogSqrtTwoPi = 0.9189385332046728;
constexpr double kLogGammaHalfInteger = -0.12078223763524522;  // log Gamma(1.5)

// Numerator and denominator coefficients, constant term first. kP/kQ is used in x - 1 for x below
// 1.5, kR/kS in x - 2 from 1.5 up.
constexpr double kP[7] = {-0.5772156649015329, -0.8017986934675778, 0.2079812846119617, 0.7494577256954738,
                          0.36252537533106266, 0.05692342633165193, 0.002126546376940967};
constexpr double kQ[7] = {1, 2.8139668163177345, 2.9550965510668346, 1.4276752135116328,
                          0.31469269123782706, 0.026724016735058816, 0.0005124543681927987};
constexpr double kR[7] = {0.42278433509846713, 0.9712118746069075, 0.8058203645027399, 0.3098673634213962,
                          0.05678875296955259, 0.004410493669232917, 9.627912858833401e-05};
constexpr double kS[7] = {1, 1.5344580849517535, 0.8949255863507323, 0.24611091348667924,
                          0.03194668377437606, 0.0016767266689027731, 2.1326962979603636e-05};

// Horner's rule from the highest power down.
double poly(const double (&c)[7], double x) {
  double r = c[6];
  for (int i = 5; i >= 0; --i) r = r * x + c[i];
  return r;
}

}  // namespace

// The tail of Stirling's series in odd powers of 1/x, cut after x^-11, so it holds only for large
// x; callers here pass 15 or more.
double zlgbern(double x) {
  const double y = 1 / x;
  const double f = y * y;
  return y * (0.08333333333333333 +
              f * (-0.002777777777777778 +
                   f * (0.0007936507936507937 +
                        f * (-0.0005952380952380953 + f * (0.0008417508417508417 + f * (-0.0019175269175269176))))));
}

// Shifts x into 1..2, keeping Gamma(incoming) = f * Gamma(x); zero or less returns the marker -99.
double zlgamma(double x) {
  if (x <= 0) return -99;
  if (std::fabs(x - 1) < kEpsilon || std::fabs(x - 2) < kEpsilon) return 0;
  if (x >= 15) return zlgbern(x) + (x - 0.5) * std::log(x) - x + kLogSqrtTwoPi;
  const double incoming = x;
  double f = 1;
  while (x < 1) {
    f /= x;
    x += 1;
  }
  // For 5, f becomes 4 * 3 * 2 = 24 and x ends at 2, giving log 24.
  while (x > 2) {
    x -= 1;
    f *= x;
  }
  const double half = incoming - 0.5;
  // A half-integer always reduces to 1.5: 3.5 gives f = 2.5 * 1.5 = 3.75.
  if (std::fabs(half - std::round(half)) < kEpsilon) return std::log(f) + kLogGammaHalfInteger;
  if (x < 1.5) {
    // The factor l makes the result vanish exactly at 1, where log Gamma is zero.
    const double l = x - 1;
    return std::log(f) + l * poly(kP, l) / poly(kQ, l);
  }
  const double g = x - 2;
  return std::log(f) + g * poly(kR, g) / poly(kS, g);
}

double zlbeta(double a, double b) {
  if (a <= 0 || b <= 0) return 99;
  // Beta is symmetric; the larger parameter in a decides whether Stirling applies.
  if (a < b) std::swap(a, b);
  if (a < 15) return zlgamma(a) + zlgamma(b) - zlgamma(a + b);
  const double s = a + b;
  // Stirling for a and s with their large terms cancelled on paper, which keeps digits that
  // subtracting two big logarithms would lose.
  return b + (s - 0.5) * zln1px(-b / s) - b * std::log(a) + zlgamma(b) + zlgbern(a) - zlgbern(s);
}

double zln1px(double x) {
  if (std::fabs(x) > 0.03125) return std::log(1 + x);
  // With e = 2x / (2 + x), log(1 + x) is e + e^3/12 + ..., so 1 + x never rounds away a tiny x.
  const double e = x / (1 + x / 2);
  const double q = e * e;
  return e + e * q * (0.08333333333333427 - 0.0023812878804825234 * q) / (1 - 0.178575454351365 * q);
}
