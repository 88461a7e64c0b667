// Derived-table aliases: which steps of a planned query get a view association before
// its parts are written as SQL text, the aliases they get (the table's own, or "TXT_n"
// that no association of the statement uses), and the step each association is given.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pushdown/derived_aliases.h"
#include "host/abi/m477_sqx.h"
#include "pushdown/sqlfvew.h"
#include "records/view_assoc.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::on_sqwget;

class DerivedAliases : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
  }
  // An association already in the statement, with the given alias.
  void existing(const char* alias) {
    auto* v = static_cast<view_association*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(view_association)));
    std::memset(v, 0, sizeof *v);
    std::memset(v->name.alias, ' ', sizeof v->name.alias);
    std::memcpy(v->name.alias, alias, std::strlen(alias));
    v->name.alias_length = static_cast<int16_t>(std::strlen(alias));
    if (gcb->view_list_tail != nullptr) gcb->view_list_tail->next = v;
    else gcb->view_list_head = v;
    gcb->view_list_tail = v;
  }
  std::string alias_of(sql_node* step) {
    const view_association* v = sqlfvew(gcb, step);
    if (v == nullptr) return "(none)";
    return std::string(v->name.alias, static_cast<size_t>(v->name.alias_length));
  }
  // A scan of table `number`, with the table's alias when one is given.
  sql_node* scan(int32_t number, const char* alias = "") {
    ds_ref* t = table(number);
    std::memset(t->name.alias, ' ', sizeof t->name.alias);
    std::memcpy(t->name.alias, alias, std::strlen(alias));
    t->name.alias_length = static_cast<int16_t>(std::strlen(alias));
    std::memcpy(t->name.name, "T", 1);
    t->name.name_length = 1;
    sql_node* tabl = node(NK_TABL);
    as_tabl(tabl)->ref = t;
    sql_node* src = node(NK_SRC, {node(NK_OBJ), tabl});
    src->tags = t->tags;
    return src;
  }
};

TEST_F(DerivedAliases, EachAliasIsANumberNoAssociationUses) {
  existing("TXT_1");
  existing("txt_4");  // aliases are compared as written
  struct row {
    int32_t counter;
    const char* alias;
    int32_t after;
  } rows[] = {{0, "TXT_2", 2}, {2, "TXT_3", 3}, {-5, "TXT_2", 2}, {3, "TXT_4", 4}, {99, "TXT_100", 100}};
  for (const row& r : rows) {
    int32_t counter = r.counter;
    char text[32];
    int32_t length = -1;
    ASSERT_EQ(sqlga(gcb, &counter, text, &length), 0);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), r.alias) << r.counter;
    EXPECT_EQ(counter, r.after);
    for (int32_t i = length; i < 32; ++i) EXPECT_EQ(text[i], ' ');  // blank padded
  }
  // Two calls in a row, the counter kept between them.
  int32_t counter = 0;
  char text[32];
  int32_t length = 0;
  sqlga(gcb, &counter, text, &length);
  sqlga(gcb, &counter, text, &length);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "TXT_3");
}

