// The regularised incomplete beta function by its continued fraction (with a normal
// approximation when both parameters are very large), and the Student's t p-value that
// the PRT statistic takes from it.
#include <cmath>

#include "operators/zprt.h"

namespace {

constexpr double kLargestDouble = 1.7976931348623157e308;
constexpr double kIntLimit = 2147483647.0;
constexpr double kExpUnderflow = -708.3964185;
constexpr double kTolerance = 8.881784197001256e-16;
constexpr int kMaxIterations = 399;
constexpr int kExponentLimit = 354;

// The normal approximation for a fraction that did not converge.
bool approximate(double x, double a, double b, double* p) {
  if (!((a > 5000 && b > 100) || (b > 5000 && a > 100))) return false;
  const double g = std::cbrt(b * x / (a * (1 - x)));
  const double u = 1 / (9 * a);
  const double v = 1 / (9 * b);
  const double z = (g * (1 - v) - (1 - u)) / std::sqrt(v * g * g + u);
  *p = zprbnrm(z);
  return true;
}

}  // namespace

int32_t zibeta(double x, double a, double b, double* p, double* d) {
  if (a > kIntLimit || b > kIntLimit) return 1;
  if (x < 0 || x > 1 || a <= 0 || b <= 0) {
    *p = -1;
    *d = 0;
    return -1;
  }
  if (x == 0 || x == 1) {
    *p = x;
    *d = 0;
    return 0;
  }
  const double x0 = x, a0 = a, b0 = b;
  const double m = (a - 1) * std::log(x) + (b - 1) * zln1px(-x) - zlbeta(a, b);
  if (m < kExpUnderflow) {
    *d = 0;
    *p = x > a / (a + b) ? 1 : 0;
    return 0;
  }
  const double density = std::exp(m);
  *d = density;

  const double s = a + b;
  bool swapped = false;
  if (x * s > a + 2 * std::sqrt(a * b / (s + 1)) || x * s + 6 * x > a + 3) {
    std::swap(a, b);
    x = 1 - x;
    swapped = true;
  }
  bool shifted = false;
  if (a < 1) {
    a += 1;
    shifted = true;
  }

  const double r = (1 - x) / x;
  double D = a * (a + 1) * r, C = a + b, C2 = a + b, E = 2 * r * a, N = a * (1 - b), M = a - b;
  double num = 1, num_old = 1, den = 1, den_old = 0;
  double F = 1, previous = 0;
  bool converged = false;
  for (int i = 0; i < kMaxIterations; ++i) {
    if (std::fabs(F - previous) < kTolerance * F) {
      converged = true;
      break;
    }
    const double c = N / D;
    M += 2;
    N += M;
    E += 2 * r;
    D += E;
    double mid_num = num + c * num_old;
    double mid_den = den + c * den_old;
    const double e = C / D;
    C2 += 2;
    C += C2;
    E += 2 * r;
    D += E;
    double new_num = mid_num + e * num;
    double new_den = mid_den + e * den;
    int exponent = 0;
    std::frexp(new_num, &exponent);
    if (exponent > kExponentLimit || exponent < -kExponentLimit) {
      const double scale = std::ldexp(1.0, -exponent);
      new_num *= scale;
      new_den *= scale;
      mid_num *= scale;
      mid_den *= scale;
    }
    previous = F;
    F = new_num == 0 ? kLargestDouble : new_den / new_num;
    num_old = mid_num;
    den_old = mid_den;
    num = new_num;
    den = new_den;
  }
  double result;
  if (converged) {
    // The fraction's value carries the prefactor x^a (1-x)^(b-1) / B, one factor x more
    // than the density: without it the results are off by x.
    result = shifted ? density * x * ((1 - x) + x * F * (a + b - 1) / a) / (a - 1) : density * x * F / a;
    // The density is the same for the swapped parameters, so only the tail flips.
    if (swapped) result = 1 - result;
  } else if (!approximate(x0, a0, b0, &result)) {
    *p = -1;
    *d = 0;
    return -1;
  }
  *p = prt::fmin(1, prt::fmax(result, 0));
  return 0;
}

double zpgt2(double t2, int32_t df) {
  const double x = df / (t2 + df);
  double p = 0, d = 0;
  if (zibeta(x, df * 0.5, 0.5, &p, &d) != 0) return -2;
  return p;
}
