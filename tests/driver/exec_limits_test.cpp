// The limit prompt and the row limits the operators apply: a limit of n lets exactly n
// counted events through, 0 lets none, PROMPT may extend the limit by n each time.
#include "tests/driver/exec_support.h"

namespace exec_test {
namespace {

class Limits : public ExecFixture {
 protected:
  // Rows let through by the output-row limit out of `offered`.
  int64_t passed(int64_t offered, limit_counter* counter) {
    int64_t n = 0;
    for (int64_t i = 0; i < offered; ++i) {
      if (sqx_row_limit(gcb, QX_OUTPUT_LIMIT, counter) != 0) break;
      ++n;
    }
    return n;
  }
};

TEST_F(Limits, RowLimitLetsExactlyNThrough) {
  const struct {
    int64_t limit;
    int64_t offered;
    int64_t passed;
    bool stopped;
  } cases[] = {
      {-1, 50, 50, false}, {0, 5, 0, true},  {1, 5, 1, true},   {2, 5, 2, true},
      {5, 5, 5, false},    {5, 6, 5, true},  {10, 3, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    gcb->status_flags = 0;
    gcb->opts.output_row_limit = c.limit;
    limit_counter counter{};
    EXPECT_EQ(passed(c.offered, &counter), c.passed);
    EXPECT_EQ(gcb->status_flags, c.stopped ? SQ_NOTE : 0u);
    // After a stop the count equals the limit, as the operators' notes report it.
    if (c.stopped) {
        EXPECT_EQ(counter.count, c.limit);
      }
  }
}

TEST_F(Limits, InputAndOutputLimitsUseTheirOwnPrompts) {
  gcb->opts.option_bits |= OPT_PROMPT;
  gcb->opts.input_row_limit = 2;
  gcb->opts.output_row_limit = 2;
  limit_counter in{}, out{};
  for (int i = 0; i < 3; ++i) sqx_row_limit(gcb, QX_INPUT_LIMIT, &in);
  for (int i = 0; i < 3; ++i) sqx_row_limit(gcb, QX_OUTPUT_LIMIT, &out);
  std::vector<std::string> expected = {"input rows?", "output rows?"};
  EXPECT_EQ(record.prompts, expected);
}

// A yes raises the armed limit by the limit again; the next stop comes n events later.
TEST_F(Limits, PromptYesExtendsByTheLimit) {
  gcb->opts.option_bits |= OPT_PROMPT;
  gcb->opts.output_row_limit = 4;
  limit_counter counter{};
  record.prompt_answer = 1;
  EXPECT_EQ(passed(5, &counter), 5);
  EXPECT_EQ(counter.armed, 8);
  record.prompt_answer = 0;
  EXPECT_EQ(passed(10, &counter), 3);  // rows 6 to 8, then the no at the ninth
  EXPECT_EQ(counter.count, 8);
  EXPECT_EQ(record.prompts.size(), 2u);
  EXPECT_EQ(gcb->status_flags, SQ_NOTE);
}

TEST_F(Limits, LimitZeroStopsWithoutAsking) {
  gcb->opts.option_bits |= OPT_PROMPT;
  record.prompt_answer = 1;
  limit_counter counter{1, 0};
  EXPECT_EQ(sqxpaus(gcb, "p", 0, &counter), 1);
  EXPECT_EQ(counter.count, 0);
  EXPECT_TRUE(record.prompts.empty());
  EXPECT_EQ(gcb->status_flags, SQ_NOTE);
}

TEST_F(Limits, FirstCallArmsTheLimit) {
  limit_counter counter{1, 0};
  EXPECT_EQ(sqxpaus(gcb, "p", 7, &counter), 0);
  EXPECT_EQ(counter.armed, 7);
  EXPECT_EQ(counter.count, 1);
  // A limit of 1 goes on at the first call even though the count has reached it.
  limit_counter one{1, 0};
  EXPECT_EQ(sqxpaus(gcb, "p", 1, &one), 0);
  EXPECT_EQ(one.armed, 1);
  EXPECT_EQ(gcb->status_flags, 0u);
}

}  // namespace
}  // namespace exec_test
