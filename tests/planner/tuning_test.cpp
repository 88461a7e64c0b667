// The planner's tuning values from SQLMAGIC: percentages and row counts after the word
// MAGIC, each ended by a comma, read up to the first item that is not a number; and
// keywords matched as whole words only.
#include <cstring>

#include <gtest/gtest.h>

#include "records/sqlgcb.h"
#include "host/abi/m040_macro.h"
#include "planner/sqlmagic.h"
#include "tests/semantic/tree_support.h"

namespace {

// Drives the two readers of the SQLMAGIC macro variable: fishmagic, which fills a table of factors
// and links it to the control block, and sqlmagk, which looks for one keyword. Each case sets or
// deletes the variable first, so no value carries over from the case before.
class Tuning : public tree_test::TreeTest {
 protected:
  void set(const char* value) {
    if (value == nullptr) xjsymdl(gcb->source_track, "SQLMAGIC", 8);
    else xjsympc(gcb->source_track, "SQLMAGIC", 8, value, static_cast<int32_t>(std::strlen(value)), 0, 0);
  }
  // Deletes the variable while the control block's source track still exists, so it must precede
  // the base class teardown.
  void TearDown() override {
    set(nullptr);
    TreeTest::TearDown();
  }
};

// Percentages are divided by 100, row counts kept as given: 50 becomes 0.5, while items nine and
// ten, counted from zero, stay 1000 and 100. In the third case x ends the reading, so 30 is never
// taken.
TEST_F(Tuning, ValuesFromSqlmagic) {
  const struct {
    const char* value;
    double m0, m2, m9, m10;
  } cases[] = {
      {nullptr, 0.1, 0.1, 100000, 10000},
      {"MAGIC 50,50,50,50,50,50,50,50,50,1000,100,", 0.5, 0.5, 1000, 100},
      {"MAGIC 20,x,30,", 0.2, 0.1, 100000, 10000},
      {"MAGIC,10,", 0.1, 0.1, 100000, 10000},
      {"magic 10,", 0.1, 0.1, 100000, 10000},
      {"MAGIC 10,25", 0.1, 0.1, 100000, 10000},
      {"FORCEINDEX", 0.1, 0.1, 100000, 10000},
  };
  for (const auto& c : cases) {
    set(c.value);
    plan_magic m{};
    fishmagic(gcb, &m);
    const char* what = c.value != nullptr ? c.value : "(not defined)";
    EXPECT_EQ(gcb->plan_magic_factors, &m) << what;
    EXPECT_DOUBLE_EQ(m.m[0], c.m0) << what;
    EXPECT_DOUBLE_EQ(m.m[2], c.m2) << what;
    EXPECT_DOUBLE_EQ(m.m[9], c.m9) << what;
    EXPECT_DOUBLE_EQ(m.m[10], c.m10) << what;
  }
  // The control block still points at a table local to the loop body, so the pointer is cleared
  // before teardown.
  gcb->plan_magic_factors = nullptr;
}

// Commas and blanks separate words, and letter case counts.
TEST_F(Tuning, KeywordsAreWholeWords) {
  const struct {
    const char* value;
    int32_t forced;
  } cases[] = {
      {nullptr, 0},         {"FORCEINDEX", 1},        {"MAGIC 10, FORCEINDEX", 1}, {"NOFORCEINDEX", 0},
      {"FORCEINDEXES", 0},  {"forceindex", 0},        {"X,FORCEINDEX,Y", 1},
  };
  for (const auto& c : cases) {
    set(c.value);
    EXPECT_EQ(sqlmagk(gcb, "FORCEINDEX"), c.forced) << (c.value != nullptr ? c.value : "(not defined)");
  }
  EXPECT_EQ(sqlmagk(gcb, nullptr), 0);
}

}  // namespace
