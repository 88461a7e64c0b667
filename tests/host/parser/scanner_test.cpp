// The scanner and the macro table: statements split at ";", comments, %let and %put,
// &NAME references, the statement parser's entry through module 52, and the token service.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m031_scanner.h"
#include "host/abi/m040_macro.h"
#include "host/abi/m052_parser.h"
#include "host/kernel/kernel.h"
#include "host/macro/macro.h"
#include "host/scanner/scanner.h"
#include "tests/host/parser/tree_print.h"

namespace {

// Feeds small programs to the statement scanner, the statement parser's entry and the token
// service, and compares the statements, parse trees, tokens and log lines that come back with
// literal values. The fixture starts the host, empties the macro table and directs the log into a
// vector owned by the running test. The log sink is a plain function, so it finds that vector
// through the file-level pointer set here. Macro values set by one statement are seen by later
// ones, so the order of statements inside each program matters.
std::vector<std::string>* g_log = nullptr;

void capture(void*, std::string_view text) {
  // With no vector installed the text is dropped, so a message that arrives outside a running test
  // does no harm.
  if (g_log) g_log->emplace_back(text);
}

class Scanner : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    qen::host::macro_clear_all();
    // The pointer is set before the sink is installed, so the first message already has somewhere
    // to go.
    g_log = &log;
    qen::host::set_log_sink(&capture, nullptr);
  }
  void TearDown() override {
    // Undone in reverse order: the sink goes first, then the pointer to a vector that dies with
    // the fixture.
    qen::host::set_log_sink(nullptr, nullptr);
    g_log = nullptr;
  }
  // Reads the program to its end and returns its statements. %let and %put never appear in the
  // result; they take effect during the reading, so the log is complete on return.
  std::vector<std::string> statements(const std::string& program) {
    qen::host::scanner* s = qen::host::open_program_text(program);
    std::vector<std::string> out;
    qen::host::statement_text t;
    while (qen::host::read_statement(s, &t)) out.push_back(t.text);
    qen::host::close_scanner(s);
    return out;
  }
  std::vector<std::string> log;
};

TEST_F(Scanner, StatementsEndAtSemicolonsOutsideQuotesAndComments) {
  auto st = statements("-- options; line\nselect 'a;b' from t; /* x; */ select \"c;--\" -- x;\nfrom u;\n"
                       "* a comment; ;;select 1");
  ASSERT_EQ(st.size(), 3u);
  EXPECT_EQ(st[0], "select 'a;b' from t");
  // Two blanks before the line break: one was written before the comment, the other stands for the
  // comment itself. The ";" inside the comment ends nothing.
  EXPECT_EQ(st[1], "select \"c;--\"  \nfrom u");
  // The comment that opens with "*" ends at its own ";", the empty statements after it are
  // skipped, and the last statement needs no ";" at the end of the text.
  EXPECT_EQ(st[2], "select 1");
}

TEST_F(Scanner, LetAndPutRunBetweenStatementsAndReferencesResolve) {
  auto st = statements(
      "%let tab = work.people ;\n%let n=3;\n%put table is &tab and n=&n.x;\n"
      "select * from &tab where k = &n. and s = '&n' and d = \"&n\";\n%put &missing;");
  ASSERT_EQ(st.size(), 1u);
  // The "." that ends a reference is consumed. Single quotes keep &n as written, while double
  // quotes let it resolve.
  EXPECT_EQ(st[0], "select * from work.people where k = 3 and s = '&n' and d = \"3\"");
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "table is work.people and n=3x");
  // The warning comes before the output of the %put that caused it. It names the variable in upper
  // case but quotes the reference as typed.
  EXPECT_EQ(log[1], "WARNING: Macro variable MISSING is not defined; the reference &missing is kept as written.");
  EXPECT_EQ(log[2], "&missing");
}

