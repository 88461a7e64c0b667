// The statement scanner: program text, pushed texts and line readers as character
// sources; comments (/* */ and -- to the end of the line) made blanks; statements split at ";" with macro statements run and macro references
// resolved; and the module 31 token services over the same sources.
#include "host/scanner/scanner.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>

#include "host/abi/m030_supervisor.h"
#include "host/kernel/kernel.h"
#include "host/macro/macro.h"
#include "host/scanner/lexer.h"

namespace qen::host {

void source_map::add(source_pos p, size_t n, bool advancing) {
  if (n == 0) return;
  if (!runs_.empty()) {
    const run& last = runs_.back();
    const size_t taken = size_ - last.offset;
    const bool continues = last.advancing && (advancing || n == 1) && last.pos.line == p.line &&
                           static_cast<size_t>(p.column - last.pos.column) == taken && p.column >= last.pos.column;
    const bool repeats = !last.advancing && !advancing && last.pos.line == p.line && last.pos.column == p.column;
    if (continues || repeats) {
      size_ += n;
      return;
    }
  }
  runs_.push_back({size_, p, advancing || n == 1});
  size_ += n;
}

source_pos source_map::at(size_t i) const {
  // The last run that starts at or before i.
  size_t lo = 0, hi = runs_.size();
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (runs_[mid].offset <= i) lo = mid;
    else hi = mid;
  }
  const run& r = runs_[lo];
  if (!r.advancing) return r.pos;
  return {r.pos.line, r.pos.column + static_cast<int32_t>(i - r.offset)};
}

void source_map::truncate(size_t n) {
  if (n >= size_) return;
  while (!runs_.empty() && runs_.back().offset >= n) runs_.pop_back();
  size_ = n;
}

namespace {
// A line on the log through the print services (so the log hook and pending lines are
// honoured).
void log_line(const std::string& text) { xpslog("%s", text.c_str()); }
}  // namespace

struct char_source {
  std::string text;
  size_t at = 0;
  int32_t line = 1;
  int32_t column = 1;
  scan_getline getline = nullptr;
  void* block = nullptr;
  bool lines_done = false;

  // Makes text[at + ahead] exist when the source has it; false at its end.
  bool fill(size_t ahead) {
    while (at + ahead >= text.size()) {
      if (getline == nullptr || lines_done) return false;
      char buf[260];
      int32_t n = 0;
      const int32_t more = getline(block, buf, &n);
      if (more < 0 || n < 0) {
        lines_done = true;
        return false;
      }
      if (n > 256) n = 256;
      text.append(buf, static_cast<size_t>(n));
      if (more != 1) text.push_back('\n');  // 1: the line goes on in the next piece
    }
    return true;
  }
  int peek(size_t ahead = 0) {
    return fill(ahead) ? static_cast<unsigned char>(text[at + ahead]) : -1;
  }
  void fill_all() {
    while (fill(text.size() - at + 1)) {}
  }
  int get() {
    int c = peek();
    if (c < 0) return -1;
    ++at;
    if (c == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
    return c;
  }
  source_pos pos() const { return {line, column}; }
};

struct scanner {
  std::vector<std::unique_ptr<char_source>> sources;  // [0] the scanner's own text
  int32_t options[64] = {};
  scan_token token{};
  std::string token_text;
  std::string token_value;

