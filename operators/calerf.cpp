// The error function and its complement by W. J. Cody's rational Chebyshev
// approximations, and the standard normal distribution function built on them.
#include <cmath>

#include "operators/zprt.h"

namespace {

// The last entry of kA is the highest-degree coefficient and the others follow in Horner order,
// ending with the constant term. kB has no leading entry because that coefficient is 1; kC with kD
// and kP with kQ are laid out the same way.
constexpr double kA[5] = {3.16112374387056560e00, 1.13864154151050156e02, 3.77485237685302021e02,
                          3.20937758913846947e03, 1.85777706184603153e-1};
constexpr double kB[4] = {2.36012909523441209e01, 2.44024637934444173e02, 1.28261652607737228e03,
                          2.84423683343917062e03};
constexpr double kC[9] = {5.64188496988670089e-1, 8.88314979438837594e00, 6.61191906371416295e01,
                          2.98635138197400131e02, 8.81952221241769090e02, 1.71204761263407058e03,
                          2.05107837782607147e03, 1.23033935479799725e03, 2.15311535474403846e-8};
constexpr double kD[8] = {1.57449261107098347e01, 1.17693950891312499e02, 5.37181101862009858e02,
                          1.62138957456669019e03, 3.29079923573345963e03, 4.36261909014324716e03,
                          3.43936767414372164e03, 1.23033935480374942e03};
constexpr double kP[6] = {3.05326634961232344e-1, 3.60344899949804439e-1, 1.25781726111229246e-1,
                          1.60837851487422766e-2, 6.58749161529837803e-4, 1.63153871373020978e-2};
constexpr double kQ[5] = {2.56852019228982242e00, 1.87295284992346725e00, 5.27905102951428412e-1,
                          6.05183413124413191e-2, 2.33520497626869185e-3};

constexpr double kThreshold = 0.46875;
constexpr double kTiny = 4.2e-16;
constexpr double kBig = 1003.7843389118009;
constexpr double kExpUnderflow = -708.3964185;
constexpr double kOneOverSqrtPi = 0.5641895835477563;

// erfc(y) for y > 0.46875.
double upper_tail(double y) {
  if (y > kBig) return 0;
  if (y <= 4) {
    // den starts as plain y, its leading coefficient being 1, so both polynomials reach the same
    // degree in the same seven steps.
    double num = kC[8] * y, den = y;
    for (int i = 0; i < 7; ++i) {
      num = (num + kC[i]) * y;
      den = (den + kD[i]) * y;
    }
    return std::exp(-y * y) * (num + kC[7]) / (den + kD[7]);
  }
  // Beyond 4 the fit is in 1/y², where r is a small correction to the leading term exp(-y²) /
  // (y·sqrt(pi)).
  const double z = 1 / (y * y);
  double num = kP[5] * z, den = z;
  for (int i = 0; i < 4; ++i) {
    num = (num + kP[i]) * z;
    den = (den + kQ[i]) * z;
  }
  const double r = z * (num + kP[4]) / (den + kQ[4]);
  // Reached from about y = 26.6, whose square passes 708.4.
  if (-y * y < kExpUnderflow) return 0;
  return std::exp(-y * y) / y * (kOneOverSqrtPi - r);
}

}  // namespace

// A kind of 0 stores erf(x), any other value erfc(x). A NaN fails every range test and comes out
// as NaN.
void calerf(double x, double* result, int32_t kind) {
  const double y = std::fabs(x);
  if (y <= kThreshold) {
    // At x = 0 or a tiny x the ratio reduces to kA[3] / kB[3], about 1.12838 or 2/sqrt(pi), so erf
    // is x times that.
    const double ysq = y > kTiny ? y * y : 0;
    double num = kA[4] * ysq, den = ysq;
    for (int i = 0; i < 3; ++i) {
      num = (num + kA[i]) * ysq;
      den = (den + kB[i]) * ysq;
    }
    const double erf = x * (num + kA[3]) / (den + kB[3]);
    *result = kind == 0 ? erf : 1 - erf;
    return;
  }
  const double tail = upper_tail(y);
  if (kind == 0) {
    const double erf = (0.5 - tail) + 0.5;
    *result = x < 0 ? -erf : erf;
  } else {
    *result = x < 0 ? 2 - tail : tail;
  }
}

double zferf(double x) {
  double r = 0;
  calerf(x, &r, 0);
  return r;
}

double zferfc(double x) {
  double r = 0;
  calerf(x, &r, 1);
  return r;
}

double zprbnrm(double z) {
  constexpr double kHalfSqrtTwo = 0.7071067811865476;
  // For z <= 0, 1 + erf would cancel: at z = -10 it rounds to 0, while erfc(7.07) / 2 keeps about
  // 7.6e-24.
  if (z > 0) return (1 + zferf(z * kHalfSqrtTwo)) / 2;
  return zferfc(-z * kHalfSqrtTwo) / 2;
}
