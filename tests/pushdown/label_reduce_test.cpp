// The label reduction of one comparison: the condition text written for user-defined,
// BEST, character and date and time formats, and the comparisons it refuses because the
// labels alone cannot decide them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host/abi/m030_formats.h"
#include "host/formats/udf.h"
#include "host/kernel/kernel.h"
#include "host/options/options.h"
#include "pushdown/label_reduce.h"

namespace {

namespace fmt = qen::host::fmt;

double special(char c) { return missing_number(c); }

fmt::udf_value_range range(double lo, double hi, std::vector<std::string> labels, uint8_t flags = 0) {
  fmt::udf_value_range r;
  r.start = lo;
  r.end = hi;
  r.labels = std::move(labels);
  r.flags = flags;
  return r;
}

class LabelReduction : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qen::host::start();
    fmt::udf_definition grade;
    grade.name = "GRADE";
    grade.ranges = {range(1, 3, {"A"}), range(4, 6, {"B"})};
    grade.other = "C";
    ASSERT_EQ(fmt::define_user_format(grade), 0);
    fmt::udf_definition sizes;  // multilabel: PUT shows the first label of a range
    sizes.name = "SIZES";
    sizes.multilabel = true;
    sizes.ranges = {range(1, 5, {"LOW", "SMALL"}), range(6, 9, {"HIGH"})};
    sizes.other = "NONE";
    ASSERT_EQ(fmt::define_user_format(sizes), 0);
    fmt::udf_definition overlap;  // 3 shows A (first range wins), 4 and 5 show B
    overlap.name = "OVERLAP";
    overlap.ranges = {range(1, 3, {"A"}), range(2, 5, {"B"})};
    overlap.other = "C";
    ASSERT_EQ(fmt::define_user_format(overlap), 0);
    fmt::udf_definition open;  // no OTHER: other values show as numbers
    open.name = "OPEN";
    open.ranges = {range(1, 3, {"A"})};
    ASSERT_EQ(fmt::define_user_format(open), 0);
    fmt::udf_definition signs;
    signs.name = "SIGNS";
    signs.ranges = {range(0, 0, {"NEG"}, qen::kUdfLow | qen::kUdfEndExcluded), range(special('.'), special('.'), {"MISS"}),
                    range(0, 0, {"POS"}, qen::kUdfHigh)};
    signs.other = "SPECIAL";
    ASSERT_EQ(fmt::define_user_format(signs), 0);
  }

  static std::string reduce(const std::string& format, std::vector<std::string> literals, uint32_t flags = RF_NATIVE,
                            int32_t* rc = nullptr, bool numeric = true) {
    fmt_reduce_request r;
    r.format = format;
    r.subject = "x";
    r.subject_length = numeric ? 8 : 3;
    r.subject_numeric = numeric;
    r.flags = flags;
    r.literals = std::move(literals);
    const int32_t code = zfmlbsm(&r);
    if (rc != nullptr) *rc = code;
    return code == LR_DONE ? r.result : "refused " + std::to_string(code);
  }
};

struct text_case {
  const char* format;
  std::vector<std::string> literals;
  uint32_t flags;
  const char* text;
};

TEST_F(LabelReduction, TextsOfTheReducedComparison) {
  const text_case cases[] = {
      // A label of a range; OTHER's label is everything outside the ranges, missing values too.
      {"GRADE1.", {"A"}, 0, "((1 <= x and x <= 3))"},
      {"GRADE1.", {"C"}, 0, "((NOT(1 <= x and x <= 3) AND NOT(4 <= x and x <= 6)) OR (x IS MISSING))"},
      {"GRADE1.", {"A", "B"}, 0, "((1 <= x and x <= 3) OR (4 <= x and x <= 6))"},
      {"GRADE1.", {"Q"}, 0, "(0)"},
      {"GRADE1.", {"a"}, RF_UPCASE, "0"},
      {"GRADE1.", {"B", "C"}, RF_BETWEEN,
       "((4 <= x and x <= 6) OR (NOT(1 <= x and x <= 3) AND NOT(4 <= x and x <= 6)) OR (x IS MISSING))"},
      // Only the first label of a multilabel range is displayed.
      {"SIZES5.", {"LOW"}, 0, "((1 <= x and x <= 5))"},
      {"SIZES5.", {"SMALL"}, 0, "(0)"},
      // LOW holds no missing value; the ordinary missing value has a label of its own and
      // the special ones fall to OTHER.
      {"SIGNS7.", {"NEG"}, 0, "((NOT (x IS MISSING) AND (( x < 0))))"},
      {"SIGNS7.", {"MISS"}, 0, "((x = .))"},
      {"SIGNS7.", {"POS"}, 0, "((0 <= x ))"},
      // BEST12. and plain character formats.
      {"BEST12.", {"1.50"}, RF_STRIP, "0"},
      {"BEST12.", {"1.5"}, RF_STRIP, "x = 1.5"},
      {"BEST12.", {"1.5"}, 0, "0"},
      {"BEST12.", {"A"}, RF_STRIP, "x = .A"},
      // Date and time formats.
      {"DATE9.", {"05MAR2005"}, 0, "((x = '05MAR2005'D))"},
      {"DATE9.", {"5MAR2005"}, 0, "0"},
      {"DATE9.", {"31FEB2005"}, 0, "0"},
      {"DATE7.", {"05MAR19"}, 0, "((MOD(YEAR(x),100)=19 AND MONTH(x)=3 AND DAY(x)=5))"},
      {"TIME5.", {"10:30"}, 0, "(('10:30:00'T <= x AND x < '10:31:00'T))"},
      {"TIME2.", {"23"}, 0, "(('23:00:00'T <= x AND x < 86400))"},
      {"TIME11.2", {"10:30:15.30"}, 0, "(('10:30:15.295'T <= x AND x < '10:30:15.305'T))"},
      {"MONYY7.", {"MAR2005"}, 0, "((YEAR(x)=2005 AND MONTH(x)=3))"},
      {"YYQ6.", {"2005Q2"}, 0, "((YEAR(x)=2005 AND MONTH(x) IN(4,5,6)))"},
      {"WEEKDATE3.", {"Tue"}, 0, "((WEEKDAY(x)=3))"},
      {"DATE9.", {"."}, RF_STRIP, "((x = .))"},
  };
  for (const auto& c : cases) EXPECT_EQ(reduce(c.format, c.literals, c.flags), c.text) << c.format << " " << c.literals[0];
}