TEST_F(Scanner, MacroServicesOfModule40) {
  ASSERT_EQ(xjsympc(nullptr, "SQLOBS", 6, "42", 2, 70, 0), 0);
  const char* v = nullptr;
  int32_t n = 0;
  // The name was stored in upper case and is found in lower case. The result is 1 when found, 0
  // when unknown and negative for a malformed name such as 1BAD.
  ASSERT_EQ(xjsymgc(nullptr, "sqlobs", 6, &v, &n, 78, 0), 1);
  EXPECT_EQ(std::string(v, n), "42");
  xjsymfr(nullptr, v);
  EXPECT_EQ(xjsymgc(nullptr, "NOSUCH", 6, &v, &n, 78, 0), 0);
  EXPECT_LT(xjsymgc(nullptr, "1BAD", 4, &v, &n, 78, 0), 0);
  EXPECT_EQ(xjsymgn("SQLOBS"), 42.0);
  EXPECT_EQ(xjsympn("SYS_SQL_IP_ALL", -1), 0);
  EXPECT_EQ(*qen::host::macro_get("sys_sql_ip_all"), "-1");
  // A local scope hides nothing it does not hold; a name set there goes when it ends.
  xjsymsc(nullptr, 1);
  qen::host::macro_set("SQLOBS", "7");  // the global one: the nearest scope holding it
  EXPECT_EQ(xjsymdl(nullptr, "NOSUCH", 6), 0);
  xjsymsc(nullptr, 0);
  // The 7 outlives the local scope, which proves that the assignment reached the global variable.
  EXPECT_EQ(*qen::host::macro_get("SQLOBS"), "7");
  EXPECT_EQ(xjsymdl(nullptr, "SQLOBS", 6), 1);
  EXPECT_FALSE(qen::host::macro_get("SQLOBS").has_value());
}

TEST_F(Scanner, SqlstmtHangsTreesAndGoesOnAfterASyntaxError) {
  auto gcb = std::make_unique<SQLGCB>();
  qen::host::scanner* s = qen::host::open_program_text(
      "%let t = tab;\nselect a from &t;\nselect from;\n  delete from &t.x where 1;");
  gcb->source_track = s;
  int32_t read = 0, bad = 0;
  ASSERT_EQ(sqlstmt(gcb.get(), &read, &bad), 0);
  EXPECT_EQ(read, 1);
  // The %let before the select runs within this same call and is not counted as a statement.
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(parser_test::print(gcb->parse_tree), "(SSEL (SLCT (OBJ NAME:a) TABL:tab))");
  EXPECT_EQ(gcb->current_stmt, gcb->parse_tree);
  sqlstmt(gcb.get(), &read, &bad);
  EXPECT_EQ(read, 1);
  EXPECT_EQ(bad, 1);
  // A failed statement leaves no tree, so the one from the call before cannot be mistaken for its
  // result.
  EXPECT_EQ(gcb->parse_tree, nullptr);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "ERROR: Syntax error at line 3 column 8: expected an expression, found \"from\".");
  sqlstmt(gcb.get(), &read, &bad);
  EXPECT_EQ(read, 1);
  EXPECT_EQ(bad, 0);
  // &t.x becomes tabx: the dot only closes the reference. The good tree also shows that parsing
  // resumed after the bad statement.
  EXPECT_EQ(parser_test::print(gcb->parse_tree), "(SDEL (SLCT (OBJ) TABL:tabx LITN:1))");
  EXPECT_EQ(gcb->stmt_line, 4);
  sqlstmt(gcb.get(), &read, &bad);
  EXPECT_EQ(read, 0);
  qen::host::close_scanner(s);
}