// select count(*) from (select .. from a x union select .. from b): the scans get the
// table's alias or a new one, the set operation under the summary gets one, and the
// summary at the top of the query gets none. A DISTINCT over a set operation takes the
// set operation's place; a filter right above it takes its association.
TEST_F(DerivedAliases, StepsThatMayBeWrittenAsDerivedTablesGetAliases) {
  existing("TXT_1");
  sql_node* a = scan(1, "x");
  sql_node* b = scan(2);
  sql_node* setop = node(NK_UNIO, {node(NK_OBJ), node(NK_FROM, {a, b})});
  sql_node* summary = node(NK_AGGR, {node(NK_OBJ), setop});
  sql_node* top = node(NK_SSEL, {summary});
  ASSERT_EQ(associate_derived_tables(gcb, top, false), 0);
  EXPECT_EQ(alias_of(a), "x");
  EXPECT_EQ(alias_of(b), "TXT_2");
  EXPECT_EQ(alias_of(setop), "TXT_3");
  EXPECT_EQ(alias_of(summary), "(none)");
  const view_association* va = sqlfvew(gcb, a);
  EXPECT_EQ(std::string(va->name.name, 1), "T");
  EXPECT_EQ(va->kind, NK_SRC);
  for (sql_node* step : {a, b, setop}) {
    const view_association* v = sqlfvew(gcb, step);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(step->flags & NF_VIEW_ASSOC, 0u);
    EXPECT_EQ(step->extra, &v->name);
    EXPECT_EQ(v->step, step);
    EXPECT_EQ(v->step_level, v->level);
  }
  EXPECT_EQ(sqlfvew(gcb, a)->level, 4);  // SSEL, AGGR, UNIO, FROM, SRC

  // Again: nothing is given twice.
  const int32_t count = gcb->view_count;
  ASSERT_EQ(associate_derived_tables(gcb, top, false), 0);
  EXPECT_EQ(gcb->view_count, count);

  sql_node* u = node(NK_UNIO, {node(NK_OBJ), node(NK_FROM, {scan(3, "p"), scan(4, "q")})});
  sql_node* distinct = node(NK_UNIQ, {node(NK_OBJ), u});
  sql_node* f = node(NK_UNIO, {node(NK_OBJ), node(NK_FROM, {scan(5, "r"), scan(6, "s")})});
  sql_node* fil = node(NK_FIL, {node(NK_OBJ), f});
  sql_node* sort = node(NK_SORT, {node(NK_OBJ), fil});
  sql_node* join = node(NK_JOIN, {node(NK_OBJ), node(NK_FROM, {distinct, sort})});
  ASSERT_EQ(associate_derived_tables(gcb, node(NK_SSEL, {join}), false), 0);
  EXPECT_EQ(alias_of(u), "(none)");        // under a DISTINCT
  EXPECT_NE(alias_of(distinct), "(none)");  // the DISTINCT in the join's FROM
  EXPECT_EQ(alias_of(f), "(none)");
  EXPECT_NE(alias_of(fil), "(none)");  // the filter over the set operation carries it
  EXPECT_EQ(sqlfvew(gcb, fil)->kind, NK_FIL);
}

// A summary or DISTINCT written directly inside a subquery call, or at the top, needs no
// alias; an UPDATE, DELETE or INSERT gives an aliasless table none.
TEST_F(DerivedAliases, SubqueriesAndChangingStatementsGetNone) {
  sql_node* s = node(NK_AGGR, {node(NK_OBJ), scan(1, "k")});
  sql_node* d = node(NK_UNIQ, {node(NK_OBJ), scan(2, "m")});
  sql_node* sorted = node(NK_SORT, {node(NK_OBJ), node(NK_AGGR, {node(NK_OBJ), scan(3, "n")})});
  sql_node* top = node(NK_SSEL, {node(NK_FIL, {node(NK_OBJ), scan(4, "w"), node(NK_LAND, {node(NK_SUBC, {s}), node(NK_SUBC, {d}), node(NK_SUBC, {sorted})})})});
  ASSERT_EQ(associate_derived_tables(gcb, top, false), 0);
  EXPECT_EQ(alias_of(s), "(none)");
  EXPECT_EQ(alias_of(d), "(none)");
  EXPECT_EQ(alias_of(sqwget(sorted, 1)), "(none)");  // a SORT is passed over
  EXPECT_EQ(alias_of(sqwget(s, 1)), "k");

  sql_node* plain = scan(5);
  sql_node* named = scan(6, "z");
  ASSERT_EQ(associate_derived_tables(gcb, node(NK_SDEL, {node(NK_JOIN, {node(NK_OBJ), node(NK_FROM, {plain, named})})}), true), 0);
  EXPECT_EQ(alias_of(plain), "(none)");
  EXPECT_EQ(alias_of(named), "z");
}

}  // namespace
