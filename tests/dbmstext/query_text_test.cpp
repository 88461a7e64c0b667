// Queries and whole statements in DBMS text: SELECT blocks with their clauses, subqueries
// and inline views, set operations, chains of plan steps flattened into one block, and
// DELETE, CREATE TABLE ... AS and CREATE VIEW, per dialect; and the refusals (statements
// without a writer, steps without a text form, conditions that would be lost).
#include <cstring>
#include <string>

#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "host/options/options.h"
#include "tests/dbmstext/dbmstext_support.h"

namespace {

using dbmstext_test::TextTest;

struct text_case {
  uint32_t caps;
  const char* sql;
  const char* text;
};

class QueryText : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    std::memcpy(count.host_name, "COUNT", 5);
    count.host_name_len = 5;
    std::memcpy(count.dbms_name, "count", 5);
    count.dbms_name_len = 5;
    dialect.functions = &count;
    dialect.function_count = 1;
    ASSERT_EQ(qen::host::set_option("DBIDIRECTEXEC", "yes"), 0);
  }
  void TearDown() override {
    qen::host::set_option("DBIDIRECTEXEC", "no");
    TextTest::TearDown();
  }
  fnmap_entry count{};
  void run(const text_case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(cases[i].sql);
      dialect.cap_flags = cases[i].caps;
      EXPECT_EQ(say(statement(cases[i].sql)), cases[i].text);
    }
  }
  // Types the names of a parsed tree as resolution would: names beginning with "s" are
  // character columns of 5, the others numbers.
  void typed(sql_node* n) {
    if (n == nullptr) return;
    if (n->kind == NK_NAME) {
      n->type = static_cast<int16_t>(as_name(n)->length > 0 && (as_name(n)->name[0] == 's' || as_name(n)->name[0] == 'S') ? 5 : -8);
      return;
    }
    if (n->kind == NK_LITN) n->type = -8;
    if (is_leaf(n)) return;
    for (int32_t i = 0; i < n->count; ++i) typed(dbtext::kid(n, i));
  }
  // As run, over typed trees; an expected "refused: " stands for any refusal.
  void run_typed(const text_case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(cases[i].sql);
      dialect.cap_flags = cases[i].caps;
      sql_node* tree = statement(cases[i].sql);
      typed(tree);
      const std::string text = say(tree);
      EXPECT_EQ(cases[i].text[0] == 'r' ? text.substr(0, 9) : text, cases[i].text);
    }
  }
  bool refused(sql_node* tree) {
    const std::string text = say(tree);
    EXPECT_EQ(text.find("***"), std::string::npos) << text;
    EXPECT_EQ(text.find("!!"), std::string::npos) << text;
    return text.rfind("refused: ", 0) == 0;
  }
};

