// The recursive-descent parser's shared state: tokens read on demand from a statement's
// text, syntax errors as exceptions carrying the position, and the node builders. The
// grammar is split by family: expressions and queries (parse_query.cpp), the other
// statements (parse_statements.cpp), literals (literals.cpp).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/parser/parser.h"
#include "host/scanner/lexer.h"
#include "records/sql_node.h"

namespace qen::host::parser {

struct syntax_error {
  source_pos pos;
  std::string expected;
  std::string found;
  std::string detail;  // replaces "expected X, found Y" when set
};

class parser {
 public:
  parser(SQLGCB* gcb, const statement_text& text);
  ~parser();
  parser(const parser&) = delete;
  parser& operator=(const parser&) = delete;
  void start();  // reads the first token (may throw)

  sql_node* statement();
  sql_node* predicate_only();
  void discard_all();  // on an error: every node made so far goes back

  // ---- tokens ----
  const lex_token& tok() const { return cur_; }
  void advance();
  bool at_end() const { return cur_.kind == TK_END; }
  bool is_kw(const char* word) const;  // current token is that word (any case)
  bool is_kw_at(size_t ahead, const char* word);
  bool is_sp_at(size_t ahead, const char* op);
  lex_token peek_token(size_t ahead);
  // The current token is that special (compared without measuring `op` first: most
  // tests fail on the first character).
  bool is_sp(const char* op) const {
    if (cur_.kind != TK_SPECIAL) return false;
    const char* v = cur_.value.c_str();
    while (*op != 0 && *v == *op) ++op, ++v;
    return *op == 0 && *v == 0;
  }
  bool accept_kw(const char* word);
  bool accept_sp(const char* op);
  void expect_kw(const char* word);
  void expect_sp(const char* op);
  [[noreturn]] void fail(const std::string& expected);
  [[noreturn]] void fail_detail(const std::string& detail);
  source_pos pos_of(size_t offset) const;
  std::string found_text() const;
  std::string name_token(const char* what);  // a name, or fails
  bool is_name() const { return cur_.kind == TK_NAME; }
  bool is_reserved() const;
  std::string raw_balanced_parens();  // after "(": text up to the matching ")", consumed
  // Re-reads the text from `offset` on (used after a hand-read piece of text).
  void reseek(size_t offset);
  size_t cur_start() const { return cur_.start; }
  std::string_view text() const { return text_.text; }

  // ---- nodes ----
  sql_node* make(uint16_t kind, std::initializer_list<sql_node*> children = {});
  void put(sql_node* parent, int32_t index, sql_node* child);
  void add(sql_node* parent, sql_node* child) { put(parent, -1, child); }
  sql_node* name_leaf(uint16_t kind, const std::string& name);
  sql_node* litn(double value, int32_t datetime = LITN_NUMBER);
  sql_node* litc(uint16_t kind, const std::string& text);
  sql_node* missing_litn(char which);  // '.', '_' or 'A'..'Z'
  void* alloc_bytes(size_t size);
  void track_copy(sql_node* tree);  // nodes of a copied subtree, for discard_all

  // ---- grammar: expressions and queries (parse_query.cpp) ----
  sql_node* query_expression();  // with ORDER BY
  sql_node* query_body();        // set operations, no ORDER BY
  sql_node* query_term();
  sql_node* query_primary();
  sql_node* select_block();
  sql_node* select_item();
  sql_node* into_list();
  sql_node* from_clause();
  sql_node* table_reference();
  sql_node* table_primary();
  sql_node* table_name(bool target);  // TABL or SOBT, with options; no alias
  sql_node* with_alias(sql_node* table);
  // Names that become file names stay inside their library's folder.
  void check_file_name(const std::string& name, size_t at, const char* what);
  sql_node* column_name_list();       // "(" a, b ")" as OBJ of NAME leaves
  sql_node* order_by(sql_node* query);
  sql_node* format_leaf();            // FMT from a format written at the current token
  sql_node* expression();             // OR level
  sql_node* and_level();
  sql_node* not_level();
  sql_node* predicate();
  sql_node* comparison_operand();
  sql_node* concat_level();
  sql_node* additive();
  sql_node* multiplicative();
  sql_node* power();
  sql_node* unary();
  sql_node* primary();
  // Pieces kept out of the frames that recur once a nesting level.
  [[gnu::noinline]] sql_node* number_literal();
  [[gnu::noinline]] sql_node* string_literal();
  [[gnu::noinline]] sql_node* comparisons(sql_node* first);
  [[gnu::noinline]] bool from_before_close();
  sql_node* function_call(const std::string& name);
  sql_node* case_expression();
  sql_node* subquery_in_parens();     // after "(" known to start a query
  bool starts_query() const;

  // ---- grammar: other statements (parse_statements.cpp) ----
  sql_node* create_statement();
  sql_node* create_table();
  sql_node* create_view();
  sql_node* create_index(bool unique);
  sql_node* column_definition();
  sql_node* data_type();
  sql_node* table_constraint(sql_node* name);
  sql_node* references_clause();
  void referential_actions(sql_node* into);
  sql_node* alter_statement();
  sql_node* drop_statement();
  sql_node* describe_statement();
  sql_node* insert_statement();
  sql_node* values_item();
  sql_node* update_statement();
  sql_node* delete_statement();
  sql_node* connect_statement();
  sql_node* disconnect_statement();
  sql_node* execute_statement();
  sql_node* bare_statement(uint16_t kind);

  SQLGCB* gcb_;

  // Two bounds keep every later pass within its stack, each a syntax error when passed:
  // kMaxDepth levels of the grammar calling itself (parentheses, subqueries, a NOT, sign or
  // ** applied to what follows), and kMaxTreeDepth levels of the tree made (a chain
  // a+b+...+z is as deep as it is long, and the passes after parsing walk it recursively).
  // The suite runs statements at both bounds under the sanitizers.
  static constexpr int kMaxDepth = 1200;
  static constexpr int32_t kMaxTreeDepth = 2000;
  struct depth_guard {
    parser& p;
    explicit depth_guard(parser& owner) : p(owner) {
      if (++p.depth_ > kMaxDepth) {
        --p.depth_;
        p.fail_detail("the statement is nested too deeply");
      }
    }
    ~depth_guard() { --p.depth_; }
  };
  int depth_ = 0;
  // Height of every node made (a leaf is 1), kept up to date as children are set: in an
  // inner node's unused word `reserved1` while the parse runs (cleared when the parser
  // goes), in the table for a node of a leaf's kind.
  std::unordered_map<const sql_node*, int32_t> height_;
  int32_t height_of(const sql_node* n) const;
  int32_t& height_entry(sql_node* n);
  void raise_height(sql_node* parent, const sql_node* child);
  // The last block of each list grown by add(), with the count it was left at; a list
  // whose count has changed since is walked again.
  struct list_tail {
    int32_t count = 0;
    sql_node* block = nullptr;
  };
  std::unordered_map<const sql_node*, list_tail> tails_;
  // The entry of the list added to last (references into the map stay valid as it
  // grows, and no entry is erased). A list of fewer than 16 children is its own last
  // block and needs none.
  const sql_node* tail_parent_ = nullptr;
  list_tail* tail_entry_ = nullptr;

 private:
  const statement_text& text_;
  size_t at_ = 0;
  lex_token cur_;
  std::vector<sql_node*> made_;
};

std::string upper(std::string_view s);

}  // namespace qen::host::parser
