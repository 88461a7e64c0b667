// The summary library: every statistic over values with missing ones, one value, no
// value and only missing values; the range tests that turn a statistic into a note and
// a missing value; missing-value order in MAX and MIN; character extremes; group-key
// comparison.
#include <map>

#include "tests/operators/summary_support.h"

namespace exec_test {
namespace {

constexpr double E = -12345.5;  // expected: missing after a note (message 683)

class SummaryStats : public SummaryFixture {
 protected:
  // The statistic `name` over `values`, accumulated and reduced as the operators do.
  double stat(const char* name, const std::vector<double>& values, int32_t* result = nullptr) {
    const int32_t word = word_of(name);
    stat_accumulator a{};
    a.type = word == 0 ? 0 : 1;
    a.length = 8;
    a.mask = sqlstss(word);
    sqxsiss(gcb, nullptr, &a, 1, 0);
    for (double v : values) accum_work(&a, reinterpret_cast<const char*>(&v));
    stat_request q{};
    q.code = word;
    q.length = 8;
    q.type = 1;
    double out = 0;
    const int32_t r = stat_value(gcb, q, a, &out);
    if (result != nullptr) *result = r;
    return out;
  }
};

TEST_F(SummaryStats, EveryStatisticOverItsCases) {
  const std::vector<double> some = {1, M, 2, 3};
  const std::vector<double> one = {5};
  const std::vector<double> none = {};
  const std::vector<double> all_missing = {M, M};
  const double r3 = std::sqrt(3.0);
  const struct {
    const char* name;
    double some, one, none, all_missing;
  } cases[] = {
      {"COUNT", 4, 1, 0, 2},  // COUNT(*): every row
      {"N", 3, 1, 0, 0},
      {"NMISS", 1, 0, 0, 2},
      {"MEAN", 2, 5, M, M},
      {"AVG", 2, 5, M, M},
      {"STD", 1, M, M, M},
      {"MAX", 3, 5, M, M},
      {"MIN", 1, 5, M, M},
      {"RANGE", 2, 0, M, M},
      {"SUM", 6, 5, M, M},
      {"VAR", 1, M, M, M},
      {"USS", 14, 25, M, M},
      {"CSS", 2, 0, M, M},
      {"CV", 50, M, M, M},
      {"STDERR", 1 / r3, M, M, M},
      {"T", 2 * r3, M, M, M},
      {"PRT", 1 - 2 * r3 / std::sqrt(14.0), M, M, M},  // df 2: 1 - t / sqrt(t^2 + 2)
      {"SUMWGT", 3, 1, M, M},
  };
  for (const auto& c : cases) {
    const std::pair<const std::vector<double>*, double> runs[] = {
        {&some, c.some}, {&one, c.one}, {&none, c.none}, {&all_missing, c.all_missing}};
    for (const auto& [values, expected] : runs) {
      SCOPED_TRACE(testing::Message() << c.name << " over " << values->size() << " values");
      int32_t r = 0;
      const double got = stat(c.name, *values, &r);
      if (is_missing(expected)) {
        EXPECT_TRUE(is_missing(got)) << got;
      } else {
        EXPECT_NEAR(got, expected, 1e-12 * std::max(1.0, std::fabs(expected)));
        EXPECT_EQ(r, 0);
      }
    }
  }
  EXPECT_TRUE(record.messages.empty());
  EXPECT_EQ(gcb->status_flags, 0u);
}

TEST_F(SummaryStats, EdgeValues) {
  const struct {
    const char* name;
    std::vector<double> values;
    double expected;
  } cases[] = {
      // Values that differ only far below their magnitude: CSS from the full-size sums.
      {"CSS", {1e10 + 1, 1e10 + 2, 1e10 + 3}, 0},
      {"MEAN", {1e10 + 1, 1e10 + 2, 1e10 + 3}, 1e10 + 2},
      // Mean 0 with a spread.
      {"CV", {-1, 1}, M},
      {"T", {-1, 1}, 0},
      {"PRT", {-1, 1}, 1},
      {"T", {3, 3}, M},  // no spread: STD 0
      // The square of 2e154 leaves the range; the plain sum does not.
      {"SUM", {2e154, 1}, 2e154 + 1},
      {"VAR", {2e154, 1}, E},
      {"STD", {2e154, 1}, E},
      {"USS", {2e154, 1}, E},
      // Sums that leave the range.
      {"SUM", {1.7e308, 1.7e308}, E},
      {"MEAN", {-1.7e308, 1.7e308, 1.7e308}, E},
      {"RANGE", {-1.7e308, 1.7e308}, E},
      {"SUM", {-1.7e308, 1.7e308}, 0},
      // Only the non-missing values count.
      {"MEAN", {M, 4, missing_with('A'), 6}, 5},
      {"NMISS", {M, 4, missing_with('A'), 6}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " case " << (&c - cases));
    record.messages.clear();
    gcb->status_flags = 0;
    const double got = stat(c.name, c.values);
    if (c.expected == E) {
      EXPECT_TRUE(is_missing(got));
      EXPECT_EQ(record.messages, std::vector<int32_t>{683});
      EXPECT_EQ(gcb->status_flags, uint32_t{SQ_NOTE});
    } else if (is_missing(c.expected)) {
      EXPECT_TRUE(is_missing(got)) << got;
      EXPECT_TRUE(record.messages.empty());
    } else {
      EXPECT_NEAR(got, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected)));
      EXPECT_TRUE(record.messages.empty());
    }
  }
}

