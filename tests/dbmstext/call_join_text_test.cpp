// Function calls through the engine's function map (names, PUT as a CAST, SYS_SQL_MAPPUTTO,
// handlers that write the whole call), the growth of the text buffer, and join forms
// parsed from real SQL: inner joins, left joins with the ANSI keywords, in the ODBC
// escape and old style with the " (+)" and " *= " marks, and the joins each dialect
// refuses.
#include <cstring>

#include "dbmstext/txt2.h"
#include "host/abi/m040_macro.h"
#include "tests/dbmstext/dbmstext_support.h"

namespace {

using dbmstext_test::TextTest;

fnmap_entry entry(const char* host, const char* dbms, uint32_t flags = 0, int32_t handler = 0) {
  fnmap_entry e{};
  std::memcpy(e.host_name, host, std::strlen(host));
  e.host_name_len = static_cast<int32_t>(std::strlen(host));
  std::memcpy(e.dbms_name, dbms, std::strlen(dbms));
  e.dbms_name_len = static_cast<int32_t>(std::strlen(dbms));
  e.flags = flags;
  e.special_handler = handler;
  return e;
}

class Calls : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    map = {entry("UPCASE", "UPPER"), entry("COUNT", "count"), entry("PUT", "to_char"), entry("TODAY", "CURRENT_DATE", 0x1),
           entry("SUBSTR", "substr", 0x8), entry("CATX", "", 0, 1)};
    dialect.functions = map.data();
    dialect.function_count = static_cast<int32_t>(map.size());
  }
  void TearDown() override {
    xjsymdl(nullptr, "SYS_SQL_MAPPUTTO", 16);
    TextTest::TearDown();
  }
  std::vector<fnmap_entry> map;
};