  scanner() { sources.push_back(std::make_unique<char_source>()); }
  char_source& top() { return *sources.back(); }
};

namespace {
scanner* g_statement_scanner = nullptr;

bool name_start(int c) { return c >= 0 && (std::isalpha(c) || c == '_'); }
bool name_char(int c) { return c >= 0 && (std::isalnum(c) || c == '_'); }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void warn_unresolved(const std::string& name) {
  log_line("WARNING: Macro variable " + upper(name) + " is not defined; the reference &" +
            name + " is kept as written.");
}

// Reads a macro reference after its '&' (already taken) from a source; appends the
// resolved text with the '&' position to out.
void take_reference(char_source& src, source_pos amp, statement_text* out) {
  std::string name;
  while (name_char(src.peek())) name.push_back(static_cast<char>(src.get()));
  bool dot = src.peek() == '.';
  if (dot) src.get();
  auto v = macro_get(name);
  std::string text;
  if (v) {
    text = *v;
  } else {
    warn_unresolved(name);
    text = "&" + name + (dot ? "." : "");
  }
  out->text += text;
  out->pos.add(amp, text.size(), false);
}

// Skips blanks and comments between statements.
void skip_between(char_source& src) {
  for (;;) {
    int c = src.peek();
    if (c >= 0 && std::isspace(c)) {
      src.get();
    } else if (c == '/' && src.peek(1) == '*') {
      src.get();
      src.get();
      while (src.peek() >= 0 && !(src.peek() == '*' && src.peek(1) == '/')) src.get();
      if (src.peek() >= 0) {
        src.get();
        src.get();
      }
    } else if (c == '-' && src.peek(1) == '-') {
      while (src.peek() >= 0 && src.peek() != '\n') src.get();
    } else {
      return;
    }
  }
}

// Where the first ';' inside a quote was met. A quote still open at the end of the
// source was never closed, and neither was one of CONNECT's options still open at the end
// of its line (connection options never span lines): the statement ends at that ';'
// instead, so that a missing quote costs one statement (whose parse reports the open
// quote), not the rest of the program.
struct quoted_semicolon {
  bool seen = false;
  size_t at = 0;
  int32_t line = 0, column = 0;
  size_t text_size = 0;
  source_pos pos;
};

bool starts_connect(const std::string& text) {
  size_t i = text.find_first_not_of(" \t\r\n");
  if (i == std::string::npos || text.size() - i < 8) return false;
  return upper(text.substr(i, 7)) == "CONNECT" && !name_char(static_cast<unsigned char>(text[i + 7]));
}

// Characters read_to_semicolon looks at one by one.
bool special_in_statement(char c) {
  switch (c) {
    case ';': case '/': case '-': case '\'': case '"': case '&': case '\n':
      return true;
    default:
      return false;
  }
}

// Reads up to the next ';' (not in quotes), resolving references unless `raw`.
void read_to_semicolon(char_source& src, statement_text* out, bool resolve) {
  char quote = 0;
  quoted_semicolon first;
  auto end_at_first = [&] {
    src.at = first.at;
    src.line = first.line;
    src.column = first.column;
    out->text.resize(first.text_size);
    out->pos.truncate(first.text_size);
    out->end = first.pos;
    out->ended_by_semicolon = true;
  };
  for (;;) {
    // A run of characters that mean nothing to the statement's end, its quotes,
    // comments, references or lines (most of a long statement) is copied at once.
    {
      const std::string& t = src.text;
      size_t k = src.at;
      while (k < t.size() && !special_in_statement(t[k])) ++k;
      if (k > src.at) {
        const size_t n = k - src.at;
        out->text.append(t, src.at, n);
        out->pos.add({src.line, src.column}, n);
        src.column += static_cast<int32_t>(n);
        src.at = k;
      }
    }
    int c = src.peek();
    if (c < 0) {
      if (quote != 0 && first.seen) return end_at_first();
      out->end = src.pos();
      return;
    }
    source_pos p = src.pos();
    if (quote != 0 && c == '\n' && first.seen && starts_connect(out->text)) return end_at_first();
    if (quote != 0 && c == ';' && !first.seen) {
      first.seen = true;
      first.pos = p;
      first.text_size = out->text.size();
      src.get();
      first.at = src.at;
      first.line = src.line;
      first.column = src.column;
      out->text.push_back(';');
      out->pos.add(p);
      continue;
    }
    if (quote == 0 && c == ';') {
      out->end = p;
      out->ended_by_semicolon = true;
      src.get();
      return;
    }
    if (quote == 0 && c == '/' && src.peek(1) == '*') {
      src.get();
      src.get();
      while (src.peek() >= 0 && !(src.peek() == '*' && src.peek(1) == '/')) src.get();
      if (src.peek() >= 0) {
        src.get();
        src.get();
      }
      out->text.push_back(' ');
      out->pos.add(p);
      continue;
    }
    if (quote == 0 && c == '-' && src.peek(1) == '-') {  // to the end of the line
      while (src.peek() >= 0 && src.peek() != '\n') src.get();
      out->text.push_back(' ');
      out->pos.add(p);
      continue;
    }
    src.get();
    if (quote == 0 && (c == '\'' || c == '"')) {
      quote = static_cast<char>(c);
    } else if (quote != 0 && c == quote) {
      quote = 0;  // a doubled quote closes and reopens: same effect
    } else if (resolve && c == '&' && quote != '\'' && name_start(src.peek())) {
      take_reference(src, p, out);
      continue;
    }
    out->text.push_back(static_cast<char>(c));
    out->pos.add(p);
  }
}

std::string trim(std::string s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// A macro statement (%let, %put) after its '%'; false for an unknown one (reported).
void run_macro_statement(char_source& src, source_pos at) {
  std::string word;
  while (name_char(src.peek())) word.push_back(static_cast<char>(src.get()));
  statement_text body;
  read_to_semicolon(src, &body, true);
  std::string w = upper(word);
  if (w == "LET") {
    size_t eq = body.text.find('=');
    std::string name = trim(eq == std::string::npos ? body.text : body.text.substr(0, eq));
    if (eq == std::string::npos || !macro_name_valid(name)) {
      log_line("ERROR: Line " + std::to_string(at.line) +
                ": %LET needs a valid macro variable name followed by \"=\".");
      return;
    }
    macro_set(name, trim(body.text.substr(eq + 1)));
  } else if (w == "PUT") {
    std::string t = body.text;
    if (!t.empty() && t[0] == ' ') t.erase(0, 1);
    log_line(t);
  } else {
    log_line("ERROR: Line " + std::to_string(at.line) + ": the macro statement %" + w +
              " is not supported here; it was skipped.");
  }
}

}  // namespace

std::string resolve_macros(std::string_view text) {
  char_source src;
  src.text = std::string(text);
  statement_text out;
  for (;;) {
    read_to_semicolon(src, &out, true);
    if (!out.ended_by_semicolon) break;
    out.text.push_back(';');
    out.pos.add(out.end);
    out.ended_by_semicolon = false;
  }
  return out.text;
}

bool read_statement(scanner* s, statement_text* out) {
  *out = statement_text{};
  if (s == nullptr) return false;
  char_source& src = s->top();
  for (;;) {
    skip_between(src);
    int c = src.peek();
    if (c < 0) return false;
    source_pos start = src.pos();
    if (c == ';') {  // an empty statement
      src.get();
      continue;
    }
    if (c == '%' && name_start(src.peek(1))) {
      src.get();
      run_macro_statement(src, start);
      continue;
    }
    if (c == '*') {  // a comment statement
      statement_text skip;
      read_to_semicolon(src, &skip, false);
      continue;
    }
    out->start = start;
    read_to_semicolon(src, out, true);
    if (trim(out->text).empty()) {
      if (!out->ended_by_semicolon) return false;
      *out = statement_text{};
      continue;
    }
    return true;
  }
}

scanner* new_scanner() { return new scanner(); }

void close_scanner(scanner* s) {
  if (s == g_statement_scanner) g_statement_scanner = nullptr;
  delete s;
}

scanner* statement_scanner() { return g_statement_scanner; }
void set_statement_scanner(scanner* s) { g_statement_scanner = s; }

namespace {
scanner* open_scanner_on(std::string text) {
  scanner* s = new_scanner();
  s->top().text = std::move(text);
  g_statement_scanner = s;
  return s;
}
}  // namespace

scanner* open_program_text(std::string_view text) { return open_scanner_on(std::string(text)); }

scanner* open_program_file(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "ERROR: The program file " + path + " cannot be read.";
    return nullptr;
  }
  // Read straight into the text the scanner keeps (a program of many long statements is
  // read once, not copied through a string stream): a file of known size in one piece,
  // anything else (or what a file gained meanwhile) in pieces that grow with the text.
  std::string text;
  size_t piece = 1 << 16;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (!in) in.clear();
  if (size > 0) piece = static_cast<size_t>(size) + 1;
  for (;;) {
    const size_t had = text.size();
    text.resize(had + piece);
    in.read(text.data() + had, static_cast<std::streamsize>(piece));
    text.resize(had + static_cast<size_t>(in.gcount()));
    if (!in) break;
    piece = std::max(piece, text.size());
  }
  return open_scanner_on(std::move(text));
}

scanner* open_program_file(const char* path) {
  std::string error;
  scanner* s = open_program_file(std::string(path ? path : ""), &error);
  if (s == nullptr) log_line(error);
  return s;
}

void close_program(void* handle) { close_scanner(static_cast<scanner*>(handle)); }

namespace {

void* s_xalanch(host_task*) { return g_statement_scanner; }
void* s_xtrakcp(host_task*) { return new_scanner(); }
int32_t s_xtrakdp(void* sc) {
  close_scanner(static_cast<scanner*>(sc));
  return 0;
}
int32_t s_xttksp(void* sc, int32_t option, int32_t on) {
  if (sc && option >= 0 && option < 64) static_cast<scanner*>(sc)->options[option] = on;
  return 0;
}
int32_t s_xttscri(void* sc, scan_getline fn, void* block) {
  if (sc == nullptr) return static_cast<int32_t>(0x80000000u);
  char_source& src = static_cast<scanner*>(sc)->top();
  src.getline = fn;
  src.block = block;
  src.lines_done = false;
  return 0;
}
int32_t s_xttpshi(void* sc) { return sc ? 0 : static_cast<int32_t>(0x80000000u); }
int32_t s_xttpsh(void* sc, const char* text, int32_t length) {
  if (sc == nullptr) return static_cast<int32_t>(0x80000000u);
  auto src = std::make_unique<char_source>();
  if (text && length > 0) src->text.assign(text, static_cast<size_t>(length));
  static_cast<scanner*>(sc)->sources.push_back(std::move(src));
  return 0;
}
int32_t s_xttpshe(void* sc) {
  auto* s = static_cast<scanner*>(sc);
  if (s && s->sources.size() > 1) s->sources.pop_back();
  return 0;
}

scan_token* s_xttk(void* sc) {
  auto* s = static_cast<scanner*>(sc);
  if (s == nullptr) return nullptr;
  char_source& src = s->top();
  src.fill_all();
  lex_token t;
  size_t at = src.at;
  lex_one(src.text, at, t);
  // Line and column of the token's start.
  while (src.at < t.start) src.get();
  scan_token& out = s->token;
  out = scan_token{};
  out.kind = t.kind;
  out.line = src.line;
  out.column = src.column;
  while (src.at < at) src.get();
  s->token_text = src.text.substr(t.start, t.length);
  s->token_value = t.kind == TK_NAME || t.kind == TK_STRING || t.kind == TK_SPECIAL ? t.value : s->token_text;
  out.quote = t.quote;
  std::strncpy(out.suffix, t.suffix.c_str(), 2);
  out.length = static_cast<int32_t>(t.length);
  out.bytes = s->token_text.c_str();
  out.number = t.number;
  out.value = s->token_value.c_str();
  out.value_length = static_cast<int32_t>(s->token_value.size());
  if (t.kind == TK_END) return nullptr;
  return &out;
}

int32_t s_xtokstr(const scan_token* token, char* out) {
  if (token == nullptr || out == nullptr) return 0;
  std::memcpy(out, token->value, static_cast<size_t>(token->value_length));
  out[token->value_length] = '\0';
  return token->value_length;
}

int32_t s_xhqrel(void*, int32_t, int32_t) { return 0; }

registrar r([] {
  QEN_PROVIDE(xalanch, &s_xalanch);
  QEN_PROVIDE(xtrakcp, &s_xtrakcp);
  QEN_PROVIDE(xtrakdp, &s_xtrakdp);
  QEN_PROVIDE(xttksp, &s_xttksp);
  QEN_PROVIDE(xttscri, &s_xttscri);
  QEN_PROVIDE(xttpshi, &s_xttpshi);
  QEN_PROVIDE(xttpsh, &s_xttpsh);
  QEN_PROVIDE(xttpshe, &s_xttpshe);
  QEN_PROVIDE(xttk, &s_xttk);
  QEN_PROVIDE(xtokstr, &s_xtokstr);
  QEN_PROVIDE(xhqrel, &s_xhqrel);
});

}  // namespace
}  // namespace qen::host
