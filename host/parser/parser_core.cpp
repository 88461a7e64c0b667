// The parser's token handling, error reports and node builders, and the public entries
// that run it on one statement or one predicate.
#include <cctype>
#include <cstring>

#include "records/sqlgcb.h"
#include "host/kernel/kernel.h"
#include "host/parser/parser_impl.h"
#include "host/sqlsvc/nodes.h"

namespace qen::host::parser {

// Folds byte by byte; the cast keeps toupper defined for bytes above 127, which a plain char may
// hold as negative values.
std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// Only keeps a reference to the text, so the text must outlive the parser. No token is read here;
// start() does that, so that a malformed first token throws where the entries can catch it.
parser::parser(SQLGCB* gcb, const statement_text& text) : gcb_(gcb), text_(text) {}

// The heights kept in the inner nodes are the parser's own: the tree leaves with the
// word as it was made (zero).
parser::~parser() {
  for (sql_node* n : made_)
    if (n != nullptr && !is_leaf(n)) n->reserved1 = 0;
}

void parser::start() { advance(); }

// at_ is where the next read begins, while cur_.start is the offset of the token just read. A
// token the lexer rejects is thrown at once, so the grammar does not go on with TK_ERROR as its
// current token.
void parser::advance() {
  lex_one(text_.text, at_, cur_);
  if (cur_.kind == TK_ERROR) {
    syntax_error e;
    e.pos = pos_of(cur_.start);
    e.detail = cur_.error ? cur_.error : "a malformed token";
    throw e;
  }
}

void parser::reseek(size_t offset) {
  at_ = offset;
  advance();
}

// Only the token's side is folded, so `word` must be given in upper case. The final size test
// refuses longer names: with the word IN, the token INTO matches two letters but has four.
bool parser::is_kw(const char* word) const {
  if (cur_.kind != TK_NAME) return false;
  const std::string& v = cur_.value;
  size_t i = 0;
  for (; word[i] != 0; ++i)
    if (i >= v.size() || std::toupper(static_cast<unsigned char>(v[i])) != word[i]) return false;
  return i == v.size();
}

// Reads on from copies of the position and token, so the parser itself does not move; 0 gives the
// current token, 1 the one after it. A malformed token ahead is returned, not thrown, and is
// reported only if advance() reaches it.
lex_token parser::peek_token(size_t ahead) {
  size_t at = at_;
  lex_token t = cur_;
  for (size_t i = 0; i < ahead; ++i) {
    lex_one(text_.text, at, t);
    if (t.kind == TK_END || t.kind == TK_ERROR) break;
  }
  return t;
}

bool parser::is_kw_at(size_t ahead, const char* word) {
  lex_token t = peek_token(ahead);
  return t.kind == TK_NAME && upper(t.value) == word;
}

bool parser::is_sp_at(size_t ahead, const char* op) {
  lex_token t = peek_token(ahead);
  return t.kind == TK_SPECIAL && t.value == op;
}

bool parser::accept_kw(const char* word) {
  if (!is_kw(word)) return false;
  advance();
  return true;
}

bool parser::accept_sp(const char* op) {
  if (!is_sp(op)) return false;
  advance();
  return true;
}

void parser::expect_kw(const char* word) {
  if (!accept_kw(word)) fail(word);
}

void parser::expect_sp(const char* op) {
  if (!accept_sp(op)) fail(std::string("\"") + op + "\"");
}

// An end token starts past the last character and has no entry of its own, so it gets the
// statement's end position.
source_pos parser::pos_of(size_t offset) const {
  if (offset < text_.pos.size()) return text_.pos.at(offset);
  return text_.end;
}

// Quotes the source as written, not the token's decoded value, and cuts it at 40 bytes to keep the
// message short.
std::string parser::found_text() const {
  if (cur_.kind == TK_END) return "the end of the statement";
  std::string t(text_.text.substr(cur_.start, cur_.length));
  if (t.size() > 40) t = t.substr(0, 40) + "...";
  return "\"" + t + "\"";
}

// The error is placed at the current token, so call this before moving past the offending text, or
// reseek to it first as check_file_name does. Callers need no cleanup: the entry that catches the
// exception frees the nodes.
void parser::fail(const std::string& expected) {
  syntax_error e;
  e.pos = pos_of(cur_.start);
  e.expected = expected;
  e.found = found_text();
  throw e;
}

void parser::fail_detail(const std::string& detail) {
  syntax_error e;
  e.pos = pos_of(cur_.start);
  e.detail = detail;
  throw e;
}

namespace {
// Words that end a select item or a table reference instead of naming an alias.
const char* const kReserved[] = {
    "FROM", "WHERE", "GROUP", "HAVING", "ORDER", "INTO", "UNION", "EXCEPT", "INTERSECT",
    "OUTER", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "NATURAL", "CROSS", "USING",
    "AS", "SET", "VALUES", "AND", "OR", "NOT", "LABEL", "FORMAT", "INFORMAT", "LENGTH",
    "TRANSCODE", "SELECT", "WHEN", "THEN", "ELSE", "END", "LIKE", "IN", "BETWEEN", "IS",
    "CONTAINS", "ESCAPE", "SEPARATED", "NOTRIM", "CASE", "BY", "ASC", "DESC", "CORR",
    "CORRESPONDING", "ALL", "DISTINCT", "UNIQUE", "EQ", "NE", "LT", "LE", "GT", "GE", "EQT",
    "NET", "LTT", "LET", "GTT", "GET", "THROUGH", "THRU", "EXISTS", "ANY", "SOME"};
}  // namespace

// A name literal is a TK_STRING token, so it is not reserved here even when it spells one of the
// words.
bool parser::is_reserved() const {
  if (cur_.kind != TK_NAME) return false;
  std::string u = upper(cur_.value);
  for (const char* w : kReserved)
    if (u == w) return true;
  return false;
}

// Reserved words are accepted, so a caller that must refuse them tests is_reserved() first.
// table_name copies a member name by its size with no further length test and so relies on the
// 32-byte limit.
std::string parser::name_token(const char* what) {
  if (cur_.kind == TK_STRING && cur_.suffix == "N") {  // a name literal
    std::string v = cur_.value;
    if (v.empty() || v.size() > 32) fail_detail("a name literal must have 1 to 32 characters");
    advance();
    return v;
  }
  if (cur_.kind != TK_NAME) fail(what);
  if (cur_.value.size() > 32)
    fail_detail("the name \"" + cur_.value.substr(0, 40) + "\" is longer than 32 characters");
  std::string v = cur_.value;
  advance();
  return v;
}

std::string parser::raw_balanced_parens() {
  // The current token is the first one after "(": read raw text to the matching ")".
  size_t i = cur_.start;
  // Starts at 1 for the "(" already consumed. In `where=(x=')')) b` the inner "(" gives 2, the
  // quoted ")" is skipped, the next gives 1 and the last 0, returning `where=(x=')')`.
  int depth = 1;
  char quote = 0;
  std::string_view t = text_.text;
  size_t begin = i;
  while (i < t.size()) {
    char c = t[i];
    if (quote) {
      // A doubled quote inside a string closes it here and reopens it on the next character, which
      // leaves the nesting count right.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) break;
    }
    ++i;
  }
  if (i >= t.size() && quote != 0) fail_detail("a quoted string in the parenthesized text is not closed");
  if (i >= t.size()) fail("\")\"");
  std::string r(t.substr(begin, i - begin));
  // i is on the closing ")", which is left out of the result; reading resumes just after it.
  reseek(i + 1);
  return r;
}

int32_t parser::height_of(const sql_node* n) const {
  if (n == nullptr) return 0;
  if (!is_leaf(n)) return n->reserved1 > 0 ? n->reserved1 : 1;
  auto it = height_.find(n);
  return it == height_.end() ? 1 : it->second;
}

int32_t& parser::height_entry(sql_node* n) { return is_leaf(n) ? height_[n] : n->reserved1; }

// Heights only grow: a child of height 3 makes its parent 4, and a later leaf leaves it at 4. Only
// the direct parent is updated, so a subtree should be complete before it is attached.
void parser::raise_height(sql_node* parent, const sql_node* child) {
  const int32_t h = height_of(child) + 1;
  int32_t& mine = height_entry(parent);
  if (h <= mine) return;
  mine = h;
  if (h > kMaxTreeDepth) fail_detail("the statement is nested too deeply");
}

sql_node* parser::make(uint16_t kind, std::initializer_list<sql_node*> children) {
  sql_node* n = nodes::alloc(gcb_, kind);
  // Recorded before anything below can throw, so that discard_all also frees a node whose children
  // make the tree too deep.
  made_.push_back(n);
  // A node without an entry in height_ is a leaf of height 1: only parents get one.
  int32_t i = 0;
  // An absent child still uses up its index: {a, null, b, null} keeps b at index 2, and the trim
  // below leaves a count of 3.
  for (sql_node* c : children) {
    if (c) {
      nodes::set(gcb_, n, i, c);
      raise_height(n, c);
    }
    ++i;
  }
  if (i > 0 && n->count < i) nodes::set(gcb_, n, i - 1, nullptr);
  // Trailing absent children do not count.
  while (n->count > 0 && nodes::get(n, n->count - 1) == nullptr && n->count <= kNodeSlots) --n->count;
  return n;
}

void parser::put(sql_node* parent, int32_t index, sql_node* child) {
  if (index < 0 && parent != nullptr && parent->count < kNodeSlots) {
    nodes::append(gcb_, parent, nullptr, child);  // the parent is its own last block
  } else if (index < 0 && parent != nullptr) {
    // Repeated adds to one list skip the map lookup.
    if (parent != tail_parent_) {
      tail_parent_ = parent;
      tail_entry_ = &tails_[parent];
    }
    list_tail& tail = *tail_entry_;
    // The remembered block is used only while the count is the one stored after the last add;
    // otherwise null is passed and the end has to be found again.
    sql_node* last = tail.count == parent->count ? tail.block : nullptr;
    last = nodes::append(gcb_, parent, last, child);
    tail = list_tail{parent->count, last};
  } else {
    nodes::set(gcb_, parent, index, child);
  }
  if (child) raise_height(parent, child);
}

sql_node* parser::name_leaf(uint16_t kind, const std::string& name) {
  sql_node* n = make(kind);
  leaf_set_name(n, name.data(), static_cast<int32_t>(name.size()));
  return n;
}

sql_node* parser::litn(double value, int32_t datetime) {
  sql_node* n = make(NK_LITN);
  as_litn(n)->value = value;
  as_litn(n)->datetime = datetime;
  return n;
}

sql_node* parser::litc(uint16_t kind, const std::string& text) {
  sql_node* n = make(kind);
  if (text.size() > 32767) fail_detail("a quoted string is longer than 32767 characters");
  // Failing to store the text ends in abort_with, with the same codes as a failed allocation, not
  // in a syntax error.
  if (nodes::set_text(gcb_, n, text.data(), static_cast<int32_t>(text.size())) != 0)
    abort_with(1016, 0x80000803u);
  return n;
}

// For 'A', at position 3, the kind byte is 256 - 3 = 0xFD and the bits are 0xFFFFFD0000000000. A
// character not in the list is treated as '.'. The result is a NaN, so it must be told apart by
// its bits, not by ==.
sql_node* parser::missing_litn(char which) {
  // Two top bytes all ones; the kind byte is minus the position in " _.ABC...Z".
  static const char kOrder[] = " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const char* p = std::strchr(kOrder, which);
  int pos = p ? static_cast<int>(p - kOrder) : 2;
  uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(static_cast<uint8_t>(-pos)) << 40);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return litn(d);
}