TEST_F(SummaryStats, SuppressedNotesStillMarkTheStatement) {
  gcb->opts.option_bits |= OPT_NO_LOOP_NOTE;
  EXPECT_TRUE(is_missing(stat("VAR", {2e154, 1})));
  EXPECT_TRUE(record.messages.empty());
  EXPECT_EQ(gcb->status_flags, uint32_t{SQ_NOTE});
}

// Without a number the extremes keep the missing values of highest and lowest order
// value (minus the code byte read as signed).
TEST_F(SummaryStats, MissingValuesOrderInMaxAndMin) {
  const double low = missing_with(0x05);   // order -5
  const double high = missing_with(0xFB);  // order 5
  const auto bits = [](double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
  };
  EXPECT_EQ(bits(stat("MAX", {M, high, low})), bits(high));
  EXPECT_EQ(bits(stat("MIN", {M, high, low})), bits(low));
  EXPECT_EQ(bits(stat("MAX", {low})), bits(low));
  EXPECT_EQ(stat("MAX", {high, 7, low}), 7);
  EXPECT_EQ(stat("MIN", {high, 7, low, 9}), 7);
}

TEST_F(SummaryStats, UnknownCodeFailsTheReduction) {
  stat_accumulator a{};
  stat_request q{};
  q.code = 17;
  double v = 0;
  EXPECT_EQ(stat_value(gcb, q, a, &v), -1);
}

TEST_F(SummaryStats, CharacterExtremesSkipBlanks) {
  const int32_t length = 3;
  stat_accumulator a{};
  a.type = 2;
  a.length = length;
  a.mask = sqlstss(word_of("MAX")) | sqlstss(word_of("MIN")) | sqlstss(word_of("NMISS")) | sqlstss(word_of("N"));
  char max[3], min[3];
  a.char_max = max;
  a.char_min = min;
  sqxsiss(gcb, nullptr, &a, 1, 0);
  stat_request qmax{0, 0, 3, 2, 0, word_of("MAX"), 0};
  stat_request qmin{3, 0, 3, 2, 0, word_of("MIN"), 0};
  char out[6];
  QxSt* st = qx_step(step_node(NK_AGGR, "t"));
  st->rows[0] = out;
  const stat_request both[2] = {qmax, qmin};
  ASSERT_EQ(sqxsred(both, 2, &a, 1, nullptr, 0, st), 0);
  EXPECT_EQ(std::string(out, 6), "      ");  // nothing seen: blanks
  for (const char* v : {"b  ", "   ", "\xE9z ", "ab ", "   "}) accum_work(&a, v);
  ASSERT_EQ(sqxsred(both, 2, &a, 1, nullptr, 0, st), 0);
  EXPECT_EQ(std::string(out, 6), "\xE9z ab ");  // bytes compare unsigned
  EXPECT_EQ(a.nmiss, 2);
  EXPECT_EQ(a.n, 3);
}

TEST_F(SummaryStats, GroupKeyComparison) {
  const group_key keys[2] = {{0, 8, 1, 1}, {8, 2, 2, 1}};
  const auto row = [](double v, const char* text) {
    std::string r(reinterpret_cast<const char*>(&v), 8);
    return r + text;
  };
  const struct {
    std::string a, b;
    int32_t expected;
  } cases[] = {
      {row(1, "aa"), row(1, "aa"), 0},
      {row(1, "aa"), row(2, "aa"), -1},
      {row(3, "aa"), row(2, "zz"), 1},
      {row(1, "ab"), row(1, "aa"), 1},
      {row(1, "\xE9 "), row(1, "a "), 1},
      {row(M, "aa"), row(-1e300, "aa"), -1},   // a number is above every missing value
      {row(missing_with(0xFB), "aa"), row(missing_with(0x05), "aa"), 1},
      {row(missing_with(0x05), "zz"), row(missing_with(0x05), "aa"), 1},
      {row(0.0, "aa"), row(-0.0, "aa"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(sqxscbb(c.a.data(), c.b.data(), keys, 2), c.expected);
    EXPECT_EQ(sqxscbb(c.b.data(), c.a.data(), keys, 2), -c.expected);
  }
}

}  // namespace
}  // namespace exec_test
