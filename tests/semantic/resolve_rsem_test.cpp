// Semantic normalisation: negations pushed into predicates, minus signs folded into
// numeric literals, INTO dropped from a view, comparison chains and the INSERT star.
#include <cmath>
#include <cstring>
#include <functional>

#include "host/abi/m477_sqx.h"
#include "semantic/sqlrsem.h"
#include "tests/semantic/tree_support.h"

namespace {

using tree_test::TreeTest;

// Copies everything but the link, which is put back after the copy, so the target takes on the
// source's content without losing its own link.
void on_sqlcopo(const sql_node* source, sql_node* target) {
  sql_node* keep_link = static_cast<sql_node*>(target->link);
  std::memcpy(target, source, sizeof(sql_node));
  target->link = keep_link;
}
sql_node* on_sqwget(sql_node* node, int32_t i) { return node_child(node, i); }

// Fixture whose statements are walked by sqlrsem and changed in place. The tests keep pointers to
// the parts they built and compare them afterwards, to see which nodes were kept and which
// replaced.
class RsemTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 25, reinterpret_cast<void*>(&on_sqlcopo));
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
  }
  sql_node* x() { return name_leaf(NK_NAME, "x"); }
  sql_node* list() { return node(NK_CLST, {litn(1), litn(2)}); }
  // The statement root the walk starts from: a SELECT whose WHERE holds `condition`.
  sql_node* select_where(sql_node* condition) {
    // The condition goes into slot 2 of the query block, the slot where_of() reads back.
    return node(NK_SSEL, {node(NK_SLCT, {node(NK_OBJ, {x()}), nullptr, condition})});
  }
  static sql_node* where_of(sql_node* stmt) { return node_child(node_child(stmt, 0), 2); }
};

TEST_F(RsemTest, NegationsMoveIntoPredicates) {
  struct Case {
    const char* what;
    // Built by a function so that each tree is made just before its own walk, with the fixture's
    // allocator already set up.
    std::function<sql_node*()> build;
    uint16_t kind;       // kind of the WHERE root afterwards
    uint16_t child_kind; // kind of its child 0
  };
  // NK_INOT holds the left operand beside a predicate that lacks it, as in x and IN(list).
  // Resolving it moves x into the predicate as child 0, which the child kind checks. Two negations
  // cancel, so NOT over x NOT IN list ends as a plain IN; a comparison keeps its NOT.
  const Case cases[] = {
      {"NOT EXISTS", [this] { return node(NK_LNOT, {node(NK_EXST, {node(NK_SLCT)})}); },
       NK_NEXS, NK_SLCT},
      {"NOT NOT EXISTS", [this] { return node(NK_LNOT, {node(NK_NEXS, {node(NK_SLCT)})}); },
       NK_EXST, NK_SLCT},
      {"NOT (x IN list)", [this] { return node(NK_LNOT, {node(NK_IN, {x(), list()})}); },
       NK_NIN, NK_NAME},
      {"x NOT LIKE p", [this] { return node(NK_INOT, {x(), node(NK_LIKE, {litc("a%")})}); },
       NK_NLKE, NK_NAME},
      {"NOT (x NOT IN list)",
       [this] { return node(NK_LNOT, {node(NK_INOT, {x(), node(NK_IN, {list()})})}); },
       NK_IN, NK_NAME},
      {"NOT (x NOT BETWEEN a AND b)",
       [this] {
         // The two bounds travel as one NK_CLST node, in the same position the list has for IN.
         return node(NK_LNOT, {node(NK_INOT, {x(), node(NK_BETW, {node(NK_CLST, {litn(1), litn(2)})})})});
       },
       NK_BETW, NK_NAME},
      {"NOT (a = b) stays", [this] { return node(NK_LNOT, {node(NK_CEQ, {x(), litn(1)})}); },
       NK_LNOT, NK_CEQ},
  };
  for (const Case& c : cases) {
    sql_node* stmt = select_where(c.build());
    EXPECT_EQ(sqlrsem(gcb, stmt), 0) << c.what;
    // The WHERE is read again from the statement, because its root may be a different node after
    // the walk.
    sql_node* w = where_of(stmt);
    ASSERT_NE(w, nullptr) << c.what;
    EXPECT_EQ(w->kind, c.kind) << c.what;
    ASSERT_NE(node_child(w, 0), nullptr) << c.what;
    EXPECT_EQ(node_child(w, 0)->kind, c.child_kind) << c.what;
  }
}

// The inner NOT is absorbed and gives NK_NEXS, but the outer one is not folded into that result,
// so the pair does not cancel to NK_EXST. A NOT written directly over NK_NEXS does cancel, as the
// table above shows.
TEST_F(RsemTest, StackedNotOverExistsKeepsOuterNot) {
  sql_node* stmt = select_where(node(NK_LNOT, {node(NK_LNOT, {node(NK_EXST, {node(NK_SLCT)})})}));
  sqlrsem(gcb, stmt);
  sql_node* w = where_of(stmt);
  EXPECT_EQ(w->kind, NK_LNOT);
  EXPECT_EQ(node_child(w, 0)->kind, NK_NEXS);
}

