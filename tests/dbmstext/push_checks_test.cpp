// The push-down questions about plan steps: a WHERE wholly moved by the outer-join
// rewrites (sqlpbu), select lists carrying summary columns of a lower query (sqlsha), and
// the lookup of a symbol in a step's lists (sqlfoaux), through the utility module's
// export table as the planner calls them; the host's temporary names in a select list
// (sqlsht) and the evaluation lists lent to a temporary query node (sqlmeo, sqlmeo_free).
#include <cstring>

#include "dbmstext/sqlmeo.h"
#include "dbmstext/sqlpbu.h"
#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "tests/dbmstext/dbmstext_support.h"

namespace {

using dbmstext_test::TextTest;

using PushChecks = TextTest;

TEST_F(PushChecks, WhereWhollyMovedByTheOuterJoinRewrites) {
  const struct {
    uint32_t first, second, third, land;
    int32_t moved;
  } cases[] = {
      {0x1000, 0x2000, 0, 0, 0},           // two of three conjuncts moved
      {0x1000, 0x2000, 0x1000, 0, 1},      // all three
      {0, 0, 0, 0x2000, 1},                // the AND itself moved
      {0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    sql_node* where = make(NK_LAND, {make(NK_CEQ, {}, c.first), make(NK_CEQ, {}, c.second), make(NK_CEQ, {}, c.third)}, c.land);
    sql_node* step = make(NK_FIL, {make(NK_OBJ, {}), make(NK_SRC, {}), where});
    EXPECT_EQ(sqlpbu(gcb, step), c.moved) << c.first << " " << c.second << " " << c.third << " " << c.land;
  }
  EXPECT_EQ(sqlpbu(gcb, make(NK_FIL, {make(NK_OBJ, {}), make(NK_SRC, {}), make(NK_CEQ, {}, 0x1000)})), 1);
  EXPECT_EQ(sqlpbu(gcb, make(NK_FIL, {make(NK_OBJ, {}), make(NK_SRC, {})})), 0);
}

TEST_F(PushChecks, SummaryColumnsInTheSelectList) {
  sql_symbol* plain = symbol(SYMK_V, "a", 1);
  sql_symbol* summary = symbol(SYMK_M, "s", 2, 0x1);
  sql_symbol* temporary = symbol(SYMK_M, "#TEM0001", 3, 0x1);
  const struct {
    sql_symbol* s;
    uint32_t mark;
    int32_t loose, strict;
  } cases[] = {
      {plain, 0x4, 0, 0},
      {summary, 0x4, 1, 1},
      {summary, 0, 0, 0},        // not asked for by the expression marks
      {temporary, 0x4, 1, 0},    // the strict form ignores the host's temporary names
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.s->name);
    sql_node* step = make(NK_SRC, {make(NK_OBJ, {sym(plain), sym(c.s, c.mark)})});
    EXPECT_EQ(sqlsha(gcb, step, 0), c.loose);
    EXPECT_EQ(sqlsha(gcb, step, 1), c.strict);
  }
  EXPECT_EQ(sqlsha(gcb, make(NK_SRC, {}), 0), 0);
}

TEST_F(PushChecks, LookupInTheStepsLists) {
  sql_symbol* a = symbol(SYMK_A, "total", 7);
  sql_symbol* same = symbol(SYMK_A, "total", 7);  // another record for the same item
  sql_symbol* other = symbol(SYMK_A, "total", 8);
  sql_symbol* column = symbol(SYMK_V, "k", 1);
  sql_node* target = sym(a);
  sql_node* step = make(NK_FIL, {make(NK_OBJ, {sym(column)}), nullptr, nullptr, nullptr, nullptr,
                                 make(NK_ERLY, {make(NK_ASGN, {target, make(NK_LITN, {})})})});
  EXPECT_EQ(sqlfoaux(step, 5, sym(same)), target);
  EXPECT_EQ(sqlfoaux(step, 5, sym(other)), nullptr);
  EXPECT_EQ(sqlfoaux(step, 6, sym(same)), nullptr);           // no object-evaluation list
  EXPECT_EQ(sqlfoaux(step, 5, sym(column)), nullptr);         // only select items in lists 5 and 6
  EXPECT_EQ(sqlfoaux(step, 0, sym(column)), step->child[0]->child[0]);
  EXPECT_EQ(sqlfoaux(step, 0, make(NK_LITN, {})), nullptr);
}

TEST_F(PushChecks, TemporarySummaryNamesInTheSelectList) {
  const struct {
    const char* name;
    int32_t found;
  } cases[] = {
      {"#TEM0001", 1},
      {"#TEMG", 1},
      {"#TEM", 1},   // four characters: longer than three
      {"#TE", 0},
      {"#tem0001", 0},  // the host's names are upper case
      {"TEM0001", 0},
      {"total", 0},
  };
  sql_symbol* plain = symbol(SYMK_V, "a", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sql_node* step = make(NK_FIL, {make(NK_OBJ, {sym(plain), sym(symbol(SYMK_M, c.name, 2))})});
    EXPECT_EQ(sqlsht(gcb, step), c.found);
  }
  EXPECT_EQ(sqlsht(gcb, make(NK_FIL, {})), 0);  // no select list
  EXPECT_EQ(sqlsht(gcb, make(NK_FIL, {make(NK_OBJ, {make(NK_LITN, {})})})), 0);
}

TEST_F(PushChecks, EvaluationListsLentToATemporaryNode) {
  sql_symbol* x = symbol(SYMK_A, "x", 1);
  sql_symbol* y = symbol(SYMK_A, "y", 2);
  sql_symbol* z = symbol(SYMK_A, "z", 3);
  sql_node* ax = make(NK_ASGN, {sym(x), make(NK_LITN, {})});
  sql_node* ay = make(NK_ASGN, {sym(y), make(NK_LITN, {})});
  sql_node* az = make(NK_ASGN, {sym(z), make(NK_LITN, {})});
  sql_node* step = make(NK_FIL, {make(NK_OBJ, {}), nullptr, nullptr, nullptr, nullptr, make(NK_ERLY, {ax, ay})});
  sql_node* other = make(NK_FIL, {make(NK_OBJ, {}), nullptr, nullptr, nullptr, nullptr, make(NK_ERLY, {az}),
                                  make(NK_OBJE, {az})});
  sql_node* temporary = make(NK_SLCT, {});
  // The list is made with the source's kind, then the second step's entries are appended.
  sqlmeo(gcb, step, temporary, 5);
  sqlmeo(gcb, other, temporary, 5);
  sqlmeo(gcb, step, temporary, 6);  // the step has no list 6: nothing
  sqlmeo(gcb, other, temporary, 6);
  sql_node* early = dbtext::kid(temporary, 5);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->kind, NK_ERLY);
  ASSERT_EQ(dbtext::kid_count(early), 3);
  EXPECT_EQ(dbtext::kid(early, 0), ax);
  EXPECT_EQ(dbtext::kid(early, 1), ay);
  EXPECT_EQ(dbtext::kid(early, 2), az);
  ASSERT_NE(dbtext::kid(temporary, 6), nullptr);
  EXPECT_EQ(dbtext::kid(temporary, 6)->kind, NK_OBJE);
  EXPECT_EQ(sqlfoaux(temporary, 5, sym(z)), dbtext::kid(az, 0));  // the definitions are found through it
  // Taken back: the lists go, the entries stay with their steps.
  sqlmeo_free(gcb, temporary, 5);
  sqlmeo_free(gcb, temporary, 6);
  sqlmeo_free(gcb, temporary, 7);  // never made: nothing
  EXPECT_EQ(dbtext::kid(temporary, 5), nullptr);
  EXPECT_EQ(dbtext::kid(temporary, 6), nullptr);
  EXPECT_EQ(dbtext::kid(dbtext::kid(step, 5), 1), ay);
  EXPECT_EQ(dbtext::kid(dbtext::kid(other, 6), 0), az);
  EXPECT_EQ(az->kind, NK_ASGN);
}

TEST_F(PushChecks, ALongEvaluationListIsLentAndTakenBackWhole) {
  // More entries than one block holds: the list's further blocks go with it.
  sql_node* list = make(NK_ERLY, {});
  for (int32_t i = 0; i < 40; ++i) sqlset(gcb, list, -1, make(NK_LITN, {}));
  sql_node* step = make(NK_FIL, {make(NK_OBJ, {}), nullptr, nullptr, nullptr, nullptr, list});
  sql_node* temporary = make(NK_SLCT, {});
  sqlmeo(gcb, step, temporary, 5);
  ASSERT_EQ(dbtext::kid_count(dbtext::kid(temporary, 5)), 40);
  EXPECT_EQ(dbtext::kid(dbtext::kid(temporary, 5), 39), dbtext::kid(list, 39));
  sqlmeo_free(gcb, temporary, 5);
  EXPECT_EQ(dbtext::kid(temporary, 5), nullptr);
  EXPECT_EQ(dbtext::kid_count(list), 40);
}

}  // namespace
