// Value tables of user-defined formats: entries per range and label, the bounds an entry
// covers with excluded bounds stepped over, the span OTHER is held as, and the stepping
// of numbers, missing values and texts.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>

#include "host/abi/m030_formats.h"
#include "host/formats/udf.h"
#include "host/kernel/kernel.h"
#include "pushdown/label_reduce.h"

namespace {

namespace fmt = qen::host::fmt;

// Registers the definition, then looks it up by its name, so each test uses a format name of its
// own.
const qen::format_handle* define(fmt::udf_definition d) {
  EXPECT_EQ(fmt::define_user_format(d), 0);
  return fmt::find_user_format(d.name);
}

fmt::udf_value_range range(double lo, double hi, std::vector<std::string> labels, uint8_t flags = 0) {
  fmt::udf_value_range r;
  r.start = lo, r.end = hi, r.labels = std::move(labels), r.flags = flags;
  return r;
}

// The last argument is the size of the receiving double. The status is asserted to be 0, so an
// entry without bounds has to be read with zfmtval_low directly, as NoGapForOther does.
double low(fmt_value_table& t, int32_t i) {
  double v = 0;
  EXPECT_EQ(zfmtval_low(t, i, &v, 8), 0);
  return v;
}
double high(fmt_value_table& t, int32_t i) {
  double v = 0;
  EXPECT_EQ(zfmtval_high(t, i, &v, 8), 0);
  return v;
}

class ValueTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { qen::host::start(); }
};

TEST_F(ValueTable, MultilabelRangeRepeatsItsEntry) {
  fmt::udf_definition d;
  d.name = "VTML";
  d.multilabel = true;
  // One range with two labels becomes two entries with the same bounds 1 and 5, told apart by
  // first_label, which is set only on the first.
  d.ranges = {range(1, 5, {"LOW", "SMALL"})};
  fmt_value_table t;
  ASSERT_EQ(zfmtval(define(d), 3, &t), 0);
  ASSERT_EQ(t.entries.size(), 2u);
  char label[6];
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(low(t, i), 1);
    EXPECT_EQ(high(t, i), 5);
  }
  // The label is blank-padded to the width asked for: SMALL has 5 characters and fills 6 with one
  // blank.
  ASSERT_EQ(zfmtval_label(t, 1, label, 6), 0);
  EXPECT_EQ(std::string(label, 6), "SMALL ");
  EXPECT_TRUE(t.entries[0].first_label);
  EXPECT_FALSE(t.entries[1].first_label);
}

TEST_F(ValueTable, ExcludedBoundsAreSteppedOverAndOtherSpansTheGaps) {
  fmt::udf_definition d;
  d.name = "VTGAPS";
  d.fuzz = 1e-12;
  // The entries keep this order, with OTHER last at index 3. The excluded start 0 is moved up by
  // the fuzz and then a tiny step further, so entry 0 begins just above 1e-12. The end 0 of the
  // last range is not used because kUdfHigh opens it upwards.
  d.ranges = {range(0, 10, {"A"}, qen::kUdfStartExcluded), range(1, 5, {"B"}), range(10, 0, {"C"}, qen::kUdfHigh)};
  d.other = "O";
  fmt_value_table t;
  ASSERT_EQ(zfmtval(define(d), 3, &t), 0);
  ASSERT_EQ(t.entries.size(), 4u);
  const double above_zero = low(t, 0);
  EXPECT_GT(above_zero, 1e-12);
  EXPECT_LT(above_zero, 1.0000001e-12);
  EXPECT_EQ(high(t, 2), DBL_MAX);
  // OTHER: what lies below the first covered value (0 itself), held as one span.
  EXPECT_EQ(low(t, 3), -DBL_MAX);
  EXPECT_NEAR(high(t, 3), 0, 1e-20);
}