// Uses the statement's pool when there is one, else the global pool. The block comes back zeroed,
// so table_name asks for one byte more than its text and gets the ending NUL without writing it.
void* parser::alloc_bytes(size_t size) {
  host_pool* pool = gcb_ && gcb_->stmt_pool ? gcb_->stmt_pool : global()->global_pool;
  void* p = pool->methods->allocate(pool, size, 0x2000);
  if (p == nullptr) abort_with(1016, 0x80000803u);
  std::memset(p, 0, size);
  return p;
}

// Copied nodes did not come through make(), so they are entered here to be freed on an error and
// to have their height word cleared. They must not be in made_ already, since discard_all frees
// each entry.
void parser::track_copy(sql_node* tree) {
  std::vector<sql_node*> work{tree};
  while (!work.empty()) {
    sql_node* n = work.back();
    work.pop_back();
    made_.push_back(n);
    if (!is_leaf(n))
      for (int32_t i = 0; i < n->count; ++i)
        if (sql_node* c = nodes::get(n, i)) work.push_back(c);
  }
}

void parser::discard_all() {
  // Goes through the list, not down from a root, because after an error many nodes are not yet
  // attached to anything.
  for (sql_node*& n : made_) nodes::free_node(gcb_, &n);
  // Emptying the list keeps the destructor, which runs next, from writing to freed nodes.
  made_.clear();
}

