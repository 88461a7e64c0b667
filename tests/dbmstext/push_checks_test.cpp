// The push-down questions about plan steps: a WHERE wholly moved by the outer-join
// rewrites (sqlpbu), select lists carrying summary columns of a lower query (sqlsha), and
// the lookup of a symbol in a step's lists (sqlfoaux), through the utility module's
// export table as the planner calls them.
#include <cstring>
#include <deque>

#include "dbmstext/sqlpbu.h"
#include "host/abi/m037_nodes.h"
#include "tests/dbmstext/dbmstext_support.h"

namespace {

using dbmstext_test::TextTest;

class PushChecks : public TextTest {
 protected:
  sql_node* make(uint16_t kind, std::initializer_list<sql_node*> children, uint32_t flags = 0) {
    sql_node* n = sqlaloc(gcb, kind);
    int32_t i = 0;
    for (sql_node* c : children) sqlset(gcb, n, i++, c);
    n->flags = flags;
    made.push_back(n);
    return n;
  }
  sql_symbol* symbol(uint16_t kind, const char* name, int32_t number, uint32_t symbol_class = 0) {
    symbols.emplace_back();
    sql_symbol* s = &symbols.back();
    std::memcpy(s->name, name, std::strlen(name));
    s->name_length = static_cast<uint16_t>(std::strlen(name));
    s->kind = kind;
    s->number = number;
    s->symbol_class = symbol_class;
    return s;
  }
  sql_node* sym(sql_symbol* s, uint32_t mark = 0) {
    sql_node* n = make(NK_SYM, {});
    as_sym(n)->symbol = s;
    as_sym(n)->flags = mark;
    return n;
  }
  void TearDown() override {
    for (sql_node*& n : made) sqlfree(gcb, &n);
    TextTest::TearDown();
  }
  std::vector<sql_node*> made;
  std::deque<sql_symbol> symbols;
};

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

}  // namespace
