// A host-side client hands WHERE clauses to views opened through the engine: the
// conjuncts the engine takes filter the rows it delivers (the host then applies
// nothing), and the answer says when the host must still apply the clause itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "records/sql_node.h"
#include "tests/viewengine/engine_client.h"

namespace {

using namespace qen::esql;

using engine_client::Clause;

class WherePushdown : public engine_client::ViewClient {
 protected:
  static void SetUpTestSuite() {
    engine_client::start_host(
        "create table e (id num, sal num, dept char(4));\n"
        "insert into e values (1, 100, 'A') values (2, 200, 'B') values (3, 300, 'A')\n"
        "  values (4, 400, 'A') values (5, 500, 'B') values (6, 600, 'A');\n"
        "create view va as select id, sal * 2 as dbl, dept from e where dept = 'A';\n"
        "create view vs as select distinct va.id, e.sal from va, e where va.id = e.id order by 1;\n"
        "create view vj as select a.id, b.sal from e a, e b where a.id = b.id and a.sal > 300;\n"
        "create table g (id num, dept char(4));\n"
        "insert into g values (1, 'A') values (2, 'A') values (3, 'B') values (4, 'A');\n"
        "create view vg as select id, dept from g where dept = 'A';\n");
  }
  static void TearDownTestSuite() { engine_client::stop_host(); }

  int32_t push(sql_node* tree) { return at<esowset_fn>(kEsowset)(&record_, tree); }
  std::vector<double> sorted_rows() {
    std::vector<double> ids = read_all();
    std::sort(ids.begin(), ids.end());
    return ids;
  }
};

TEST_F(WherePushdown, ConjunctsTheViewCanTakeFilterItsRows) {
  struct push_case {
    const char* view;
    int kind;          // what the clause is made of (below)
    int32_t rc;        // 0 pushed whole; 0x1F805 the host applies the clause
    std::vector<double> ids;
  };
  // Clauses: 1 id > 1; 2 dbl > 500 (a computed column: stays out); 3 id > 1 and dbl > 500
  // (only the first goes in); 4 5 > 1 (no column); 5 id > 4; 6 id > 1 and id < 6.
  const push_case cases[] = {
      {"va", 1, 0, {3, 4, 6}},         {"va", 2, kNotAllPushed, {1, 3, 4, 6}},
      {"va", 3, kNotAllPushed, {3, 4, 6}}, {"va", 4, kNotAllPushed, {1, 3, 4, 6}},
      {"vj", 5, 0, {5, 6}},            {"vs", 6, 0, {3, 4}},
      {"va", 0, kNotAllPushed, {1, 3, 4, 6}},
  };
  for (const push_case& c : cases) {
    SCOPED_TRACE(std::string(c.view) + " clause " + std::to_string(c.kind));
    ASSERT_EQ(open(c.view), 0);
    Clause w;
    sql_node* tree = nullptr;
    switch (c.kind) {
      case 1: tree = w.op(NK_CGT, w.name("id"), w.number(1)); break;
      case 2: tree = w.op(NK_CGT, w.name("dbl"), w.number(500)); break;
      case 3:
        tree = w.op(NK_LAND, w.op(NK_CGT, w.name("id"), w.number(1)), w.op(NK_CGT, w.name("dbl"), w.number(500)));
        break;
      case 4: tree = w.op(NK_CGT, w.number(5), w.number(1)); break;
      case 5: tree = w.op(NK_CGT, w.name("id"), w.number(4)); break;
      case 6:
        tree = w.op(NK_LAND, w.op(NK_CGT, w.name("id"), w.number(1)), w.op(NK_CLT, w.name("id"), w.number(5)));
        break;
      default: break;
    }
    EXPECT_EQ(push(tree), c.rc);
    EXPECT_EQ(sorted_rows(), c.ids);
    ASSERT_GE(at<esoclos_fn>(kEsoclos)(&record_, 0), 0);
  }
}

TEST_F(WherePushdown, ANewClauseTakesBackTheOldOne) {
  ASSERT_EQ(open("va"), 0);
  double id = 0;
  ASSERT_EQ(row(kReqNumber, &id, 2), 0);
  Clause w;
  ASSERT_EQ(push(w.op(NK_CLT, w.name("id"), w.number(4))), 0);
  EXPECT_EQ(sorted_rows(), (std::vector<double>{1, 3}));
  ASSERT_EQ(push(w.op(NK_CGT, w.name("id"), w.number(3))), 0);
  // Reading starts from the first row after a push.
  ASSERT_EQ(row(kReqContinue, &id), 0);
  EXPECT_EQ(id, 4);
  EXPECT_EQ(sorted_rows(), (std::vector<double>{4, 6}));
  ASSERT_EQ(push(nullptr), kNotAllPushed);
  EXPECT_EQ(sorted_rows(), (std::vector<double>{1, 3, 4, 6}));
}

TEST_F(WherePushdown, AForwardOnlyViewKeepsItsClauseWhenReadAgain) {
  ASSERT_EQ(open("va", 0x1), 0);
  Clause w;
  ASSERT_EQ(push(w.op(NK_CGT, w.name("id"), w.number(3))), 0);
  double id = 0;
  ASSERT_EQ(row(kReqContinue, &id), 0);
  EXPECT_EQ(id, 4);
  ASSERT_EQ(row(kReqNext, &id), 0);
  EXPECT_EQ(id, 6);
  // Pointing to the first row reads the plan again, with the clause still in it.
  ASSERT_EQ(point(kReqFirst), 0);
  ASSERT_EQ(row(kReqContinue, &id), 0);
  EXPECT_EQ(id, 4);
}

TEST_F(WherePushdown, AViewOpenedForUpdateReadsAndDeletesWithinTheClause) {
  ASSERT_EQ(open("vg", 0x8 | 0x5800000), 0);
  Clause w;
  ASSERT_EQ(push(w.op(NK_CGT, w.name("id"), w.number(1))), 0);
  double id = 0;
  ASSERT_EQ(row(kReqContinue, &id), 0);
  EXPECT_EQ(id, 2);
  EXPECT_EQ(at<esorecord_fn>(kEsodel)(&record_), 0);
  EXPECT_EQ(row(kReqNumber, &id, 1), static_cast<int32_t>(0x8041F831u));  // deleted
  ASSERT_EQ(row(kReqNumber, &id, 2), 0);
  EXPECT_EQ(id, 4);
  // Without the clause the view shows its other rows; the deleted one is gone.
  ASSERT_EQ(push(nullptr), kNotAllPushed);
  EXPECT_EQ(sorted_rows(), (std::vector<double>{1, 4}));
}

}  // namespace