namespace {

// Adds the closing period itself, so detail and expected texts are passed without one.
void fill_error(const syntax_error& e, parse_error_info* out) {
  if (out == nullptr) return;
  out->line = e.pos.line;
  out->column = e.pos.column;
  std::string head = "ERROR: Syntax error at line " + std::to_string(e.pos.line) + " column " +
                     std::to_string(e.pos.column) + ": ";
  if (!e.detail.empty())
    out->message = head + e.detail + ".";
  else
    out->message = head + "expected " + e.expected + ", found " + e.found + ".";
}

}  // namespace

sql_node* parse_statement(SQLGCB* gcb, const statement_text& text, parse_error_info* error) {
  parser ps(gcb, text);
  try {
    ps.start();
    return ps.statement();
  } catch (const syntax_error& e) {
    fill_error(e, error);
    ps.discard_all();
    return nullptr;
  }
}

sql_node* parse_statement_text(SQLGCB* gcb, std::string_view text, parse_error_info* error) {
  statement_text st;
  st.text = std::string(text);
  int32_t line = 1, col = 1;
  for (char c : st.text) {
    // One position per byte, with a newline still counted on the line it ends: "a\nb" gives (1,1),
    // (1,2), (2,1) and the end (2,2).
    st.pos.add({line, col});
    if (c == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  st.end = {line, col};
  return parse_statement(gcb, st, error);
}

sql_node* parse_predicate(SQLGCB* gcb, std::string_view text, parse_error_info* error) {
  statement_text st;
  st.text = std::string(text);
  st.pos.add({1, 1}, st.text.size());
  // One column past the text: a predicate of 5 bytes ends at column 6.
  st.end = {1, static_cast<int32_t>(st.text.size() + 1)};
  parser ps(gcb, st);
  try {
    ps.start();
    return ps.predicate_only();
  } catch (const syntax_error& e) {
    fill_error(e, error);
    ps.discard_all();
    return nullptr;
  }
}

}  // namespace qen::host::parser