TEST_F(Calls, FunctionsThroughTheMap) {
  const struct {
    const char* where;
    const char* text;
  } cases[] = {
      {"upcase(s) = 'A'", "UPPER(\"s\") = 'A'"},
      {"UpCase(s) = 'A'", "UPPER(\"s\") = 'A'"},
      {"count(*) > 1", "count(*) > 1"},
      {"today() > 1", "CURRENT_DATE > 1"},
      {"substr(s, 1, 2) = 'ab'", "refused: "},  // a WHERE-only entry outside a query's WHERE
      {"put(x, 8.2) = 'a'", "cast(to_char(\"x\", '8.2') as char(8)) = 'a'"},
      {"upcase(s || 'x') = 'A'", "UPPER(\"s\" || 'x') = 'A'"},
      {"put(x, date9.) = 'a'", "cast(to_char(\"x\", 'DATE9.') as char(9)) = 'a'"},
      {"put(x, best.) = 'a'", "cast(to_char(\"x\", 'BEST.') as char(32)) = 'a'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(say(condition(c.where)), c.text);
  }
}

TEST_F(Calls, MapPutToTakesOnlyAPlainFunctionName) {
  const struct {
    const char* value;
    const char* text;
  } cases[] = {
      {"my_fmt", "cast(my_fmt(\"x\", 'DATE9.') as char(9)) = 'a'"},
      {"  my_fmt  ", "cast(my_fmt(\"x\", 'DATE9.') as char(9)) = 'a'"},
      {"x); drop table t; --", "cast(to_char(\"x\", 'DATE9.') as char(9)) = 'a'"},  // ignored
      {"9lives", "cast(to_char(\"x\", 'DATE9.') as char(9)) = 'a'"},
      {"", "cast(to_char(\"x\", 'DATE9.') as char(9)) = 'a'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_GE(xjsympc(nullptr, "SYS_SQL_MAPPUTTO", 16, c.value, static_cast<int32_t>(std::strlen(c.value)), 70, 0), 0);
    EXPECT_EQ(say(condition("put(x, date9.) = 'a'")), c.text);
  }
}

// A handler that asks twice for a larger scratch, then writes a call longer than the
// text buffer's free room.
int32_t handler_calls = 0;
int32_t handler_scratch = 0;
int32_t handling_callback(int32_t mode, dbms_caps* caps) {
  if (mode != NAMECB_HANDLER) return dbmstext_test::test_callback(mode, caps);
  struct args_head {
    int32_t count, fn_index;
    char* scratch;
    int32_t result_length, scratch_size;
    struct {
      int32_t start, lit_context;
      const char* text;
      int32_t length;
    } args[1];
  };
  auto* r = static_cast<args_head*>(caps->handler_record);
  if (++handler_calls < 3) return 1;
  handler_scratch = r->scratch_size;
  std::string out = "concat_ws(";
  for (int32_t i = 0; i < r->count; ++i) out += std::string(i ? ", " : "") + std::string(r->args[i].text, static_cast<size_t>(r->args[i].length));
  out += ", '" + std::string(600, 'z') + "')";
  std::memcpy(r->scratch, out.data(), out.size());
  r->result_length = static_cast<int32_t>(out.size());
  return 0;
}

TEST_F(Calls, HandlerTextReplacesTheArgumentsAndGrowsTheBuffer) {
  caps.name_callback = &handling_callback;
  handler_calls = 0;
  const std::string text = say(condition("catx('-', a, b) = 'x'"));
  EXPECT_EQ(handler_scratch, 3 * 32767);
  EXPECT_EQ(text, "concat_ws('-', \"a\", \"b\", '" + std::string(600, 'z') + "') = 'x'");
  EXPECT_EQ(caps.handler_record, nullptr);
}

TEST_F(Calls, HandlerFailureRefuses) {
  caps.name_callback = [](int32_t mode, dbms_caps* c) { return mode == NAMECB_HANDLER ? -1 : dbmstext_test::test_callback(mode, c); };
  EXPECT_EQ(say(condition("catx('-', a) = 'x'")).rfind("refused: ", 0), 0u);
}

TEST_F(Calls, FunctionsTheDialectCannotCallAreRefused) {
  dialect.cap_flags = DBCAP_NO_FUNCTIONS;
  EXPECT_EQ(say(condition("upcase(s) = 'A'")), "refused: ");
  dialect.cap_flags = 0;
  EXPECT_EQ(say(condition("lowcase(s) = 'a'")), "refused: ");
  // A PUT whose format is not a format argument has no CAST form.
  dialect.function_count = 0;
  EXPECT_EQ(say(condition("put(x, date9.) = 'a'")).rfind("refused: ", 0), 0u);
}

// The text buffer starts at 257 bytes; one byte past 256 doubles it with the pending
// piece, and a piece longer than the free room still fits.
TEST_F(TextTest, TextBufferGrowsWhenTheNextPieceDoesNotFit) {
  const struct {
    int32_t literal;
    int32_t cap;
  } cases[] = {{248, 257}, {249, 2 * 257 + 1 - 1}, {2000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    const std::string where = "s = '" + std::string(static_cast<size_t>(c.literal), 'q') + "'";
    const std::string text = say(condition(where));
    EXPECT_EQ(text, "\"s\" = '" + std::string(static_cast<size_t>(c.literal), 'q') + "'");
    auto* run = static_cast<dbtext::txt2_run*>(gcb->text_state.words[0]);
    if (c.cap != 0) {
      EXPECT_EQ(run->text_cap, c.cap);
    }
    EXPECT_EQ(run->text_room, run->text_cap - static_cast<int32_t>(text.size()) - 1);
  }
}

class Joins : public TextTest {
 protected:
  // The FROM child of `select * from <from>`, with table numbers set on the sources
  // (1 for alias a, 2 for b) and on the qualified columns, as resolution leaves them.
  sql_node* from(const std::string& text, uint32_t preserved = 1) {
    qen::host::parser::parse_error_info e;
    sql_node* t = qen::host::parser::parse_statement_text(nullptr, "select * from " + text, &e);
    EXPECT_NE(t, nullptr) << e.message;
    trees.push_back(t);
    sql_node* f = t->child[0]->child[1];
    tag_tree(f);
    if (f->kind == NK_OTRJ) {
      for (int32_t slot = 3; slot <= 4; ++slot)
        if (sql_node* j = dbtext::kid(f, slot); j != nullptr && j->kind == NK_JTAG) j->tags.w[0] = 1u << preserved;
    }
    return f;
  }
  static uint32_t table_of(const sql_node* qualifier) {
    return qualifier->kind == NK_NAME && as_name(qualifier)->name[0] == 'a' ? 1u : 2u;
  }
  void tag_tree(sql_node* n) {
    if (n == nullptr || is_leaf(n)) return;
    if (n->kind == NK_ALIA || n->kind == NK_VDOT) n->tags.w[0] = 1u << (n->kind == NK_ALIA ? table_of(n->child[1]) : table_of(n->child[0]));
    for (int32_t i = 0; i < n->count && i < kNodeSlots; ++i) tag_tree(n->child[i]);
  }
};

TEST_F(Joins, LeftJoinPerDialect) {
  const struct {
    uint32_t caps;
    const char* text;
  } cases[] = {
      {0, "\"t1\" \"a\" left join \"t2\" \"b\" on (\"a\".\"x\" = \"b\".\"y\" or \"a\".\"x\" is null and \"b\".\"y\" is null)"},
      {0x4, "\"t1\" \"a\" left outer join \"t2\" \"b\" on (\"a\".\"x\" = \"b\".\"y\" or \"a\".\"x\" is null and \"b\".\"y\" is null)"},
      {DBCAP_OJ_ESCAPE, "{oj \"t1\" \"a\" left outer join \"t2\" \"b\" on (\"a\".\"x\" = \"b\".\"y\" or \"a\".\"x\" is null and \"b\".\"y\" is null)}"},
      {DBCAP_OJ_PLUS, "\"t1\" \"a\", \"t2\" \"b\""},
      {DBCAP_OJ_STAR_EQ, "\"t1\" \"a\", \"t2\" \"b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caps);
    dialect.cap_flags = c.caps;
    EXPECT_EQ(say(from("t1 as a left join t2 as b on a.x = b.y")), c.text);
  }
}

// Old style: the condition is written in the WHERE clause with its optional-side operand
// marked, whichever side of the equality it stands on.
TEST_F(Joins, OldStyleMarksTheOptionalSide) {
  const struct {
    uint32_t caps;
    const char* join;
    uint32_t preserved;
    const char* condition;
  } cases[] = {
      {DBCAP_OJ_PLUS, "t1 as a left join t2 as b on a.x = b.y", 1, "\"a\".\"x\" = \"b\".\"y\" (+)"},
      {DBCAP_OJ_PLUS, "t1 as a left join t2 as b on b.y = a.x", 1, "\"b\".\"y\" (+) = \"a\".\"x\""},
      {DBCAP_OJ_STAR_EQ, "t1 as a left join t2 as b on a.x = b.y", 1, "\"a\".\"x\" *= \"b\".\"y\""},
      {DBCAP_OJ_STAR_EQ, "t1 as a left join t2 as b on b.y = a.x", 1, "\"b\".\"y\" =* \"a\".\"x\""},
      {DBCAP_OJ_PLUS, "t1 as a right join t2 as b on a.x = b.y", 2, "\"a\".\"x\" (+) = \"b\".\"y\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.join);
    dialect.cap_flags = c.caps;
    sql_node* j = from(c.join, c.preserved);
    ASSERT_EQ(say(j).rfind("refused", 0), std::string::npos);
    EXPECT_EQ(say(j->child[2]), c.condition);
  }
}

// In a whole query, old style writes the join's condition into the WHERE clause, marked,
// and not as a filter of its own.
TEST_F(Joins, OldStyleConditionInTheQuerysWhere) {
  const struct {
    uint32_t caps;
    const char* text;
  } cases[] = {
      {DBCAP_OJ_PLUS, " select * from \"t1\" \"a\", \"t2\" \"b\" where \"a\".\"x\" = \"b\".\"y\" (+)"},
      {DBCAP_OJ_STAR_EQ, " select * from \"t1\" \"a\", \"t2\" \"b\" where \"a\".\"x\" *= \"b\".\"y\""},
      {0, " select * from \"t1\" \"a\" left join \"t2\" \"b\" on (\"a\".\"x\" = \"b\".\"y\" or \"a\".\"x\" is null and \"b\".\"y\" is null)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caps);
    dialect.cap_flags = c.caps;
    from("t1 as a left join t2 as b on a.x = b.y");
    EXPECT_EQ(say(trees.back()), c.text);
  }
}

TEST_F(Joins, InnerJoins) {
  sql_node* comma = from("t1 a, t2 b");
  EXPECT_EQ(say(comma), "\"t1\" \"a\", \"t2\" \"b\"");
  sql_node* inner = from("t1 as a inner join t2 as b on a.x = b.y");
  inner->flags |= NF_INNER_WRITTEN;
  EXPECT_EQ(say(inner), "\"t1\" \"a\" inner join \"t2\" \"b\" on (\"a\".\"x\" = \"b\".\"y\" or \"a\".\"x\" is null and \"b\".\"y\" is null)");
  dialect.cap_flags = DBCAP_OJ_PLUS;  // no INNER JOIN keyword: the condition has no place here
  EXPECT_EQ(say(inner).rfind("refused: ", 0), 0u);
}

TEST_F(Joins, RefusedJoins) {
  const struct {
    uint32_t caps;
    const char* join;
    int32_t entry;
  } cases[] = {
      {DBCAP_OJ_PLUS, "t1 as a full join t2 as b on a.x = b.y", 107},
      {DBCAP_OJ_STAR_EQ, "t1 as a full join t2 as b on a.x = b.y", 107},
      {DBCAP_OJ_STAR_EQ, "t1 as a left join t2 as b on a.x < b.y", 109},
      {DBCAP_OJ_PLUS, "t1 as a left join t2 as b on a.x = 1", 110},
      {DBCAP_OJ_PLUS | 0x8, "t1 as a right join t2 as b on a.x = b.y", 0},
      {DBCAP_OJ_ESCAPE, "t1 as a left join (t2 as b inner join t3 as c on b.y = c.z) on a.x = b.y", 102},
      {DBCAP_NO_NESTED_OJ, "(t1 as a left join t2 as b on a.x = b.y) left join t3 as c on b.y = c.z", 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.join);
    dialect.cap_flags = c.caps;
    sql_node* j = from(c.join);
    qen::host::global()->trace_switch = 1;
    log.clear();
    EXPECT_EQ(say(j).rfind("refused: ", 0), 0u);
    if (c.entry != 0) {
      char reason[600];
      int32_t length = 512;
      ASSERT_EQ(wkread(578, c.entry, reason, &length), 0);
      EXPECT_NE(joined().find(std::string(reason, static_cast<size_t>(length))), std::string::npos) << joined();
    }
  }
}

}  // namespace
