// The tree transformations: comparison chains into two-operand forms, IN lists into the
// ordered literal form compiled code expects; each checked for shape and for giving
// the same answers as the tree it replaced.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqlsvc.h"
#include "host/sqlsvc/sqweval.h"
#include "tests/host/sqlsvc/tree_builders.h"

namespace {

using namespace tb;
namespace svc = qen::host::sqlsvc;

// X is the only column: its value comes from the test.
double g_x;
int32_t x_column(void*, const node*, svc::where_column* out) {
  *out = {0, 8, 1};
  return 0;
}
bool holds(const node* t, double x) {
  g_x = x;
  uint8_t rec[8];
  std::memcpy(rec, &g_x, 8);
  svc::eval_input in{t, rec, &x_column, nullptr, qen::host::global()->std_missing};
  const svc::eval_result r = svc::evaluate(in);
  EXPECT_EQ(r.rc, 0);
  return r.truth;
}

std::vector<double> probes() {
  return {missing(), missing(0xFF), special('B'), -1e9, 0, 1, 2, 3, 4, 5, 6, 7, 7.5, 8, 9, 10, 1e9};
}

// Shape of a tree as kind names and literal values, for compact expectations.
std::string shape(const node* n) {
  if (n == nullptr) return "_";
  if (n->kind == NK_LITN) {
    const double v = as_litn(n)->value;
    if (svc::is_missing(v)) return ".";
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
  }
  if (n->kind == NK_NAME) return std::string(as_name(n)->name, static_cast<size_t>(as_name(n)->length));
  std::string s = std::to_string(n->kind) + "(";
  for (int32_t i = 0; i < svc::nchildren(n); ++i) s += (i ? " " : "") + shape(svc::child_at(n, i));
  return s + ")";
}

class Transform : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
};