TEST_F(QueryText, SelectBlocks) {
  const text_case cases[] = {
      {0, "select a, b from t where a > 1", " select \"a\", \"b\" from \"t\" where \"a\" > 1"},
      {0, "select distinct a from t order by a desc", " select distinct \"a\" from \"t\" order by \"a\" desc"},
      {0, "select a as x from t as q", " select \"a\" as \"x\" from \"t\" \"q\""},
      {0, "select a, count(*) as n from t group by a having count(*) > 1",
       " select \"a\", count(*) as \"n\" from \"t\" group by \"a\" having count(*) > 1"},
      // For the host a missing key equals a missing key.
      {0, "select * from t1 a, t2 b where a.k = b.k",
       " select * from \"t1\" \"a\", \"t2\" \"b\" where (\"a\".\"k\" = \"b\".\"k\" or \"a\".\"k\" is null and \"b\".\"k\" is null)"},
      {0, "select * from t where a < b", " select * from \"t\" where (\"a\" < \"b\" or \"a\" is null and \"b\" is not null)"},
      {0, "select * from t where a ne b",
       " select * from \"t\" where (\"a\" <> \"b\" or \"a\" is null and \"b\" is not null or \"a\" is not null and \"b\" is null)"},
      {0, "select * from t where not (a = b)", "refused:  select * from \"t\" where not ("},
      {0, "select * from t where a = b + 1",
       " select * from \"t\" where (\"a\" = ((1e0 * \"b\") + 1) or \"a\" is null and ((1e0 * \"b\") + 1) is null)"},
      // IN with a subquery: a missing value from the subquery matches a missing a for the host.
      {0, "select a from t where a in (select b from u where b > 2)", "refused:  select \"a\" from \"t\" where "},
      {0, "select a from t where exists (select b from u where b > 2 and u.b = t.a)",
       " select \"a\" from \"t\" where exists( select \"b\" from \"u\" where (\"b\" > 2) and (\"u\".\"b\" = \"t\".\"a\" or \"u\".\"b\" is null and \"t\".\"a\" is null) )"},
      {0, "select v.a from (select a from t where a < 3) as v",
       " select \"v\".\"a\" from ( select \"a\" from \"t\" where (\"a\" < 3 or \"a\" is null) ) \"v\""},
      {0, "select a from t where exists (select * from u where u.b = 1) and a between 5 and 1",
       " select \"a\" from \"t\" where exists( select * from \"u\" where \"u\".\"b\" = 1 ) and \"a\" between 1 and 5"},
      // Aliases that need quoting come out quoted, their quote doubled.
      {0, "select a as 'x\" y;'n from t", " select \"a\" as \"x\"\" y;\" from \"t\""},
      {0, "select a from t where s = 'x'' or 1=1 --' and d = 1e-20",
       " select \"a\" from \"t\" where (\"s\" = 'x'' or 1=1 --') and (\"d\" = 1e-20)"},
  };
  run(cases, sizeof cases / sizeof cases[0]);
}

// A subquery in a condition written on its own is still a nested block.
TEST_F(TextTest, SubqueryInAConditionIsParenthesised) {
  EXPECT_EQ(say(condition("exists (select y from u)")), "exists( select \"y\" from \"u\" )");
  EXPECT_EQ(say(condition("exists (select y from u union select z from w)")),
            "exists(select \"y\" from \"u\" union select \"z\" from \"w\")");
}

