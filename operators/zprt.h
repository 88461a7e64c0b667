// The numeric library behind the PRT statistic: the two-sided p-value of Student's t
// through the regularised incomplete beta function, and the log-gamma, log-beta,
// log(1 + x), error-function and normal routines it reaches. Pure functions of doubles.
#pragma once
#include <cstdint>

double zpgt2(double t2, int32_t df);
int32_t zibeta(double x, double a, double b, double* p, double* d);
double zlbeta(double a, double b);
double zlgamma(double x);
double zlgbern(double x);
double zln1px(double x);
double zprbnrm(double z);
double zferf(double x);
double zferfc(double x);
void calerf(double x, double* result, int32_t kind);

// The library's own minimum and maximum (a NaN in either yields the second); kept in a
// namespace because the C library already owns the plain names.
namespace prt {
inline double fmin(double a, double b) { return a <= b ? a : b; }
inline double fmax(double a, double b) { return a >= b ? a : b; }
}  // namespace prt