TEST_F(Scanner, TokenServiceReadsPushedText) {
  void* s = xtrakcp(nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(xttpshi(s), 0);
  const char text[] = "LABEL = 'My ''view''' sqldebug=3;";
  // The size less one leaves out the terminating NUL, which is not part of the text.
  ASSERT_EQ(xttpsh(s, text, sizeof text - 1), 0);
  std::vector<std::string> values;
  std::vector<int> kinds;
  char buf[300];
  while (scan_token* t = xttk(s)) {
    kinds.push_back(t->kind);
    xtokstr(t, buf);
    values.emplace_back(buf);
    if (t->kind == TK_SEMI) break;
  }
  EXPECT_EQ(kinds, (std::vector<int>{TK_NAME, TK_SPECIAL, TK_STRING, TK_NAME, TK_SPECIAL, TK_NUMBER, TK_SEMI}));
  // Each doubled quote inside the literal becomes a single one, and the enclosing quotes are
  // dropped.
  EXPECT_EQ(values[2], "My 'view'");
  EXPECT_EQ(values[5], "3");
  EXPECT_EQ(xttk(s), nullptr);
  EXPECT_EQ(xttpshe(s), 0);
  EXPECT_EQ(xtrakdp(s), 0);
}

// Where each character of a statement was read: for texts without comments or macro
// references the place is worked out from the program itself, character by character;
// a comment's blank stands where the comment began, a reference's text where its '&'
// was, and a statement cut at a ';' in a quote never closed keeps the places before it.
TEST_F(Scanner, EveryCharacterKeepsWhereItWasRead) {
  const std::vector<std::string> plain = {
      "select a,\n  b from t where x = 'a;b'\n\n and y > 1;",
      "  insert into t values (1, 'x''y'),\r\n (2,\t'z') values (3, \"q\");",
      "select 1; select\n2 ;\n\n   delete from t where k = 'it''s';",
  };
  for (const std::string& program : plain) {
    qen::host::scanner* s = qen::host::open_program_text(program);
    qen::host::statement_text t;
    // The search resumes behind the previous statement, so a text that occurs twice is not matched
    // at its earlier place.
    size_t from = 0;
    while (qen::host::read_statement(s, &t)) {
      const size_t k = program.find(t.text, from);
      ASSERT_NE(k, std::string::npos) << t.text;
      ASSERT_EQ(t.pos.size(), t.text.size());
      int32_t line = 1, column = 1;
      // Counts from the start of the program for every statement and compares only from k on. Only
      // "\n" starts a new line; a tab or "\r" takes one column like any other character.
      for (size_t i = 0; i < k + t.text.size(); ++i) {
        if (i >= k) {
          const qen::host::source_pos p = t.pos.at(i - k);
          EXPECT_EQ(p.line, line) << program << " at " << i;
          EXPECT_EQ(p.column, column) << program << " at " << i;
        }
        if (program[i] == '\n') {
          ++line;
          column = 1;
        } else {
          ++column;
        }
      }
      from = k + t.text.size();
    }
    qen::host::close_scanner(s);
  }
  struct placed {
    // The index counts from 0 in the statement's text; line and column count from 1 in the
    // program.
    size_t index;
    int32_t line, column;
  };
  struct shaped {
    std::string program, text;
    std::vector<placed> places;
  };
  const std::vector<shaped> shapes = {
      {"select /* c */ a from t;", "select   a from t", {{6, 1, 7}, {7, 1, 8}, {8, 1, 15}, {9, 1, 16}, {16, 1, 23}}},
      {"%let v = abc;\nselect &v, x\n from t;", "select abc, x\n from t",
       {{6, 2, 7}, {7, 2, 8}, {8, 2, 8}, {9, 2, 8}, {10, 2, 10}, {12, 2, 12}, {13, 2, 13}, {14, 3, 1}, {15, 3, 2}}},
      {"select 'a;b from t", "select 'a", {{0, 1, 1}, {7, 1, 8}, {8, 1, 9}}},
  };
  for (const shaped& c : shapes) {
    qen::host::scanner* s = qen::host::open_program_text(c.program);
    qen::host::statement_text t;
    ASSERT_TRUE(qen::host::read_statement(s, &t)) << c.program;
    EXPECT_EQ(t.text, c.text);
    ASSERT_EQ(t.pos.size(), t.text.size());
    for (const placed& p : c.places) {
      EXPECT_EQ(t.pos.at(p.index).line, p.line) << c.program << " at " << p.index;
      EXPECT_EQ(t.pos.at(p.index).column, p.column) << c.program << " at " << p.index;
    }
    qen::host::close_scanner(s);
  }
}

}  // namespace
