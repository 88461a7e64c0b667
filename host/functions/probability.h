// Distribution functions of the library: normal, chi-square, t, F, gamma, beta,
// binomial and Poisson probabilities, their inverses, and the digamma function.
#pragma once

namespace qen::host::fn {

double normal_cdf(double x);
double normal_quantile(double p);                 // NaN outside (0, 1)
double gamma_p(double a, double x);               // regularized lower incomplete gamma
double beta_i(double x, double a, double b);      // regularized incomplete beta
double digamma(double x);
// The x with cdf(x) = p for an increasing cdf on [lo, hi]; NaN when p is outside (0, 1).
double invert(double (*cdf)(double x, const double* params), const double* params, double p, double lo, double hi);

}  // namespace qen::host::fn