TEST_F(LabelReduction, CharacterFormats) {
  EXPECT_EQ(reduce("$CHAR3.", {"ABCD"}, 0, nullptr, false), "0");
  EXPECT_EQ(reduce("$CHAR2.", {"AB"}, 0, nullptr, false), "SUBSTR(x,1,2) = 'AB'");
  EXPECT_EQ(reduce("$CHAR3.", {"O'K"}, RF_STRIP | RF_UPCASE, nullptr, false), "UPCASE(STRIP(x)) = 'O''K'");
}

// What the labels cannot decide is left unreduced: the rows stay those of PUT itself.
TEST_F(LabelReduction, RefusesWhatTheLabelsCannotDecide) {
  struct refusal {
    const char* format;
    std::vector<std::string> literals;
    uint32_t flags;
    int32_t code;
  };
  const refusal cases[] = {
      {"OVERLAP1.", {"B"}, 0, LR_NOT_SUPPORTED},   // 2 and 3 lie in both ranges
      {"OPEN1.", {"5"}, 0, LR_NOT_REDUCIBLE},      // 5 is shown as itself
      {"OPEN1.", {"A"}, RF_LIKE, LR_NOT_REDUCIBLE},
      {"DATE9.", {"05MAR2005", "06MAR2005"}, RF_BETWEEN, LR_NOT_SUPPORTED},
      {"DATE9.", {"%MAR%"}, RF_LIKE, LR_NOT_SUPPORTED},
      {"DATE9.", {"*********"}, 0, LR_NOT_SUPPORTED},  // a date the width cannot hold
      {"TIME6.", {"-10:30"}, 0, LR_NOT_SUPPORTED},     // a negative time
      {"NOSUCHFMT.", {"A"}, 0, LR_NOT_FOUND},
      {"GRADE99.", {"A"}, 0, LR_BAD_WIDTH},
  };
  for (const auto& c : cases) {
    int32_t rc = 0;
    reduce(c.format, c.literals, c.flags, &rc);
    EXPECT_EQ(rc, c.code) << c.format << " " << c.literals[0];
  }
}

TEST_F(LabelReduction, ValueLimitCountsMatchedRanges) {
  fmt_reduce_request r;
  r.format = "GRADE1.";
  r.subject = "x";
  r.subject_length = 8;
  r.literals = {"A", "B"};
  r.value_limit = 1;
  r.flags = RF_NATIVE;
  EXPECT_EQ(zfmlbsm(&r), LR_TOO_MANY);  // the ranges of all literals count together
  r.value_limit = 2;
  EXPECT_EQ(zfmlbsm(&r), LR_DONE);
  r.value_limit = 1;
  r.literals = {"C"};  // OTHER is no range of its own
  EXPECT_EQ(zfmlbsm(&r), LR_DONE);
}

TEST_F(LabelReduction, NumberTextsReadBackExactly) {
  for (double v : {0.1, 1.0 / 3, -2.5, 1e-12, 123456789.125, 1.7976931348623157e308}) {
    const std::string t = number_text(v);
    EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
  }
  EXPECT_EQ(number_text(special('.')), ".");
  EXPECT_EQ(number_text(special('A')), ".A");
  EXPECT_EQ(number_text(special('_')), "._");
}

}  // namespace