TEST_F(Transform, ComparisonChains) {
  struct row {
    const char* what;
    uint16_t kind;
    std::vector<double> ends;  // literal operands around X (empty: names)
    std::string after;
  };
  const row rows[] = {
      {"1 < x < 5", NK_CLT, {1, 5}, "241(X 380(363(1 5)))"},
      {"1 <= x <= 5", NK_CLE, {1, 5}, "241(X 380(360(1 5)))"},
      {"9 > x > 2", NK_CGT, {9, 2}, "241(X 380(363(2 9)))"},
      {"9 >= x >= 2", NK_CGE, {9, 2}, "241(X 380(360(2 9)))"},
      {"5 < x < 1 (empty)", NK_CLT, {5, 1}, "241(X 380(363(5 1)))"},
      {". < x < 3", NK_CLT, {missing(), 3}, "241(X 380(363(. 3)))"},
      {"1 = x = 1", NK_CEQ, {1, 1}, "221(260(1 X) 260(X 1))"},
      {"2 ^= x ^= 3", NK_CNE, {2, 3}, "221(261(2 X) 261(X 3))"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto build = [&] { return op(r.kind, {num(r.ends[0]), name("X"), num(r.ends[1])}); };
    node* t = build();
    // The chain's meaning: each neighbouring pair holds.
    node* pairs = op(NK_LAND, {op(r.kind, {num(r.ends[0]), name("X")}), op(r.kind, {name("X"), num(r.ends[1])})});
    ASSERT_EQ(svc::range_chain(nullptr, t), 0);
    EXPECT_EQ(shape(t), r.after);
    for (double x : probes()) EXPECT_EQ(holds(t, x), holds(pairs, x)) << x;
    drop(t);
    drop(pairs);
  }
  // Longer chains and non-literal ends: an AND of pairs, middle operands copied.
  node* t = op(NK_CLT, {name("A"), name("X"), name("B"), num(3)});
  ASSERT_EQ(svc::range_chain(nullptr, t), 0);
  EXPECT_EQ(shape(t), "221(262(A X) 262(X B) 262(B 3))");
  EXPECT_NE(svc::child_at(svc::child_at(t, 0), 1), svc::child_at(svc::child_at(t, 1), 0));
  drop(t);
  // Two operands: untouched.
  t = op(NK_CLT, {name("A"), num(1)});
  ASSERT_EQ(svc::range_chain(nullptr, t), 0);
  EXPECT_EQ(shape(t), "262(A 1)");
  drop(t);
}

TEST_F(Transform, InListsAreSplitAndOrdered) {
  struct row {
    const char* what;
    uint16_t kind;
    std::function<node*()> list;
    std::string after;
  };
  const row rows[] = {
      {"numbers sorted, missing first", NK_IN,
       [] { return op(NK_SET, {num(5), num(1), num(missing()), num(3)}); }, "241(X 380(. 1 3 5))"},
      {"range by its low end, after an equal literal", NK_IN,
       [] { return op(NK_SET, {op(NK_RANH, {num(5), num(9)}), num(5), num(2)}); },
       "241(X 380(2 5 362(5 9)))"},
      {"a range written high end first stays empty", NK_IN,
       [] { return op(NK_SET, {num(8), op(NK_RANB, {num(7), num(3)})}); }, "241(X 380(360(7 3) 8))"},
      {"a name leaves the list", NK_IN,
       [] { return op(NK_SET, {num(4), name("Y"), num(2)}); }, "220(241(X 380(2 4)) 260(X Y))"},
      {"not in: and of not-equals", NK_NIN,
       [] { return op(NK_SET, {name("Y"), num(6), name("Z")}); },
       "221(242(X 380(6)) 261(X Y) 261(X Z))"},
      {"only a name", NK_IN, [] { return op(NK_SET, {name("Y")}); }, "260(X Y)"},
      {"already in order", NK_IN, [] { return op(NK_SET, {num(1), num(2)}); }, "241(X 380(1 2))"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    node* t = op(NK_LAND, {op(r.kind, {name("X"), r.list()})});
    node* before = svc::clone_tree(t);
    ASSERT_EQ(svc::tree_transform(nullptr, t, 0), 0);
    EXPECT_EQ(shape(svc::child_at(t, 0)), r.after);
    // Names Y and Z read the same column as X here: answers must not change.
    for (double x : probes()) EXPECT_EQ(holds(t, x), holds(before, x)) << x;
    // A second run finds nothing to do.
    std::vector<uint8_t> once, twice;
    ASSERT_EQ(svc::serialise_tree(t, &once), 0);
    ASSERT_EQ(svc::tree_transform(nullptr, t, 0), 0);
    ASSERT_EQ(svc::serialise_tree(t, &twice), 0);
    EXPECT_EQ(once, twice);
    drop(t);
    drop(before);
  }
}

TEST_F(Transform, OrderedListsMeetTheCompiledTest) {
  // The compiled IN test walks the list in order: equal -> true, x below the element ->
  // false. On an ordered list that gives the same answers as looking at every element.
  node* t = op(NK_IN, {name("X"), op(NK_SET, {num(9), op(NK_RANL, {num(2), num(4)}), num(missing()),
                                               op(NK_RANB, {num(6), num(7)}), num(3)})});
  ASSERT_EQ(svc::tree_transform(nullptr, t, 0), 0);
  const node* list = svc::child_at(t, 1);
  for (double x : probes()) {
    bool compiled = false;
    for (int32_t i = 0; i < svc::nchildren(list); ++i) {
      const node* e = svc::child_at(list, i);
      if (e->kind == NK_LITN) {
        const int32_t c = svc::compare_numbers(x, as_litn(e)->value);
        if (c == 2) { compiled = true; break; }
        if (c == 1) break;
      } else {
        const double lo = as_litn(svc::child_at(e, 0))->value, hi = as_litn(svc::child_at(e, 1))->value;
        const int32_t cl = svc::compare_numbers(x, lo), ch = svc::compare_numbers(x, hi);
        const bool below = (e->kind == NK_RANB || e->kind == NK_RANL) ? cl == 1 : cl != 4;
        if (below) break;
        const bool within = (e->kind == NK_RANB || e->kind == NK_RANH) ? ch != 4 : ch == 1;
        if (within) { compiled = true; break; }
      }
    }
    EXPECT_EQ(compiled, holds(t, x)) << x;
  }
  drop(t);
}

// The same through the service slots, on statement nodes of the node routines.
sql_node* s_num(double v) {
  sql_node* n = sqlaloc(nullptr, NK_LITN);
  as_litn(n)->value = v;
  return n;
}
sql_node* s_name(const char* t) {
  sql_node* n = sqlaloc(nullptr, NK_NAME);
  leaf_set_name(n, t, static_cast<int32_t>(std::strlen(t)));
  return n;
}
sql_node* s_op(uint16_t kind, std::initializer_list<sql_node*> children) {
  sql_node* n = sqlaloc(nullptr, kind);
  for (sql_node* c : children) sqlset(nullptr, n, -1, c);
  return n;
}

TEST_F(Transform, StatementTreesThroughTheSlots) {
  sql_node* where = s_op(NK_LAND, {s_op(NK_IN, {s_name("X"), s_op(NK_SET, {s_num(3), s_name("Y"), s_num(1)})}),
                                   s_op(NK_CLE, {s_name("A"), s_name("B"), s_name("C")})});
  sql_node* stmt = s_op(NK_SSEL, {s_op(NK_SLCT, {nullptr, nullptr, where})});
  ASSERT_EQ(sqltran(nullptr, stmt, 1), 0);
  EXPECT_EQ(shape(where), "221(220(241(X 380(1 3)) 260(X Y)) 221(263(A B) 263(B C)))");
  sql_node* chain = s_op(NK_CGT, {s_num(9), s_name("X"), s_num(2)});
  ASSERT_EQ(sqwrnge(nullptr, chain), 0);
  EXPECT_EQ(shape(chain), "241(X 380(363(2 9)))");
  sqlfret(nullptr, &chain);
  sqlfret(nullptr, &stmt);
  EXPECT_EQ(stmt, nullptr);
}

}  // namespace