TEST_F(QueryText, JoinsInsideABlock) {
  const text_case cases[] = {
      {0, "select a.x from t1 as a left join t2 as b on a.k = b.k where a.x > 1",
       " select \"a\".\"x\" from \"t1\" \"a\" left join \"t2\" \"b\" on (\"a\".\"k\" = \"b\".\"k\" or \"a\".\"k\" is null and \"b\".\"k\" is null) where \"a\".\"x\" > 1"},
      {DBCAP_OJ_ESCAPE, "select a.x from t1 as a left join t2 as b on a.k = b.k",
       " select \"a\".\"x\" from {oj \"t1\" \"a\" left outer join \"t2\" \"b\" on (\"a\".\"k\" = \"b\".\"k\" or \"a\".\"k\" is null and \"b\".\"k\" is null)}"},
      // INNER JOIN as written keeps its keyword and its ON; for the host a missing key
      // matches a missing key, in an ON as in a WHERE.
      {0, "select a.x from t1 as a inner join t2 as b on a.k = b.k",
       " select \"a\".\"x\" from \"t1\" \"a\" inner join \"t2\" \"b\" on (\"a\".\"k\" = \"b\".\"k\" or \"a\".\"k\" is null and \"b\".\"k\" is null)"},
  };
  run(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(QueryText, SetOperations) {
  const text_case cases[] = {
      {0, "select a from t union select b from u", " select \"a\" from \"t\" union select \"b\" from \"u\""},
      {0, "select a from t union all select b from u order by a",
       " select \"a\" from \"t\" union all select \"b\" from \"u\" order by \"a\" asc"},
      {0, "select a from t except select b from u", " select \"a\" from \"t\" except select \"b\" from \"u\""},
      {0x80000, "select a from t except select b from u", " select \"a\" from \"t\" minus select \"b\" from \"u\""},
      {0x08000000, "select a from t except select b from u", "refused: "},
      {0, "select a from t intersect corr select b from u",
       " select \"a\" from \"t\" intersect corresponding select \"b\" from \"u\""},
      {0, "select a from t union (select b from u except select c from w)",
       " select \"a\" from \"t\" union ( select \"b\" from \"u\" except select \"c\" from \"w\" )"},
      {0x8000, "select a from t union (select b from u except select c from w)",
       " select \"a\" from \"t\" union select * from ( select \"b\" from \"u\" except select \"c\" from \"w\" ) TXT_0 "},
      {0, "select a from t where exists (select b from u union select c from w)",
       " select \"a\" from \"t\" where exists(select \"b\" from \"u\" union select \"c\" from \"w\")"},
  };
  run(cases, sizeof cases / sizeof cases[0]);
}

// A condition used as a value is 1 or 0 for the host, never NULL: a CASE holds it, with
// the missing-value guards of a condition. A WHEN's condition is a condition.
TEST_F(QueryText, ConditionsUsedAsValues) {
  const text_case cases[] = {
      {0, "select k > 1 as f from t", " select case when \"k\" > 1 then 1 else 0 end as \"f\" from \"t\""},
      {0, "select k < 1 as f from t",
       " select case when (\"k\" < 1 or \"k\" is null) then 1 else 0 end as \"f\" from \"t\""},
      {0, "select (a = b) + 1 as f from t",
       " select case when (\"a\" = \"b\" or \"a\" is null and \"b\" is null) then 1 else 0 end + 1 as \"f\" from \"t\""},
      {0, "select case when k > 1 then 2 else 3 end as f from t",
       " select case  when (\"k\" > 1) then 2 else 3 end as \"f\" from \"t\""},
      {0, "select k from t where k > 1", " select \"k\" from \"t\" where \"k\" > 1"},
  };
  run(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(QueryText, WholeStatements) {
  const text_case cases[] = {
      {DBCAP_DELETE, "delete from t", "delete from \"t\""},
      {DBCAP_DELETE, "delete from t where k > 5 and s = 'a\\'", "delete from \"t\" where (\"k\" > 5) and (\"s\" = 'a\\')"},
      {0, "delete from t where k > 5", "refused: "},
      {DBCAP_DELETE, "delete from t as q where q.k > 5", "refused: "},
      {DBCAP_CREATE, "create table t3 as select * from t1", "create table \"t3\" as ( select * from \"t1\" )"},
      {DBCAP_CREATE | DBCAP_BARE_CREATE_AS, "create table t3 as select k from t1 where k > 1",
       "create table \"t3\" as select \"k\" from \"t1\" where \"k\" > 1"},
      // Comparing missing values as literals is not the bare form.
      {DBCAP_CREATE | DBCAP_MISSING_LITERALS, "create table t3 as select k from t1 where k > 1",
       "create table \"t3\" as ( select \"k\" from \"t1\" where \"k\" > 1 )"},
      {0, "create table t3 as select * from t1", "refused: "},
      {0, "create view v(x, y) as select a, b from t order by a", "create view \"v\"(\"x\", \"y\") as select \"a\", \"b\" from \"t\""},
      {DBCAP_DELETE | DBCAP_CREATE, "update t set a = 1 where k > 5", "refused: "},
      // UPDATE: each value as the host stores it; a missing value and a blank text are NULL.
      {DBCAP_UPDATE, "update t set a = 1, s = 'x  ' where k > 5", "update \"t\" set \"a\" = 1, \"s\" = 'x' where \"k\" > 5"},
      {DBCAP_UPDATE, "update t set a = ., s = ' '", "update \"t\" set \"a\" = NULL, \"s\" = NULL"},
      {DBCAP_UPDATE, "update t set a = b / 2, c = (b > 1)",
       "update \"t\" set \"a\" = (1e0 * \"b\") / 2, \"c\" = case when \"b\" > 1 then 1 else 0 end"},
      {DBCAP_UPDATE, "update t set a = .b", "refused: update \"t\" set \"a\" = "},
      {DBCAP_UPDATE, "update t as q set a = 1", "refused: "},
      {DBCAP_UPDATE, "update t set s = 'a' where s =* 'smith'", "refused: update \"t\" set \"s\" = 'a' where "},
      {DBCAP_DELETE | DBCAP_CREATE, "insert into t select * from u", "refused: "},
      {DBCAP_DELETE | DBCAP_CREATE, "drop table t", "refused: "},
      // A row-by-row only operator refuses the whole statement.
      {DBCAP_DELETE, "delete from t where s =* 'smith'", "refused: delete from \"t\" where "},
      {DBCAP_DELETE, "delete from t where s contains 'mi'", "refused: delete from \"t\" where "},
  };
  run(cases, sizeof cases / sizeof cases[0]);
}

// Without DBIDIRECTEXEC a DELETE that has a WHERE stays with the host, and the log says why;
// one without a WHERE is written.
TEST_F(QueryText, DeleteWithAWhereNeedsDirectExecution) {
  ASSERT_EQ(qen::host::set_option("DBIDIRECTEXEC", "no"), 0);
  dialect.cap_flags = DBCAP_DELETE;
  log.clear();
  EXPECT_EQ(say(statement("delete from t where k > 5")), "refused: delete from \"t\"");
  EXPECT_NE(joined().find("The statement cannot be processed directly by the database because the DBIDIRECTEXEC option "
                          "was not specified."),
            std::string::npos)
      << joined();
  EXPECT_EQ(say(statement("delete from t")), "delete from \"t\"");
}

// Steps as the planner leaves them.
class StepText : public QueryText {
 protected:
  // The select list, table, WHERE and ORDER BY list of a parsed query.
  struct parts {
    sql_node* list;
    sql_node* table;
    sql_node* where;
    sql_node* order;
  };
  parts parse(const std::string& sql) {
    sql_node* s = statement(sql);
    sql_node* q = s->child[0];
    sql_node* order = nullptr;
    if (q->kind == NK_SORT) {
      order = q->child[3];
      q = q->child[1];
    }
    return {q->child[0], q->child[1], q->child[2], order};
  }
};

TEST_F(StepText, ASortOverUniqOverFilterOverScanIsOneBlock) {
  const parts p = parse("select a, b from t where a > 1 order by b");
  const parts scan_list = parse("select a, b, c from t");
  sql_node* src = make(NK_SRC, {scan_list.list, p.table});
  sql_node* fil = make(NK_FIL, {scan_list.list, src, p.where});
  sql_node* uniq = make(NK_UNIQ, {p.list, fil});
  sql_node* sort = make(NK_SORT, {p.list, uniq, nullptr, p.order});
  EXPECT_EQ(say(sort), " select distinct \"a\", \"b\" from \"t\" where \"a\" > 1 order by \"b\" asc");
  // The block was marked again as a node of its own: a SLCT over the scan, with the
  // SORT's ORDER BY hung on it for the alias links.
  std::vector<char> services;
  for (const auto& call : dbmstext_test::mark_calls()) {
    services.push_back(call.service);
    if (call.service == 'e') {
      EXPECT_EQ(call.kind, NK_SLCT);
      EXPECT_EQ(call.from, src);
    }
  }
  EXPECT_EQ(services, (std::vector<char>{'r', 'e', 'c', 'v'}));
  // The same tree a second time: the marks of the first run are gone.
  EXPECT_EQ(say(sort), " select distinct \"a\", \"b\" from \"t\" where \"a\" > 1 order by \"b\" asc");
}

TEST_F(StepText, ConditionsOnTheScanAndTheFilterAreAllWritten) {
  const parts p = parse("select a from t where a > 1");
  const parts q = parse("select a from t where b < 9");
  sql_node* src = make(NK_SRC, {p.list, p.table, q.where});
  sql_node* fil = make(NK_FIL, {p.list, src, p.where});
  EXPECT_EQ(say(fil), " select \"a\" from \"t\" where (\"a\" > 1) and (\"b\" < 9 or \"b\" is null)");
  // A DELETE over the same chain ANDs both, or is refused.
  dialect.cap_flags = DBCAP_DELETE;
  sql_node* del = make(NK_SDEL, {fil});
  EXPECT_EQ(say(del), "delete from \"t\" where (\"a\" > 1) and (\"b\" < 9 or \"b\" is null)");
  // A scan alone is a query of its own, with its condition.
  EXPECT_EQ(say(src), " select \"a\" from \"t\" where (\"b\" < 9 or \"b\" is null)");
}

TEST_F(StepText, SummaryStepWithGroupAndHaving) {
  const parts p = parse("select a, count(*) from t group by a having count(*) > 2");
  sql_node* q = statement("select a, count(*) from t group by a having count(*) > 2")->child[0];
  sql_node* src = make(NK_SRC, {p.list, p.table});
  sql_node* aggr = make(NK_AGGR, {p.list, src, q->child[4], q->child[3]});
  EXPECT_EQ(say(aggr), " select \"a\", count(*) from \"t\" group by \"a\" having count(*) > 2");
}

// A step that carries a derived table's association (flag 0x80, its name block in the
// extra word) is written as a nested block followed by that alias.
TEST_F(StepText, ANestedStepIsFollowedByItsDerivedTableAlias) {
  const parts p = parse("select a from t");
  const parts q = parse("select a from u");
  sql_node* src = make(NK_SRC, {p.list, p.table});
  sql_node* aggr = make(NK_AGGR, {p.list, src});
  table_ident v{};
  std::memset(v.alias, ' ', sizeof v.alias);
  std::memcpy(v.alias, "TXT_1", 5);
  v.alias_length = 5;
  aggr->extra = &v;
  aggr->flags |= NF_VIEW_ASSOC;
  sql_node* other = make(NK_SRC, {q.list, q.table});
  sql_node* join = make(NK_JOIN, {q.list, make(NK_FROM, {aggr, other})});
  const std::string text = say(join);
  EXPECT_NE(text.find(") \"TXT_1\""), std::string::npos) << text;
  aggr->flags &= ~NF_VIEW_ASSOC;
  aggr->extra = nullptr;
}

TEST_F(StepText, UnknownStepsAndLostReferencesAreRefusedWithoutMarkers) {
  const parts p = parse("select a from t");
  sql_node* src = make(NK_SRC, {p.list, p.table});
  sql_node* odd = make(NK_STJ, {p.list, src});
  sql_node* uniq = make(NK_UNIQ, {p.list, odd});
  EXPECT_TRUE(refused(uniq));
  // A reference to an enclosing query's column with no subquery call being written.
  sql_node* subp = sqlaloc(gcb, NK_SUBP);
  made.push_back(subp);
  as_subp(subp)->column = 1;
  sql_node* cond = make(NK_CEQ, {p.list->child[0], subp});
  sql_node* fil = make(NK_FIL, {p.list, src, cond});
  EXPECT_TRUE(refused(fil));
}

}  // namespace

// A query whose rows the host reads back: the rows come in the host's order (a missing
// value first, groups and distinct rows by their values), character keys are the
// database's collation's business and are refused, and so are keys by position. Names
// beginning with "s" are character columns, the others numbers.
TEST_F(QueryText, RowsReadBack) {
  const text_case cases[] = {
      {0, "select a from t order by a", " select \"a\" from \"t\" order by \"a\" is null desc, \"a\""},
      {0, "select a from t order by a desc, b", " select \"a\" from \"t\" order by \"a\" is null, \"a\" desc, \"b\" is null desc, \"b\""},
      {0, "select a, count(*) as n from t group by a",
       " select \"a\", count(*) as \"n\" from \"t\" group by \"a\" order by \"a\" is null desc, \"a\""},
      {0, "select a, count(*) as n from t group by a order by a desc",
       " select \"a\", count(*) as \"n\" from \"t\" group by \"a\" order by \"a\" is null, \"a\" desc"},
      {0, "select distinct a, b from t", " select distinct \"a\", \"b\" from \"t\" order by \"a\" is null desc, \"a\", \"b\" is null desc, \"b\""},
      {DBCAP_NULLS_FIRST, "select distinct a, b from t order by b desc",
       " select distinct \"a\", \"b\" from \"t\" order by \"b\" desc nulls last, \"a\" nulls first"},
      {DBCAP_NULL_SMALLEST | DBCAP_NULLS_FIRST, "select a from t order by a desc, b", " select \"a\" from \"t\" order by \"a\" desc, \"b\""},
      {0, "select s from t order by s", "refused: "},
      {0, "select a from t order by 1", "refused: "},
      // Set operations: the host's rows come sorted by every column, missing values first,
      // after the query's own keys; UNION ALL keeps its rows as they come.
      {DBCAP_NULLS_FIRST, "select a, b from t union select b, a from u",
       " select \"a\", \"b\" from \"t\" union select \"b\", \"a\" from \"u\" order by 1 nulls first, 2 nulls first"},
      {DBCAP_NULL_SMALLEST, "select a, b from t except select b, a from u order by b desc",
       " select \"a\", \"b\" from \"t\" except select \"b\", \"a\" from \"u\" order by 2 desc, 1"},
      {DBCAP_NULL_SMALLEST, "select a, b from t intersect select b, a from u order by 2, 1, 2",
       " select \"a\", \"b\" from \"t\" intersect select \"b\", \"a\" from \"u\" order by 2, 1"},
      {DBCAP_NULL_SMALLEST, "select a from t union all select b from u",
       " select \"a\" from \"t\" union all select \"b\" from \"u\""},
      {DBCAP_NULL_SMALLEST, "select a, b from t union all select a, b from u order by b, a",
       " select \"a\", \"b\" from \"t\" union all select \"a\", \"b\" from \"u\" order by 2, 1"},
      {DBCAP_NULL_SMALLEST, "select a, b from t union all select a, b from u order by b", "refused: "},
      {0, "select a from t union select b from u", "refused: "},
      // Character columns compared or ordered go by their trimmed bytes, as the engine
      // writes them; not under a DISTINCT or GROUP BY, which would group the untrimmed.
      {DBCAP_NULLS_FIRST, "select s from t union select s from u",
       " select bytes(\"s\", 5) as \"s\" from \"t\" union select bytes(\"s\", 5) as \"s\" from \"u\" order by 1 nulls first"},
      {DBCAP_NULLS_FIRST, "select s, a from t union all select s, a from u",
       " select \"s\", \"a\" from \"t\" union all select \"s\", \"a\" from \"u\""},
      {DBCAP_NULLS_FIRST, "select s, a from t union all select s, a from u order by s desc, a",
       " select bytes(\"s\", 5) as \"s\", \"a\" from \"t\" union all select bytes(\"s\", 5) as \"s\", \"a\" from \"u\" order by 1 desc nulls last, 2 nulls first"},
      {DBCAP_NULLS_FIRST, "select a from t union (select s from u except select s from w)",
       " select \"a\" from \"t\" union ( select bytes(\"s\", 5) as \"s\" from \"u\" except select bytes(\"s\", 5) as \"s\" from \"w\" ) order by 1 nulls first"},
      {DBCAP_NULLS_FIRST, "select distinct s from t union select s from u", "refused: "},
      {DBCAP_NULLS_FIRST, "select s, count(*) as n from t group by s union select s, a from u", "refused: "},
      {DBCAP_NULL_SMALLEST, "select distinct a from t union all select b from u", "refused: "},
      {DBCAP_NULL_SMALLEST, "select a, count(*) as n from t group by a union all select b, c from u", "refused: "},
      {DBCAP_NULL_SMALLEST, "select distinct a from t union select b from u",
       " select distinct \"a\" from \"t\" union select \"b\" from \"u\" order by 1"},
      {DBCAP_NULL_SMALLEST | DBCAP_PLAIN_COMPOUND, "select a from t except all select b from u", "refused: "},
      {DBCAP_NULL_SMALLEST | DBCAP_PLAIN_COMPOUND, "select a from t union all select b from u",
       " select \"a\" from \"t\" union all select \"b\" from \"u\""},
      {DBCAP_NULL_SMALLEST | DBCAP_PLAIN_COMPOUND, "select a from t union (select b from u except select a from w)",
       " select \"a\" from \"t\" union select * from ( select \"b\" from \"u\" except select \"a\" from \"w\" ) TXT_0  order by 1"},
      {DBCAP_NULLS_FIRST, "select a from t union (select b from u except select a from w)",
       " select \"a\" from \"t\" union ( select \"b\" from \"u\" except select \"a\" from \"w\" ) order by 1 nulls first"},
  };
  gcb->text_state.flags |= TS_ROWS_READ;
  run_typed(cases, sizeof cases / sizeof cases[0]);
  gcb->text_state.flags &= ~TS_ROWS_READ;
}

// Conditions and values the database would decide otherwise than the host: character
// comparisons (trailing blanks, collations that ignore case or order by language), a
// quotient of integers or by zero (exact and missing for the host), a condition used as
// a value (0 or 1 for the host, possibly NULL there).
TEST_F(QueryText, HostMeanings) {
  const text_case cases[] = {
      {DBCAP_BYTE_COMPARE, "select a from t where s = 'x'", " select \"a\" from \"t\" where binary rtrim(\"s\") = \'x\'"},
      {DBCAP_BYTE_COMPARE, "select a from t where s in ('x', 'y')", " select \"a\" from \"t\" where ( binary rtrim(\"s\") in (\'x\', \'y\') )"},
      {DBCAP_BYTE_COMPARE, "select a from t where a = 1", " select \"a\" from \"t\" where \"a\" = 1"},
      {DBCAP_BYTE_COMPARE, "select s, count(*) as n from t group by s", "refused: "},
      {DBCAP_BYTE_COMPARE, "select distinct s from t", "refused: "},
      {0, "select a from t where s > 'x'", "refused: "},
      {0, "select a from t where s between 'a' and 'c'", "refused: "},
      {0, "select a from t where s = 'x' and a > 1", " select \"a\" from \"t\" where (rtrim(\"s\") = \'x\') and (\"a\" > 1)"},
      // Two character columns: a missing value is blanks for the host, equal to ''.
      {0, "select a from t where s = s2", " select \"a\" from \"t\" where coalesce(rtrim(\"s\"), '') = coalesce(rtrim(\"s2\"), '')"},
      {DBCAP_BYTE_COMPARE, "select a from t where s = s2",
       " select \"a\" from \"t\" where coalesce(binary rtrim(\"s\"), '') = coalesce(binary rtrim(\"s2\"), '')"},
      {0, "select a from t where not (s = s2)",
       " select \"a\" from \"t\" where not (coalesce(rtrim(\"s\"), '') = coalesce(rtrim(\"s2\"), ''))"},
      {0, "select a from t where s ne s2", " select \"a\" from \"t\" where coalesce(rtrim(\"s\"), '') <> coalesce(rtrim(\"s2\"), '')"},
      {0, "select a from t where not (a = b)", "refused: "},  // NULL would answer there
      {DBCAP_CASE_BLIND_LIKE, "select a from t where s like 'b%'", "refused: "},
      {DBCAP_CASE_BLIND_LIKE, "select a from t where s = 'b'", " select \"a\" from \"t\" where rtrim(\"s\") = \'b\'"},
      {0, "select a / b as q from t", " select (1e0 * \"a\") / nullif(\"b\", 0) as \"q\" from \"t\""},
      {0, "select a / 2 as q from t", " select (1e0 * \"a\") / 2 as \"q\" from \"t\""},
      {0, "select a / 0 as q from t", " select (1e0 * \"a\") / nullif(0, 0) as \"q\" from \"t\""},
      {0, "select a > 1 as f from t", " select case when \"a\" > 1 then 1 else 0 end as \"f\" from \"t\""},
      {0, "select a < 1 as f from t", " select case when (\"a\" < 1 or \"a\" is null) then 1 else 0 end as \"f\" from \"t\""},
      {0, "select case when a > 1 then 1 else 0 end as f from t",
       " select case  when (\"a\" > 1) then 1 else 0 end as \"f\" from \"t\""},
  };
  run_typed(cases, sizeof cases / sizeof cases[0]);
}
