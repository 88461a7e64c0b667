// The flat form of an installed WHERE answers every record as the tree evaluator does:
// a table of conditions, each tested against a table of records both ways, and whether
// the condition got a flat form at all.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqwnew.h"
#include "tests/host/sqlsvc/tree_builders.h"

namespace {

using namespace tb;
namespace svc = qen::host::sqlsvc;

// Columns A (numeric at 0), B (character, 4 bytes at 8) and C (numeric kept in its 4
// high-order bytes at 12).
int32_t resolve(void*, const node* leaf, svc::where_column* out) {
  const std::string n(as_name(leaf)->name, static_cast<size_t>(as_name(leaf)->length));
  if (n == "A") *out = {0, 8, 1};
  else if (n == "B") *out = {8, 4, 2};
  else if (n == "C") *out = {12, 4, 1};
  else return -1;
  return 0;
}

struct record {
  uint8_t bytes[16];
  record(double a, const char* b, double c) {
    std::memcpy(bytes, &a, 8);
    std::memset(bytes + 8, ' ', 4);
    std::memcpy(bytes + 8, b, std::strlen(b));
    uint8_t wide[8];
    std::memcpy(wide, &c, 8);
    std::memcpy(bytes + 12, wide + 4, 4);
  }
};

class FlatWhere : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
};

TEST_F(FlatWhere, AnswersAsTheTreeEvaluator) {
  struct Case {
    const char* what;
    node* condition;
    bool flat;
  };
  const Case cases[] = {
      {"A > 1 and B = 'ok'", op(NK_LAND, {op(NK_CGT, {name("A"), num(1)}), op(NK_CEQ, {name("B"), text("ok")})}),
       true},
      {"A < 1", op(NK_CLT, {name("A"), num(1)}), true},
      {"A = .", op(NK_CEQ, {name("A"), num(missing())}), true},
      {"A >= .A", op(NK_CGE, {name("A"), num(special('A'))}), true},
      {"not (A >= 2) or B ne 'no'",
       op(NK_LOR, {op(NK_LNOT, {op(NK_CGE, {name("A"), num(2)})}), op(NK_CNE, {name("B"), text("no")})}), true},
      {"B = 'ok  ' (blank padded)", op(NK_CEQ, {name("B"), text("ok  ")}), true},
      {"'n' < B", op(NK_CLT, {text("n"), name("B")}), true},
      {"B <= ''", op(NK_CLE, {name("B"), text("")}), true},
      {"A = B (never)", op(NK_CEQ, {name("A"), name("B")}), true},
      {"A ne B (never)", op(NK_CNE, {name("A"), name("B")}), true},
      {"C = 1.5, a short column", op(NK_CEQ, {name("C"), num(1.5)}), true},
      {"C < A", op(NK_CLT, {name("C"), name("A")}), true},
      {"(A > 0 or A < -1) and not (B = 'no') and C ne 0",
       op(NK_LAND, {op(NK_LOR, {op(NK_CGT, {name("A"), num(0)}), op(NK_CLT, {name("A"), num(-1)})}),
                    op(NK_LNOT, {op(NK_CEQ, {name("B"), text("no")})}), op(NK_CNE, {name("C"), num(0)})}),
       true},
      {"A + 1 > 2 (arithmetic: a tree)", op(NK_CGT, {op(NK_AADD, {name("A"), num(1)}), num(2)}), false},
      {"A > 1 and A between 0 and 5 (a tree)",
       op(NK_LAND, {op(NK_CGT, {name("A"), num(1)}), op(NK_BETW, {name("A"), num(0), num(5)})}), false},
  };
  const record records[] = {
      {2, "ok", 1.5}, {1, "ok", 0}, {missing(), "ok", 1.5}, {special('A'), "no", 2}, {-5, "no", missing()},
      {0, "", -1.5},  {3, "p", 1.5}, {-1, "okay", 0},
  };
  for (const Case& c : cases) {
    int32_t rc = 0;
    svc::where_program* p = svc::where_build(c.condition, nullptr, &resolve, &rc);
    ASSERT_NE(p, nullptr) << c.what;
    EXPECT_EQ(svc::where_is_flat(p), c.flat) << c.what;
    for (const record& r : records) {
      const svc::eval_input in{c.condition, r.bytes, &resolve, nullptr, qen::host::global()->std_missing};
      const svc::eval_result tree = svc::evaluate(in);
      ASSERT_EQ(tree.rc, 0) << c.what;
      EXPECT_EQ(svc::where_test(p, r.bytes), tree.truth ? 1 : 0)
          << c.what << " for A=" << *reinterpret_cast<const double*>(r.bytes) << " B='"
          << std::string(reinterpret_cast<const char*>(r.bytes + 8), 4) << "'";
    }
    svc::where_free(p);
    drop(c.condition);
  }
}

TEST_F(FlatWhere, EmptySlotsAndDeepConditions) {
  // An AND whose second slot is empty holds when its first operand holds.
  node* gap = op(NK_LAND, {op(NK_CGT, {name("A"), num(1)}), nullptr, op(NK_CEQ, {name("B"), text("ok")})});
  int32_t rc = 0;
  svc::where_program* p = svc::where_build(gap, nullptr, &resolve, &rc);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(svc::where_is_flat(p));
  EXPECT_EQ(svc::where_test(p, record(2, "ok", 0).bytes), 1);
  EXPECT_EQ(svc::where_test(p, record(2, "no", 0).bytes), 0);
  svc::where_free(p);
  drop(gap);

  // A NOT nested past the flat form's depth is evaluated as a tree, with the same answer.
  node* deep = op(NK_CGT, {name("A"), num(1)});
  for (int i = 0; i < 301; ++i) deep = op(NK_LNOT, {deep});
  p = svc::where_build(deep, nullptr, &resolve, &rc);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(svc::where_is_flat(p));
  EXPECT_EQ(svc::where_test(p, record(2, "", 0).bytes), 0);  // an odd number of NOTs
  EXPECT_EQ(svc::where_test(p, record(0, "", 0).bytes), 1);
  svc::where_free(p);
  drop(deep);
}

}  // namespace