TEST_F(RsemTest, NotInKeepsTheList) {
  sql_node* l = list();
  sql_node* stmt = select_where(node(NK_LNOT, {node(NK_INOT, {x(), node(NK_IN, {l})})}));
  sqlrsem(gcb, stmt);
  sql_node* w = where_of(stmt);
  EXPECT_EQ(w->kind, NK_IN);
  EXPECT_EQ(w->count, 2);
  // The list must be the very same node, now in slot 1 behind x.
  EXPECT_EQ(node_child(w, 1), l);
}

// The minus node disappears and the literal itself takes its slot with the sign changed, 5
// becoming -5. A column has no value to change, so its minus stays.
TEST_F(RsemTest, MinusFoldsIntoNumericLiterals) {
  double missing;
  const unsigned char bytes[8] = {0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  std::memcpy(&missing, bytes, 8);
  sql_node* five = litn(5);
  sql_node* miss = litn(missing);
  sql_node* col = x();
  sql_node* items = node(NK_OBJ, {node(NK_ANEG, {five}), node(NK_ANEG, {miss}), node(NK_ANEG, {col})});
  sql_node* stmt = node(NK_SSEL, {node(NK_SLCT, {items, nullptr})});
  sqlrsem(gcb, stmt);
  EXPECT_EQ(node_child(items, 0), five);
  EXPECT_EQ(as_litn(five)->value, -5.0);
  EXPECT_EQ(node_child(items, 1), miss);
  // Compared byte by byte, since this special value has to come through the negation with no bit
  // changed, even though its minus node is removed.
  EXPECT_EQ(std::memcmp(&as_litn(miss)->value, bytes, 8), 0);
  ASSERT_EQ(node_child(items, 2)->kind, NK_ANEG);
  EXPECT_EQ(node_child(node_child(items, 2), 0), col);
}

// The INTO sits in slot 4 behind an empty slot 3. Dropping it leaves slots 3 and 4 empty at the
// end, so the count falls from 5 to 3; the empty slot 1 stays, because the WHERE after it must
// keep its position.
TEST_F(RsemTest, IntoIsDroppedOnlyFromAView) {
  auto view_step = [&](sql_node* into) {
    return node(NK_SLCT, {node(NK_OBJ, {x()}), nullptr, litn(1), nullptr, into});
  };
  sql_node* step = view_step(node(NK_INTO, {name_leaf(NK_NAME, "h")}));
  sql_node* view = node(NK_VIEW, {nullptr, step});
  EXPECT_EQ(sqlrsem(gcb, view), 0);
  EXPECT_EQ(record.count(365), 1);
  EXPECT_TRUE(gcb->status_flags & SQ_NOTE);
  EXPECT_EQ(step->count, 3);  // trailing empty slots go, the WHERE stays
  EXPECT_NE(node_child(step, 2), nullptr);

  sql_node* kept = view_step(node(NK_INTO, {name_leaf(NK_NAME, "h")}));
  sqlrsem(gcb, node(NK_SSEL, {kept}));
  // Still 1 from the view above: the INTO of an ordinary SELECT is kept and no second note is
  // given.
  EXPECT_EQ(record.count(365), 1);
  EXPECT_EQ(node_child(kept, 4)->kind, NK_INTO);
}

// An empty column list in an INSERT receives a single star node in place, while a list that
// already names a column is left as it was.
TEST_F(RsemTest, InsertWithoutColumnsGetsAStar) {
  sql_node* columns = node(NK_OBJ);
  sql_node* ins = node(NK_SINS, {node(NK_SLCT, {columns, name_leaf(NK_NAME, "t")})});
  sqlrsem(gcb, ins);
  ASSERT_EQ(columns->count, 1);
  EXPECT_EQ(node_child(columns, 0)->kind, NK_STAR);

  sql_node* named = node(NK_OBJ, {name_leaf(NK_NAME, "a")});
  sqlrsem(gcb, node(NK_SINS, {node(NK_SLCT, {named, name_leaf(NK_NAME, "t")})}));
  ASSERT_EQ(named->count, 1);
  EXPECT_EQ(node_child(named, 0)->kind, NK_NAME);
}

// A chain of three operands must not remain one node with more than two children. The check leaves
// the exact new form open. The ordinary pair beside it must stay the same node with both operands.
TEST_F(RsemTest, ComparisonChainsBecomeTwoOperandForms) {
  sql_node* chain = node(NK_CLT, {name_leaf(NK_NAME, "a"), name_leaf(NK_NAME, "b"), name_leaf(NK_NAME, "c")});
  sql_node* pair = node(NK_CLT, {name_leaf(NK_NAME, "a"), name_leaf(NK_NAME, "b")});
  sql_node* stmt = select_where(node(NK_LAND, {chain, pair}));
  sqlrsem(gcb, stmt);
  sql_node* w = where_of(stmt);
  sql_node* first = node_child(w, 0);
  EXPECT_FALSE(first->kind == NK_CLT && first->count > 2);
  EXPECT_EQ(node_child(w, 1), pair);
  EXPECT_EQ(pair->count, 2);
}

// A null root is accepted and returns 0, the same result as a normal walk.
TEST_F(RsemTest, NullRootIsNothing) { EXPECT_EQ(sqlrsem(gcb, nullptr), 0); }

}  // namespace
