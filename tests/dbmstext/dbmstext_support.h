// Test support for the DBMS text generator: the utility module's fixture (the host with
// the driver module loaded, a control block with a statement pool, the log captured),
// trees parsed from real SQL by the host's parser, and a test engine whose name callback
// spells names the way a dialect quotes them ("..." or `...`), answers date literals, and
// has no form for names that begin with "bad".
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dbmstext/sqltxt2.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m054_sqlp.h"
#include "host/kernel/kernel.h"
#include "host/parser/parser.h"
#include "host/sqlsvc/nodes.h"
#include "records/dbms_caps.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "tests/ddl/ddl_support.h"

namespace dbmstext_test {

// The quote character of the current test dialect.
inline char& quote_char() {
  static char q = '"';
  return q;
}

inline int32_t test_callback(int32_t mode, dbms_caps* caps) {
  const std::string in(caps->name_in, static_cast<size_t>(caps->name_in_len));
  std::string out;
  switch (mode) {
    case NAMECB_COLUMN:
    case NAMECB_TABLE:
    case NAMECB_ALIAS:
    case NAMECB_TABLE_LIBREF:
    case NAMECB_TABLE_MISSING: {
      if (in.rfind("bad", 0) == 0) return 1;
      const char q = quote_char();
      out += q;
      for (char c : in) {
        if (c == q) out += q;
        out += c;
      }
      out += q;
      if (mode == NAMECB_COLUMN) caps->callback_word = in.rfind("d_", 0) == 0 ? static_cast<int32_t>(NAMECB_LIT_DATE) : 0;
      break;
    }
    case NAMECB_DATE:
    case NAMECB_DAYS: {
      char text[64];
      std::snprintf(text, sizeof text, "%s %g", mode == NAMECB_DATE ? "DATE" : "DAYS", caps->literal_value);
      out = text;
      break;
    }
    case NAMECB_CREATE_PIECE: {  // the pieces of CREATE TABLE ... AS around the name
      // An engine that takes the query after a bare " as " (DBCAP_BARE_CREATE_AS) closes
      // nothing after it.
      const bool bare_as = caps->capabilities != nullptr && (caps->capabilities->cap_flags & DBCAP_BARE_CREATE_AS) != 0;
      out = (caps->call_flags & 0x4) != 0 ? "create table " : (caps->call_flags & 0x10) != 0 && !bare_as ? " )" : "";
      break;
    }
    case NAMECB_BYTE_VALUE:  // a character value by its trimmed bytes, with its width
      out = (caps->call_flags & 0x4) != 0 ? "bytes(" : ", " + std::string(caps->name_in, static_cast<size_t>(caps->name_in_len)) + ")";
      break;
    default: return 1;
  }
  if (out.size() > sizeof caps->name_out) return 1;
  std::memcpy(caps->name_out, out.data(), out.size());
  caps->name_out_len = static_cast<int32_t>(out.size());
  return 0;
}

// The planner's marks as the query writer calls them back, standing in for the planner
// module, which this test does not load: each call is recorded with the node it was
// given, and the expression marks of a node's select list are cleared as the planner's
// `sqlclre` clears them.
struct mark_call {
  char service;  // 'e' sqlsexp, 'c' sqlcal, 'v' sqlmva, 'r' sqlclre
  sql_node* node;
  int32_t children;  // the node's children at the call
  uint16_t kind;     // the node's kind and FROM child at the call
  sql_node* from;
};
inline std::vector<mark_call>& mark_calls() {
  static std::vector<mark_call> calls;
  return calls;
}
// What the stand-in of sqlsexp answers (0, or out of memory).
inline int32_t& sqlsexp_answer() {
  static int32_t answer = 0;
  return answer;
}
inline int32_t planner_sqlsexp(SQLGCB*, sql_node* part) {
  mark_calls().push_back({'e', part, part->count, part->kind, part->count > 1 ? part->child[1] : nullptr});
  return sqlsexp_answer();
}
inline void planner_sqlcal(SQLGCB*, sql_node* step) { mark_calls().push_back({'c', step, step->count, step->kind, nullptr}); }
inline int32_t planner_sqlmva(SQLGCB*, sql_node* part) {
  mark_calls().push_back({'v', part, part->count, part->kind, nullptr});
  return 0;
}
inline void planner_sqlclre(sql_node* step) {
  mark_calls().push_back({'r', step, step->count, step->kind, nullptr});
  sql_node* list = step->child[0];
  if (list == nullptr || list->kind != NK_OBJ) return;
  for (int32_t i = 0; i < list->count && i < 15; ++i)
    if (sql_node* item = list->child[i]; item != nullptr && item->kind == NK_SYM) as_sym(item)->flags &= ~0x4u;
}

class TextTest : public ddl_test::DdlTest {
 protected:
  void SetUp() override {
    DdlTest::SetUp();
    mark_calls().clear();
    sqlsexp_answer() = 0;
    QEN_PROVIDE(sqlsexp, &planner_sqlsexp);
    QEN_PROVIDE(sqlcal, &planner_sqlcal);
    QEN_PROVIDE(sqlmva, &planner_sqlmva);
    QEN_PROVIDE(sqlclre, &planner_sqlclre);
    std::memset(&caps, 0, sizeof caps);
    std::memset(&dialect, 0, sizeof dialect);
    caps.capabilities = &dialect;
    caps.name_callback = &test_callback;
    quote_char() = '"';
  }
  void TearDown() override {
    for (sql_node*& n : made) sqlfree(gcb, &n);
    qen::host::global()->trace_switch = 0;
    sqltxt2_release(gcb);
    for (sql_node*& t : trees) qen::host::nodes::free_tree(nullptr, &t);
    DdlTest::TearDown();
  }

