// The date and time services: calendar conversions, parts, invalid dates and missing
// values.
#include <gtest/gtest.h>

#include "host/abi/m155_datetime.h"
#include "host/datetime/calendar.h"
#include "host/kernel/kernel.h"

namespace {

using qen::host::cal::is_missing;
using qen::host::cal::missing;

// Converts calendar parts to day or second counts from the start of 1960 and reads the parts back,
// with the host started before each test. Impossible dates must give a missing value or a negative
// return code.
class DateServices : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
};

TEST_F(DateServices, Calendar) {
  struct c {
    int m, d, y;
    double day;
  } cases[] = {{1, 1, 1960, 0}, {3, 5, 2005, 16500}, {12, 31, 1959, -1}, {2, 29, 2000, 14669}, {1, 1, 1582, -138061}};
  for (const auto& k : cases) {
    EXPECT_EQ(zmdy(k.m, k.d, k.y), k.day) << k.y;
    EXPECT_EQ(zyear(k.day, 0), k.y);
    EXPECT_EQ(zmonth(k.day, 0), k.m);
    EXPECT_EQ(zday(k.day, 0), k.d);
  }
  // 1900 divides by 100 but not by 400, so it has no 29 February.
  EXPECT_TRUE(is_missing(zmdy(2, 29, 1900)));
  EXPECT_TRUE(is_missing(zmdy(13, 1, 2000)));
  EXPECT_TRUE(is_missing(zmdy(1, 0, 2000)));
  int32_t m = 0, d = 0;
  // The packed number is year * 1000 + day of year: day 64 of 2005 is 31 + 28 + 5, so 5 March.
  EXPECT_EQ(zymdjul(2005064, &m, &d), 0);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(zymdjul(2004366, &m, &d), 0);
  EXPECT_EQ(m, 12);
  EXPECT_LT(zymdjul(2005366, &m, &d), 0);
}

TEST_F(DateServices, Times) {
  double dt = zdhms(16500, 10, 30, 15.5);
  EXPECT_EQ(dt, 16500 * 86400.0 + 37815.5);
  EXPECT_EQ(zdatprt(dt), 16500);
  // The second argument 1 reads the value as seconds; 0 reads it as days.
  EXPECT_EQ(zyear(dt, 1), 2005);
  EXPECT_EQ(zhour(dt), 10);
  EXPECT_EQ(zminute(dt), 30);
  EXPECT_EQ(zsecond(dt), 15.5);
  EXPECT_EQ(zdatprt(-1), -1);   // one second before 1960 is on 31DEC1959
  EXPECT_TRUE(is_missing(zyear(missing(), 0)));
  EXPECT_TRUE(is_missing(zdhms(missing(), 1, 2, 3)));
  EXPECT_TRUE(is_missing(zhour(missing(0xFD))));
}

TEST_F(DateServices, Clock) {
  int32_t today = ztoday();
  int32_t now = ztime();
  double dt = wzdttme();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, 86400);
  // Midnight may pass between the clock reads, putting them 86400 seconds apart, so the tolerance
  // exceeds one day.
  EXPECT_NEAR(dt, today * 86400.0 + now, 90000);
}

}  // namespace
