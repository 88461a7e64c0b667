// Golden texts of conditions parsed from real SQL, per dialect: operators and their
// parentheses, missing values, IN lists, LIKE with ESCAPE, CASE, BETWEEN bounds, quoted
// literals, round-trip numbers, names quoted the dialect's way, functions through the
// map; and the refusals with their reasons under the trace switch.
#include "host/abi/m037_services.h"
#include "records/view_assoc.h"
#include "tests/dbmstext/dbmstext_support.h"

namespace {

using dbmstext_test::TextTest;

struct golden {
  const char* where;
  uint32_t caps;
  char quote;
  const char* text;
};

// The dialect words: 0 plain ANSI (double quotes), 0x400000 missing values compared the
// host's way, 0x8000 / 0x80 concatenation as CONCAT( , ) and +, 0x04000000 POW.
const golden kGolden[] = {
    {"a + b*c", 0, '"', "\"a\" + ((1e0 * \"b\") * \"c\")"},
    {"not (x < 1)", 0, '"', "not (\"x\" < 1)"},
    {"x = .", 0, '"', "\"x\" is  NULL "},
    {"x ^= .", 0, '"', "\"x\" is not  NULL "},
    {". = x", 0, '"', "\"x\" is  NULL "},
    {"x = .", DBCAP_MISSING_LITERALS, '"', "\"x\" =  . "},
    {"x in (1, 2, 3)", 0, '"', "( \"x\" in (1, 2, 3) )"},
    {"x in (5)", 0, '"', "\"x\" in (5)"},
    {"x in (1, .)", 0, '"', "( \"x\" = 1 or \"x\" is  NULL  )"},
    {"x not in (1, .)", 0, '"', "( \"x\" <> 1 and \"x\" is not  NULL  )"},
    {"s like 'a\\_%' escape '\\'", 0, '"', "rtrim(\"s\") like 'a\\_%' escape '\\'"},
    // A missing value is not like 'a%' for the host: the database's NULL is kept apart.
    {"s not like 'a%'", 0, '"', "(rtrim(\"s\") not like 'a%' or \"s\" is null)"},
    {"s like '%'", 0, '"', "refused: "},  // the host's blanks match it
    {"case when x > 1 then 'big' else 'small' end = 'big'", 0, '"',
     "case  when (\"x\" > 1) then 'big' else 'small' end = 'big'"},
    {"x between 10 and 1", 0, '"', "\"x\" between 1 and 10"},
    {"x between 1 and 10", 0, '"', "\"x\" between 1 and 10"},
    {"x not between 10 and 1", 0, '"', "(\"x\" not between 1 and 10 or \"x\" is null)"},
    // Column bounds: with a missing bound the host's answer is true where the database's is NULL.
    {"x between y and z", 0, '"', "refused: "},
    {"x not between y and 3", 0, '"', "refused: "},
    {"s = 'O''Brien'", 0, '"', "\"s\" = 'O''Brien'"},
    {"s = 'x\\'' or 1=1 -- '", 0, '`', "`s` = 'x\\'' or 1=1 -- '"},
    {"x = 1e-20", 0, '"', "\"x\" = 1e-20"},
    {"x = 2147483648", 0, '"', "\"x\" = 2147483648"},
    {"x = -2147483647", 0, '"', "\"x\" =  -2147483647"},
    {"x = 3.25", 0, '"', "\"x\" = 3.25"},
    {"x = 0.1", 0, '"', "\"x\" = 0.1"},
    {"x = 123456789.123456789", 0, '"', "\"x\" = 123456789.12345679"},
    {"x = 1", 0, '`', "`x` = 1"},
    {"\"odd name\"n = 1", 0, '"', "\"odd name\" = 1"},
    {"\"odd `name\"n = 1", 0, '`', "`odd ``name` = 1"},
    {"\"a\"\"b\"n = 1", 0, '"', "\"a\"\"b\" = 1"},
    {"a || b = 'x'", 0, '"', "(\"a\" || \"b\") = 'x'"},
    {"a || b = 'x'", DBCAP_CONCAT_FUNC, '"', "( CONCAT(\"a\" , \"b\") ) = 'x'"},
    {"a || b = 'x'", DBCAP_CONCAT_PLUS, '"', "(\"a\" + \"b\") = 'x'"},
    {"a || b = 'x'", DBCAP_CONCAT_PLUS | DBCAP_CONCAT_WORD, '"', "(\"a\" + \"b\") = 'x'"},
    {"x ** 2 > 4", 0, '"', "(\"x\")**(2) > 4"},
    {"x ** 2 > 4", 0x04000000, '"', "(POW(\"x\",2)) > 4"},
    {"x ** 2 > 4", 0x80000, '"', "(POWER(\"x\",2)) > 4"},
    {"-(x ** 2) > 4", 0, '"', " -((\"x\")**(2)) > 4"},
    {"-(x ** 2) > 4", 0x80000, '"', " -(POWER(\"x\",2)) > 4"},
    // A minus sign keeps its operand's parentheses, and "- -" never closes up into "--".
    {"-(x + y) > 4", 0, '"', " -((1e0 * \"x\") + \"y\") > 4"},
    {"x - (-y) > 4", 0, '"', "(\"x\" -  -(1e0 * \"y\")) > 4"},
    // Sums, differences, products and negations of numbers are computed in floating point
    // as the host computes them: the first operand is made floating once, below operands
    // that already are (a quotient, a power, an earlier product), never a negative literal.
    {"x * y * z > 1", 0, '"', "(((1e0 * \"x\") * \"y\") * \"z\") > 1"},
    {"2 + x = 5", 0, '"', "((1e0 * 2) + \"x\") = 5"},
    {"x ** 2 + 1 > 4", 0, '"', "((\"x\")**(2) + 1) > 4"},
    {"x / y + 1 > 4", 0, '"', "(((1e0 * \"x\") / nullif(\"y\", 0)) + 1) > 4"},
    {"-x > -2", 0, '"', " -(1e0 * \"x\") >  -2"},
    {"x > .a", DBCAP_MISSING_LITERALS, '"', "\"x\" >  .A"},
    {"x is null and y is not missing", 0, '"', "(\"x\" is null) and (\"y\" is not null)"},
};

TEST_F(TextTest, GoldenTexts) {
  for (const golden& g : kGolden) {
    SCOPED_TRACE(g.where);
    dialect.cap_flags = g.caps;
    dbmstext_test::quote_char() = g.quote;
    sql_node* c = condition(g.where);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(say(c), g.text);
  }
}

struct refusal {
  const char* where;
  uint32_t caps;
  int32_t entry;  // the reason's entry of catalog 578
};

// Each refused tree and the reason the trace gives for it.
const refusal kRefusals[] = {
    {"x < .", 0, 117},                     // the host orders missing below every number
    {"x = .a", 0, 0},                      // special missing values: no SQL form
    {"x in (1, .b)", 0, 117},
    {"bad_col = 1", 0, 98},                // the engine has no spelling for the name
    {"s = 'caf\xe9\xe9'", 0, 105},          // would need the host's hexadecimal literal
    {"s =* 'smith'", 0, 116},              // SOUNDS-LIKE stays with the host
    {"s contains 'ab'", 0, 116},
    {"s eqt 'ab'", 0, 116},
    {"upcase(s) = 'A'", 0, 99},            // not in the function map
    {"upcase(s) = 'A'", DBCAP_NO_FUNCTIONS, 99},
    {"exists (select y from u except select z from w)", 0x08000000, 123},  // a subquery the dialect cannot say
    {"x in (select y from u)", 0, 117},  // the subquery may return a missing value
    {"x in (1, 'a')", 0, 119},              // mixed lists would lose items
};

TEST_F(TextTest, RefusalsGiveTheirReasonUnderTheTraceSwitch) {
  for (const refusal& r : kRefusals) {
    SCOPED_TRACE(r.where);
    dialect.cap_flags = r.caps;
    sql_node* c = condition(r.where);
    ASSERT_NE(c, nullptr);
    qen::host::global()->trace_switch = 1;
    log.clear();
    const std::string text = say(c);
    EXPECT_EQ(text.rfind("refused: ", 0), 0u) << text;
    EXPECT_NE(txt_flags_of(), 0u);
    const std::string all = joined();
    EXPECT_NE(all.find("QEN_SQL:  The statement cannot be written in the dialect of this database."), std::string::npos) << all;
    if (r.entry != 0) {
      char reason[600];
      int32_t length = 512;
      ASSERT_EQ(wkread(578, r.entry, reason, &length), 0);
      EXPECT_NE(all.find(std::string(reason, static_cast<size_t>(length))), std::string::npos) << all;
    }
  }
}

// Character values as typing leaves them (the column typed character): the host pads the
// shorter value with blanks and compares bytes, so columns lose their trailing blanks,
// literals theirs, and a case-blind collation is passed by; their order stays with the host.
TEST_F(TextTest, CharacterComparisonsAreTheHosts) {
  const struct {
    const char* where;
    uint32_t caps;
    const char* text;
  } cases[] = {
      {"s = 'a  '", 0, "rtrim(\"s\") = 'a'"},
      {"s = 'a  '", DBCAP_BYTE_COMPARE, "binary rtrim(\"s\") = 'a'"},
      {"s ne 'x'", 0, "(rtrim(\"s\") <> 'x' or \"s\" is null)"},
      {"s in ('a ', 'b')", 0, "( rtrim(\"s\") in ('a', 'b') )"},
      {"s like 'b%'", DBCAP_BYTE_COMPARE, "binary rtrim(\"s\") like 'b%'"},
      {"s < 'b'", 0, "refused: "},
      {"s between 'a' and 'c'", 0, "refused: "},
      {"s like 'b%'", DBCAP_CASE_BLIND_LIKE, "refused: "},
      {"s = 'a'", DBCAP_NO_FUNCTIONS, "refused: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    dialect.cap_flags = c.caps;
    sql_node* tree = condition(c.where);
    ASSERT_NE(tree, nullptr);
    tree->child[0]->type = 8;  // s is character
    const std::string text = say(tree);
    if (std::string(c.text) == "refused: ") EXPECT_EQ(text.rfind("refused: ", 0), 0u) << text;
    else EXPECT_EQ(text, c.text);
  }
}

TEST_F(TextTest, NoTraceWithoutTheSwitch) {
  sql_node* c = condition("x < .");
  log.clear();
  EXPECT_EQ(say(c).rfind("refused: ", 0), 0u);
  EXPECT_EQ(joined().find("QEN_SQL"), std::string::npos) << joined();
}

}  // namespace

namespace {

// Debug bit 0x400: the tree, its view associations and its pushed predicates are listed
// before the text is written.
TEST_F(TextTest, DebugListingsBeforeTheRun) {
  sql_node* c = condition("a = 1 and b = 2");
  sql_node* first = c->child[0];
  first->flags |= 0x1000;
  sql_node* column = first->child[0];
  column->flags |= NF_VIEW_ASSOC;
  xowxtgs(&column->tags, 1);
  view_association v{};
  xowxtgs(&v.tags, 1);
  v.step_level = 3;
  std::memcpy(v.name.alias, "vv", 2);
  v.name.alias_length = 2;
  gcb->view_list_head = gcb->view_list_tail = &v;
  gcb->table_count = 1;
  gcb->opts.debug_bits = 0x400;
  log.clear();
  EXPECT_EQ(say(c), "(\"a\" = 1) and (\"b\" = 2)");
  const std::string all = joined();
  EXPECT_NE(all.find("NOTE: Debug listing of the database text generator:"), std::string::npos) << all;
  EXPECT_NE(all.find("view_association: node = NAME,        node_tag = 1, level =  3, vw_tag=   3, vw_alias = \"vv\""),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("QEN_SQL: 1 nodes with view associations"), std::string::npos) << all;
  EXPECT_NE(all.find("QEN_SQL: marked predicate node"), std::string::npos) << all;
  EXPECT_NE(all.find("QEN_SQL: 1 predicates pushed down from a where or on clause"), std::string::npos) << all;
  gcb->view_list_head = gcb->view_list_tail = nullptr;
}

// A missing value is smaller than every number and compares as blanks; the database's
// NULL answers neither true nor false. Where the host keeps the row the text says so.
TEST_F(TextTest, ComparisonsKeepTheHostsAnswerForMissingValues) {
  const struct {
    const char* where;
    const char* text;
  } cases[] = {
      {"k < 7", "(\"k\" < 7 or \"k\" is null)"},
      {"k <= 7", "(\"k\" <= 7 or \"k\" is null)"},
      {"k > 7", "\"k\" > 7"},
      {"7 > k", "(7 > \"k\" or \"k\" is null)"},
      {"k ne 7", "(\"k\" <> 7 or \"k\" is null)"},
      {"k = 7", "\"k\" = 7"},
      {"s = 'a'", "\"s\" = 'a'"},
      {"s ne 'zz'", "(\"s\" <> 'zz' or \"s\" is null)"},
      {"s < 'b'", "(\"s\" < 'b' or \"s\" is null)"},
      {"not (k > 7)", "not (\"k\" > 7 and \"k\" is not null)"},
      {"not (k < 7)", "not (\"k\" < 7)"},
      {"not (not (k < 7))", "not (not (\"k\" < 7 or \"k\" is null))"},
      {"k < 7 and s = 'a'", "(\"k\" < 7 or \"k\" is null) and (\"s\" = 'a')"},
      // Arithmetic carries a missing value as SQL carries NULL.
      {"k + 1 < 7", "(((1e0 * \"k\") + 1) < 7 or ((1e0 * \"k\") + 1) is null)"},
      {"s not in ('a', 'b')", "(( \"s\" not in ('a', 'b') ) or \"s\" is null)"},
      {"s in (' ', 'a')", "refused: "},  // a missing value is blanks for the host
      {"not (k in (1, 2))", "not (( \"k\" in (1, 2) ) and \"k\" is not null)"},
      {"k between 1 and 3", "\"k\" between 1 and 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(say(condition(c.where)), c.text);
  }
}

}  // namespace