  // The WHERE condition of `select * from t where <condition>` as the parser builds it.
  sql_node* condition(const std::string& text) {
    qen::host::parser::parse_error_info e;
    sql_node* t = qen::host::parser::parse_statement_text(nullptr, "select * from t where " + text, &e);
    EXPECT_NE(t, nullptr) << text << ": " << e.message;
    if (t == nullptr) return nullptr;
    trees.push_back(t);
    return t->child[0]->child[2];
  }
  // A whole statement as the parser builds it.
  sql_node* statement(const std::string& text) {
    qen::host::parser::parse_error_info e;
    sql_node* t = qen::host::parser::parse_statement_text(nullptr, text, &e);
    EXPECT_NE(t, nullptr) << text << ": " << e.message;
    if (t != nullptr) trees.push_back(t);
    return t;
  }
  // The text of a tree, or "refused: <partial text>".
  std::string say(sql_node* tree) {
    char* text = nullptr;
    int32_t length = 0;
    const int32_t rc = sqltxt2(gcb, tree, &text, &length, &caps);
    std::string out = text != nullptr ? std::string(text, static_cast<size_t>(length)) : std::string();
    if (text != nullptr) {
      EXPECT_EQ(text[length], 0);
    }
    return rc == 0 ? out : "refused: " + out;
  }
  // A node built by hand with its children (freed alone at the end of the test).
  sql_node* make(uint16_t kind, std::initializer_list<sql_node*> children, uint32_t flags = 0) {
    sql_node* n = sqlaloc(gcb, kind);
    int32_t i = 0;
    for (sql_node* c : children) sqlset(gcb, n, i++, c);
    n->flags = flags;
    made.push_back(n);
    return n;
  }
  // A symbol of the statement made by hand, and a SYM leaf naming it with a mark.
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
  std::deque<sql_symbol> symbols;
  // The refused mark the run leaves in the control block's text state.
  uint32_t txt_flags_of() const { return gcb->text_state.flags & 0x100; }
  dbms_caps caps{};
  dbms_capabilities dialect{};
  std::vector<sql_node*> trees;
  std::vector<sql_node*> made;
};

}  // namespace dbmstext_test
