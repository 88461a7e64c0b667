// The numeric library behind PRT: Student's t p-values, the incomplete beta function and
// the routines it reaches, against closed forms and known values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "operators/zprt.h"

namespace {

TEST(PrtLibrary, StudentTwoSidedPValues) {
  const struct {
    // The square of t, not t itself: the row with 100 and 2 degrees of freedom is t = 10, whose
    // closed form is 1 - 10 / sqrt(2 + 100).
    double t2;
    int32_t df;
    double p;
    // Wide where the expected value is a rounded decimal, tight where it is a closed form.
    double tolerance;
  } cases[] = {
      {0, 1, 1, 1e-15},     {0, 7, 1, 1e-15},    {0, 400, 1, 1e-15},
      {1, 1, 0.5, 1e-12},   {4, 5, 0.1019394, 1e-6},
      {100, 2, 1 - 10 / std::sqrt(102.0), 1e-12},
      {4, 1, 1 - 2 / M_PI * std::atan(2.0), 1e-12},  // Cauchy: P(|T| > 2)
      {12, 3, 0.0405, 5e-4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t2 << " df " << c.df);
    EXPECT_NEAR(zpgt2(c.t2, c.df), c.p, c.tolerance);
  }
  EXPECT_EQ(zpgt2(1, 0), -2);  // a = 0 fails the beta's argument test
}

TEST(PrtLibrary, IncompleteBeta) {
  double p = 0, d = 0;
  ASSERT_EQ(zibeta(0.3, 2, 3, &p, &d), 0);
  EXPECT_NEAR(p, 0.3483, 1e-12);
  // The second output is the density: 12 * 0.3 * 0.7^2 = 1.764.
  EXPECT_NEAR(d, 1.764, 1e-12);
  ASSERT_EQ(zibeta(0.7, 0.5, 0.5, &p, &d), 0);
  // With both parameters 1/2 the integral is the arcsine law.
  EXPECT_NEAR(p, 2 / M_PI * std::asin(std::sqrt(0.7)), 1e-12);
  ASSERT_EQ(zibeta(0.9, 3, 2, &p, &d), 0);  // takes the swap: x^3 (4 - 3x)
  EXPECT_NEAR(p, 0.9477, 1e-12);
  // Very large parameters end in the normal approximation or the underflow shortcut.
  ASSERT_EQ(zibeta(0.5, 1e6, 1e6, &p, &d), 0);
  // Equal parameters make the distribution symmetric, so the value at 0.5 is one half.
  EXPECT_NEAR(p, 0.5, 1e-3);

  const struct {
    double x, a, b;
    int32_t result;
  } bad[] = {{-0.1, 1, 1, -1}, {1.1, 1, 1, -1}, {0.5, 0, 1, -1}, {0.5, 1, -2, -1}, {0.5, 3e9, 1, 1}};
  for (const auto& c : bad) {
    // 7 is no possible probability, so it shows whether a failing call wrote p: result -1 sets it
    // to -1, result 1 leaves it alone.
    p = 7, d = 7;
    EXPECT_EQ(zibeta(c.x, c.a, c.b, &p, &d), c.result) << c.x << " " << c.a << " " << c.b;
    if (c.result == -1) EXPECT_EQ(p, -1);
    else EXPECT_EQ(p, 7);  // untouched
  }
  ASSERT_EQ(zibeta(0, 2, 3, &p, &d), 0);
  EXPECT_EQ(p, 0);
  ASSERT_EQ(zibeta(1, 2, 3, &p, &d), 0);
  EXPECT_EQ(p, 1);
}

TEST(PrtLibrary, LogGammaAndBeta) {
  for (double x : {0.1, 0.5, 1.0, 1.3, 1.5, 1.7, 2.0, 2.5, 3.3, 7.5, 14.9, 15.0, 40.0, 1e5}) {
    SCOPED_TRACE(x);
    // The log gamma is zero at 1 and 2, where a purely relative tolerance would allow no error at
    // all; the floor of 1 makes it absolute there.
    EXPECT_NEAR(zlgamma(x), std::lgamma(x), 1e-13 * std::max(1.0, std::fabs(std::lgamma(x))));
  }
  // Checks the recurrence: gamma(2.5) is 1.5 * gamma(1.5).
  EXPECT_NEAR(zlgamma(2.5), std::log(1.5) + std::lgamma(1.5), 1e-15);
  EXPECT_EQ(zlgamma(0), -99);
  EXPECT_EQ(zlgamma(-3), -99);
  // The error value is positive here, but -99 in zlgamma.
  EXPECT_EQ(zlbeta(0, 2), 99);
  EXPECT_EQ(zlbeta(2, -1), 99);
  for (auto [a, b] : {std::pair{2.0, 3.0}, {0.5, 0.5}, {20.0, 3.0}, {100.0, 250.0}})
    EXPECT_NEAR(zlbeta(a, b), std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b), 1e-10) << a << " " << b;
  // Near zero, forming 1 + x first would lose most digits of x, and the tight tolerance at 1e-9
  // would catch that.
  for (double x : {-0.5, -0.03, -1e-9, 0.0, 1e-9, 0.03, 0.5})
    EXPECT_NEAR(zln1px(x), std::log1p(x), 1e-16 + 1e-15 * std::fabs(x)) << x;
}

TEST(PrtLibrary, ErrorFunctionsAndNormal) {
  for (double x : {-30.0, -5.0, -2.0, -0.5, -1e-17, 0.0, 0.3, 0.46875, 0.47, 1.0, 3.9, 4.0, 4.1, 10.0, 27.0, 2000.0}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(zferf(x), std::erf(x), 1e-15);
    // The relative part matters for values near 2; far in the tail the absolute 1e-15 decides.
    EXPECT_NEAR(zferfc(x), std::erfc(x), 1e-15 + 1e-13 * std::erfc(x));
  }
  EXPECT_NEAR(zprbnrm(0), 0.5, 1e-16);
  EXPECT_NEAR(zprbnrm(1.959963984540054), 0.975, 1e-12);
  EXPECT_NEAR(zprbnrm(-1.959963984540054), 0.025, 1e-12);
  EXPECT_EQ(prt::fmin(1, 2), 1);
  EXPECT_EQ(prt::fmax(1, 2), 2);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN as first argument gives way to the number; the reverse order is not tested.
  EXPECT_EQ(prt::fmin(nan, 3), 3);
  EXPECT_EQ(prt::fmax(nan, 3), 3);
}

}  // namespace