TEST_F(ValueTable, OtherBelowTheFirstRangeAndBelowTheLast) {
  fmt::udf_definition d;
  d.name = "VTOTHER";
  d.fuzz = 1e-12;
  // OTHER has two gaps here, below 1 and between 5 and 10, but is held as a single span from
  // -DBL_MAX to just under 10, which also runs across 1 to 5.
  d.ranges = {range(1, 5, {"A"}), range(10, 0, {"B"}, qen::kUdfHigh)};
  d.other = "O";
  fmt_value_table t;
  ASSERT_EQ(zfmtval(define(d), 3, &t), 0);
  EXPECT_EQ(low(t, 2), -DBL_MAX);  // below 1: no stepping
  // The end lies beyond the fuzz below 10: 10 less 1e-12, then a small step further down.
  const double end = high(t, 2);
  EXPECT_LT(end, 10 - 1e-12);
  EXPECT_GT(end, 10 - 2e-12);
}

TEST_F(ValueTable, NoGapForOther) {
  fmt::udf_definition d;
  d.name = "VTFULL";
  // The range is open at both ends, so nothing is left for OTHER. It still gets entry 1, but
  // asking for either bound answers 6.
  d.ranges = {range(0, 0, {"ALL"}, qen::kUdfLow | qen::kUdfHigh)};
  d.other = "O";
  fmt_value_table t;
  ASSERT_EQ(zfmtval(define(d), 3, &t), 0);
  double v = 0;
  EXPECT_EQ(zfmtval_low(t, 1, &v, 8), 6);
  EXPECT_EQ(zfmtval_high(t, 1, &v, 8), 6);  // the failure is kept
}

TEST_F(ValueTable, KindMask) {
  fmt::udf_definition d;
  d.name = "$VTCHAR";
  fmt::udf_value_range r;
  r.start_text = r.end_text = "a";
  r.labels = {"A"};
  d.ranges = {r};
  fmt_value_table t;
  // The second argument is a mask of accepted kinds: a character format is refused with 4 under
  // mask 1 and taken under mask 2.
  EXPECT_EQ(zfmtval(define(d), 1, &t), 4);
  EXPECT_EQ(zfmtval(define(d), 2, &t), 0);
  EXPECT_EQ(t.kind, 11);
  EXPECT_EQ(zfmtval(nullptr, 3, &t), 2);
}

TEST_F(ValueTable, Stepping) {
  uint8_t text[3] = {'A', 'Z', 0xFF};
  // The bytes step like one big number with the last byte lowest: 0xFF wraps to 0 and carries,
  // turning Z into the next code, the left bracket. Stepping down borrows the same way and
  // restores the text.
  ASSERT_EQ(incrCharA(text, 3), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 3), std::string("A[\0", 3));
  ASSERT_EQ(decrCharA(text, 3), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text), 3), std::string("AZ\xFF", 3));
  // With every byte at its limit there is nowhere to carry or borrow, which answers 5.
  uint8_t top[2] = {0xFF, 0xFF}, bottom[2] = {0, 0};
  EXPECT_EQ(incrCharA(top, 2), 5);
  EXPECT_EQ(decrCharA(bottom, 2), 5);

  double v = 0;
  EXPECT_EQ(incrDbl(DBL_MAX, 0, &v), 5);
  // The order being stepped through is ._ first, then . and the letters up to .Z, then -DBL_MAX
  // and the other numbers. It has no successor after DBL_MAX and no predecessor before ._, and
  // both ends answer 5.
  ASSERT_EQ(incrDbl(missing_number('_'), 0, &v), 0);
  EXPECT_EQ(number_text(v), ".");
  ASSERT_EQ(incrDbl(missing_number('Z'), 0, &v), 0);
  EXPECT_EQ(v, -DBL_MAX);
  ASSERT_EQ(decrDbl(-DBL_MAX, 0, &v), 0);
  EXPECT_EQ(number_text(v), ".Z");
  EXPECT_EQ(decrDbl(missing_number('_'), 0, &v), 5);
  // With a fuzz of 0 the step is tiny, still less than 1e-15 above 1.
  ASSERT_EQ(incrDbl(1.0, 0, &v), 0);
  EXPECT_GT(v, 1.0);
  EXPECT_LT(v, 1.0 + 1e-15);
}

}  // namespace
