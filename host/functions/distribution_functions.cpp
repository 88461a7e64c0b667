// Probability distributions and their inverses.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/functions/probability.h"
#include "host/functions/call.h"

namespace qen::host::fn {
namespace {

// Distributions; a parameter outside its domain is an invalid argument.
bool all_present(const call& c) {
  // Callers run this before their domain checks, so a missing argument gives a missing result and
  // is not flagged as invalid.
  for (int i = 1; i <= c.n(); ++i)
    if (c.miss(i)) return false;
  return true;
}
// Chi-square with p[0] degrees of freedom is a gamma distribution of shape p[0] / 2 and scale 2,
// hence both halvings. The functions taking (x, p) share this signature so that invert() can call
// any of them; p holds the parameters in argument order.
double chi_cdf(double x, const double* p) { return gamma_p(p[0] / 2, x / 2); }
double t_cdf(double x, const double* p) {
  // b is the tail beyond |x| on one side, so the sign of x decides between b and 1 - b. At x = 0
  // the beta argument is 1, b is 0.5 and both agree.
  double df = p[0], b = beta_i(df / (df + x * x), df / 2, 0.5) / 2;
  return x >= 0 ? 1 - b : b;
}
// Maps x from 0 upward into the 0 to 1 range of the beta function: with 2 and 4 degrees of
// freedom, x = 2 gives 4 / 8 = 0.5.
double f_cdf(double x, const double* p) { return x <= 0 ? 0 : beta_i(p[0] * x / (p[0] * x + p[1]), p[0] / 2, p[1] / 2); }
double gam_cdf(double x, const double* p) { return gamma_p(p[0], x); }
double beta_cdf(double x, const double* p) { return beta_i(x, p[0], p[1]); }
// An inverse that yields no finite number is reported against bad_arg instead of being stored.
int32_t put_finite(const call& c, double r, int bad_arg) { return std::isfinite(r) ? c.put(r) : c.bad(bad_arg); }

int32_t f_probnorm(const call& c) { return c.miss(1) ? c.missing() : c.put(normal_cdf(c.num(1))); }
int32_t f_probit(const call& c) {
  if (c.miss(1)) return c.missing();
  double p = c.num(1);
  // Both ends are excluded because the normal quantile is infinite at 0 and 1.
  return p > 0 && p < 1 ? c.put(normal_quantile(p)) : c.bad(1);
}
int32_t f_probchi(const call& c) {
  if (!all_present(c)) return c.missing();
  if (c.num(2) <= 0) return c.bad(2);
  double p[] = {c.num(2)};
  // The distribution has no mass at or below 0, so the answer there is 0 without evaluating the
  // series.
  return c.put(c.num(1) <= 0 ? 0 : chi_cdf(c.num(1), p));
}
int32_t f_probt(const call& c) {
  if (!all_present(c)) return c.missing();
  if (c.num(2) <= 0) return c.bad(2);
  double p[] = {c.num(2)};
  return c.put(t_cdf(c.num(1), p));
}
int32_t f_probf(const call& c) {
  if (!all_present(c)) return c.missing();
  if (c.num(2) <= 0) return c.bad(2);
  if (c.num(3) <= 0) return c.bad(3);
  double p[] = {c.num(2), c.num(3)};
  return c.put(f_cdf(c.num(1), p));
}
int32_t f_probgam(const call& c) {
  if (!all_present(c)) return c.missing();
  if (c.num(2) <= 0) return c.bad(2);
  return c.put(c.num(1) <= 0 ? 0 : gamma_p(c.num(2), c.num(1)));
}
int32_t f_probbeta(const call& c) {
  if (!all_present(c)) return c.missing();
  // Unlike the chi-square and gamma routines, which answer 0 below their range, an x outside 0 to
  // 1 is an invalid argument here.
  if (c.num(1) < 0 || c.num(1) > 1) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  if (c.num(3) <= 0) return c.bad(3);
  return c.put(beta_i(c.num(1), c.num(2), c.num(3)));
}
// PROBBNML(p, n, m): P(X <= m) for X binomial(n, p).
int32_t f_probbnml(const call& c) {
  if (!all_present(c)) return c.missing();
  // Only whole successes count, so m = 2.7 is treated as 2.
  double p = c.num(1), n = c.num(2), m = std::floor(c.num(3));
  if (p < 0 || p > 1) return c.bad(1);
  if (n < 1 || n != std::floor(n)) return c.bad(2);
  if (m < 0 || m > n) return c.bad(3);
  // These cases must come first: m = n would make the beta parameter n - m zero. With p = 1 all n
  // trials succeed, so a smaller m has probability 0.
  if (m >= n || p == 0) return c.put(1.0);
  if (p == 1) return c.put(0.0);
  // The binomial sum as a beta function. For n = 1, m = 0 and p = 0.3 it is the beta function at
  // 0.7 with parameters 1 and 1, which is 0.7.
  return c.put(beta_i(1 - p, n - m, m + 1));
}
// POISSON(mean, n): P(X <= n).
int32_t f_poisson(const call& c) {
  if (!all_present(c)) return c.missing();
  double mu = c.num(1), n = std::floor(c.num(2));
  if (mu < 0) return c.bad(1);
  if (n < 0) return c.bad(2);
  // The Poisson sum is the complement of a gamma probability of shape n + 1; for n = 0 it reduces
  // to exp(-mu). A zero mean puts all the mass on 0, so the answer is 1.
  return c.put(mu == 0 ? 1.0 : 1 - gamma_p(n + 1, mu));
}
int32_t f_cinv(const call& c) {
  if (!all_present(c)) return c.missing();
  if (!(c.num(1) > 0 && c.num(1) < 1)) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  double p[] = {c.num(2)};
  // The upper bound passed grows with the degrees of freedom, as the mean does: 3 gives 12, while
  // 0.5 is raised to 1 and gives 4.
  return put_finite(c, invert(&chi_cdf, p, c.num(1), 0, std::fmax(1.0, c.num(2)) * 4), 1);
}
int32_t f_tinv(const call& c) {
  if (!all_present(c)) return c.missing();
  if (!(c.num(1) > 0 && c.num(1) < 1)) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  double p[] = {c.num(2)}, q = c.num(1);
  // Uses the symmetry about 0 so that only non-negative x are searched: q = 0.025 is solved as
  // 0.975 and the result negated.
  double r = q >= 0.5 ? invert(&t_cdf, p, q, 0, 16) : -invert(&t_cdf, p, 1 - q, 0, 16);
  return put_finite(c, r, 1);
}
int32_t f_finv(const call& c) {
  if (!all_present(c)) return c.missing();
  if (!(c.num(1) > 0 && c.num(1) < 1)) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  if (c.num(3) <= 0) return c.bad(3);
  double p[] = {c.num(2), c.num(3)};
  return put_finite(c, invert(&f_cdf, p, c.num(1), 0, 16), 1);
}
int32_t f_gaminv(const call& c) {
  if (!all_present(c)) return c.missing();
  if (!(c.num(1) > 0 && c.num(1) < 1)) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  double p[] = {c.num(2)};
  // The shape is also the mean of this distribution, so the upper bound is four times the mean,
  // and at least 4.
  return put_finite(c, invert(&gam_cdf, p, c.num(1), 0, std::fmax(1.0, c.num(2)) * 4), 1);
}
int32_t f_betainv(const call& c) {
  if (!all_present(c)) return c.missing();
  if (!(c.num(1) > 0 && c.num(1) < 1)) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  if (c.num(3) <= 0) return c.bad(3);
  double p[] = {c.num(2), c.num(3)};
  // The bounds 0 and 1 are the full range of a beta variable.
  return put_finite(c, invert(&beta_cdf, p, c.num(1), 0, 1), 1);
}

}  // namespace

// Each routine reads all its parameters without consulting n(), so the least and greatest counts
// are equal in every row.
std::vector<entry> distribution_functions() {
  return {
      {"BETAINV", 3, 3, 0, N, &f_betainv},
      {"CINV", 2, 2, 0, N, &f_cinv},
      {"FINV", 3, 3, 0, N, &f_finv},
      {"GAMINV", 2, 2, 0, N, &f_gaminv},
      {"POISSON", 2, 2, 0, N, &f_poisson},
      {"PROBBETA", 3, 3, 0, N, &f_probbeta},
      {"PROBBNML", 3, 3, 0, N, &f_probbnml},
      {"PROBCHI", 2, 2, 0, N, &f_probchi},
      {"PROBF", 3, 3, 0, N, &f_probf},
      {"PROBGAM", 2, 2, 0, N, &f_probgam},
      {"PROBIT", 1, 1, 0, N, &f_probit},
      {"PROBNORM", 1, 1, 0, N, &f_probnorm},
      {"PROBT", 2, 2, 0, N, &f_probt},
      {"TINV", 2, 2, 0, N, &f_tinv},
  };
}

}  // namespace qen::host::fn
