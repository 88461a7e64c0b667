// The number routines: fixed-width writers, the integer parser, the power function,
// missing values and the field comparator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host/kernel/kernel.h"
#include "runtime/runtime.h"

namespace {

// Builds a missing value as a NaN with the sign bit set and the code in bits 40 to 47; 0xFE gives
// 0xFFFFFE0000000000. The bits are copied with memcpy because a cast would convert the number
// instead.
double missing(uint8_t code) {
  uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(code) << 40);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

class NumberRoutines : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
};

TEST_F(NumberRoutines, Writers) {
  char b[16];
  // The width is fixed: short numbers get leading zeros and long ones keep only their last digits,
  // so 1234 in 2 places is 34.
  zitoa(7, 3, b);
  EXPECT_EQ(std::string(b, 3), "007");
  zitoa(1234, 2, b);
  EXPECT_EQ(std::string(b, 2), "34");
  EXPECT_EQ(wzcichr(-305, b), 4);
  EXPECT_EQ(std::string(b, 4), "-305");
  EXPECT_EQ(wzcichr(0, b), 1);
  EXPECT_EQ(wzclchr(-42, b, 4), 0);
  EXPECT_EQ(std::string(b, 4), " -42");
  // A number wider than its field fills it with asterisks and returns a nonzero status.
  EXPECT_EQ(wzclchr(12000, b, 4), static_cast<int32_t>(0x8000200Du));
  EXPECT_EQ(std::string(b, 4), "****");
  // The smallest 32-bit integer has no positive counterpart, so a writer that simply negates its
  // input would fail here. It needs all 11 places.
  EXPECT_EQ(wzclchr(-2147483647 - 1, b, 11), 0);
  EXPECT_EQ(std::string(b, 11), "-2147483648");
  EXPECT_EQ(wzcmchr(12345678901ll, b, 12), 0);
  EXPECT_EQ(std::string(b, 12), " 12345678901");
}

// The sign field tells the parser whether a leading sign is allowed. State is 0 for a number, 1
// when none is found, 2 for a sign without digits and 3 for overflow; end is the offset where
// reading stopped.
struct atoi_case {
  const char* text;
  int32_t sign;
  int32_t state;
  int32_t value;
  int32_t end;
};

TEST_F(NumberRoutines, Parser) {
  // Blanks may stand before the number and between sign and digits, so "- 17" is -17 and ends at
  // 4. An overflowing number is read to its last digit but gives the value 0.
  const atoi_case cases[] = {
      {" 42x", 0, 0, 42, 3},         {"-", 1, 2, 0, 1},       {"20000000000", 0, 3, 0, 11},
      {"- 17", 1, 0, -17, 4},        {"-5", 0, 1, 0, 0},      {"   ", 0, 1, 0, 3},
      {"2147483647", 0, 0, 2147483647, 10},
  };
  for (const auto& c : cases) {
    // Both start at -1 so that an output left unwritten fails the comparison.
    int32_t end = -1, value = -1;
    EXPECT_EQ(zatoi(c.text, -1, c.sign, &end, &value), c.state) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
  }
}

struct pow_case {
  double x, y;
  int32_t error;
  double expected;  // NaN: missing
};

TEST_F(NumberRoutines, Power) {
  const double M = std::nan("");
  // Error 1 is overflow, 2 a negative base with a fractional exponent and 3 zero raised to a
  // negative power. Underflow is no error: 10**-400 is simply 0.
  const pow_case cases[] = {
      {-8, 1.0 / 3, 2, M}, {2, 10, 0, 1024}, {10, 400, 1, M}, {0, -1, 3, M}, {-1, 3, 0, -1},
      {0, 2, 0, 0},        {5, 1, 0, 5},     {5, 0, 0, 1},    {2, -2, 0, 0.25}, {-2, 3, 0, -8},
      {0.5, 2e154, 0, 0},  {2, 2e154, 1, M}, {10, -400, 0, 0}, {2, 0.5, 0, std::sqrt(2.0)},
  };
  for (const auto& c : cases) {
    int32_t e = -1;
    double r = zpower(c.x, c.y, &e);
    EXPECT_EQ(e, c.error) << c.x << "**" << c.y;
    // NaN never compares equal to itself, so a missing result is tested with wzmis.
    if (std::isnan(c.expected)) EXPECT_EQ(wzmis(r), 1);
    else EXPECT_DOUBLE_EQ(r, c.expected) << c.x << "**" << c.y;
  }
}

TEST_F(NumberRoutines, MissingValues) {
  EXPECT_EQ(wzmis(missing(0xFE)), 1);
  EXPECT_EQ(wzmis(1.0), 0);
  EXPECT_EQ(wzmis(-1.0), 0);
  // Ranks rise as the codes fall, 0xFF being 1 and 0xFD being 3; rank 0 means the value is not
  // missing.
  EXPECT_EQ(wzmisord(missing(0xFF)), 1);   // ._
  EXPECT_EQ(wzmisord(missing(0xFE)), 2);   // .
  EXPECT_EQ(wzmisord(missing(0xFD)), 3);   // .A
  EXPECT_EQ(wzmisord(3.5), 0);
}

TEST_F(NumberRoutines, FieldComparator) {
  // The leading pad keeps the compared fields away from offset 0, so a comparator ignoring its
  // offset would fail.
  struct rec {
    int32_t pad;
    int32_t i;
    double d;
  };
  struct dcase {
    double a, b;
    int32_t expected;
  };
  // Missing values sort below numbers and among themselves by rank. Both zeros are equal although
  // their bits differ.
  const dcase cases[] = {
      {missing(0xFE), 1.0, -1}, {1.0, missing(0xFE), 1},  {missing(0xFE), missing(0xFD), -1},
      {missing(0xFF), missing(0xFE), -1}, {missing(0xFD), missing(0xFD), 0}, {2.0, 1.0, 1},
      {-0.0, 0.0, 0},           {std::nan(""), 1.0, 0},
  };
  for (const auto& c : cases) {
    rec a{0, 0, c.a}, b{0, 0, c.b};
    EXPECT_EQ(wzbcoff(&a, &b, -1, offsetof(rec, d)), c.expected) << c.a << " " << c.b;
  }
  // The third argument selects the field type: -1 a double, 0 a 32-bit integer, and a positive
  // value that many bytes, compared unsigned.
  rec a{0, -5, 0}, b{0, 3, 0};
  EXPECT_EQ(wzbcoff(&a, &b, 0, offsetof(rec, i)), -1);
  EXPECT_EQ(wzbcoff("abc", "abd", 3, 0), -1);
  EXPECT_EQ(wzbcoff("a\xFF", "a\x01", 2, 0), 1);
  EXPECT_EQ(wzbcoff("xyz", "xyz", 3, 1), 0);
}

TEST_F(NumberRoutines, MinMaxFill) {
  EXPECT_EQ(min(3, -2), -2);
  EXPECT_EQ(max(3, -2), 3);
  EXPECT_EQ(qen::runtime::fmax(1, 2), 2);
  EXPECT_EQ(qen::runtime::fmax(2, 1), 2);
  EXPECT_TRUE(std::isnan(qen::runtime::fmax(std::nan(""), 1)));   // unordered: the first is not below
  double arr[3] = {0, 0, 0};
  vzfdl(1.5, arr, 3);
  EXPECT_EQ(arr[2], 1.5);
  // Three copies of two characters take 6 bytes; the zeroed seventh ends the string.
  char dst[7] = {0};
  vzfol("ab", 2, dst, 3);
  EXPECT_EQ(std::string(dst), "ababab");
}

}  // namespace
