// Table names: TABL leaves (libref, member, data-set options, passwords, quoted physical
// names) and SOBT leaves for DICTIONARY tables.
//
// Passwords (PW=, READ=, WRITE=, ALTER=) never stay in the options text: they go into the
// leaf's password block and the text keeps the other options only, so nothing that
// prints the text can show them. Member names must be plain names: a name literal that
// could reach outside its library folder (a slash, a backslash, "..", a NUL) is refused.
#include <cctype>
#include <cstring>

#include "host/parser/parser_impl.h"

namespace qen::host::parser {

namespace {

void set_password(open_attribute_entry& e, const std::string& value) {
  e.kind = 1;
  std::memset(e.value, ' ', sizeof e.value);
  std::memcpy(e.value, value.data(), std::min(value.size(), sizeof e.value));
}

}  // namespace

void parser::check_file_name(const std::string& name, size_t at, const char* what) {
  if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
      name.find("..") == std::string::npos && name.find('\0') == std::string::npos)
    return;
  reseek(at);
  fail_detail(std::string(what) + " cannot contain \"/\", \"\\\" or \"..\"");
}

sql_node* parser::table_name(bool target) {
  size_t start = cur_start();
  if (is_kw("DICTIONARY") && is_sp_at(1, ".")) {
    size_t save = start;
    advance();
    if (accept_sp(".")) {
      std::string name = upper(name_token("a dictionary table name"));
      if (!target) {
        sql_node* s = make(NK_SOBT);
        leaf_sobt* p = as_sobt(s);
        std::memcpy(p->name, name.data(), name.size());
        p->length = static_cast<int16_t>(name.size());
        return s;
      }
      // A dictionary table as the target of a change: a TABL the statement refuses.
      sql_node* t = make(NK_TABL);
      leaf_tabl* p = as_tabl(t);
      std::memcpy(p->libref, "DICTIONA", 8);
      std::memcpy(p->member, name.data(), name.size());
      p->member_length = static_cast<int16_t>(name.size());
      t->flags |= NF_TARGET_REFUSED;
      return t;
    }
    reseek(save);
  }
  sql_node* t = make(NK_TABL);
  leaf_tabl* p = as_tabl(t);
  std::memset(p->libref, ' ', sizeof p->libref);
  if (tok().kind == TK_STRING && tok().suffix.empty()) {
    // A quoted physical name: the file the user names.
    std::string path = tok().value;
    if (path.empty() || path.find('\0') != std::string::npos) fail_detail("a quoted table name is empty");
    advance();
    auto* copy = static_cast<char*>(alloc_bytes(path.size() + 1));
    std::memcpy(copy, path.data(), path.size());
    p->physical = copy;
    p->physical_length = static_cast<int32_t>(path.size());
  } else {
    bool literal = tok().kind == TK_STRING && tok().suffix == "N";
    if (is_reserved()) fail("a table name");
    std::string first = name_token("a table name");
    std::string member = first;
    if (accept_sp(".")) {
      if (literal) fail_detail("a libref cannot be a name literal");
      if (first.size() > 8)
        fail_detail("the libref \"" + first + "\" is longer than 8 characters");
      std::string lib = upper(first);
      std::memcpy(p->libref, lib.data(), lib.size());
      literal = tok().kind == TK_STRING && tok().suffix == "N";
      member = name_token("a table name after the libref");
    }
    if (literal) check_file_name(member, start, "a table name");
    std::memcpy(p->member, member.data(), member.size());
    p->member_length = static_cast<int16_t>(member.size());
  }
  // Data-set options: "(" name "=" ... (a column list of INSERT has no "=").
  if (is_sp("(") && peek_token(1).kind == TK_NAME && is_sp_at(2, "=")) {
    advance();
    std::string options = raw_balanced_parens();
    // Split the passwords out; keep the rest as written.
    std::string kept;
    open_attributes pw{};
    bool any = false;
    size_t at = 0;
    lex_token a, eq, v;
    for (;;) {
      size_t piece = at;
      lex_one(options, at, a);
      if (a.kind == TK_END || a.kind == TK_ERROR) {
        kept.append(options.substr(piece));
        break;
      }
      std::string key = upper(a.value);
      if (a.kind == TK_NAME && (key == "PW" || key == "READ" || key == "WRITE" || key == "ALTER")) {
        size_t after_key = at;
        lex_one(options, at, eq);
        if (eq.kind == TK_SPECIAL && eq.value == "=") {
          lex_one(options, at, v);
          if (v.kind == TK_NAME || v.kind == TK_STRING || v.kind == TK_NUMBER) {
            std::string value = v.kind == TK_NUMBER ? options.substr(v.start, v.length) : v.value;
            if (value.size() > 8) fail_detail("a password has at most 8 characters");
            if (key == "PW" || key == "READ") set_password(pw.entry[0], value);
            if (key == "PW" || key == "WRITE") set_password(pw.entry[1], value);
            if (key == "PW" || key == "ALTER") set_password(pw.entry[2], value);
            any = true;
            kept.append(options.substr(piece, a.start - piece));
            continue;
          }
        }
        at = after_key;
      }
      kept.append(options.substr(piece, at - piece));
    }
    while (!kept.empty() && std::isspace(static_cast<unsigned char>(kept.back()))) kept.pop_back();
    size_t lead = kept.find_first_not_of(" \t\r\n");
    kept = lead == std::string::npos ? std::string() : kept.substr(lead);
    if (!kept.empty()) {
      if (kept.size() > 65535) fail_detail("the data set options are too long");
      auto* copy = static_cast<char*>(alloc_bytes(kept.size() + 1));
      std::memcpy(copy, kept.data(), kept.size());
      p->options = copy;
      p->options_length = static_cast<uint16_t>(kept.size());
    }
    if (any) {
      auto* block = static_cast<open_attributes*>(alloc_bytes(sizeof(open_attributes)));
      *block = pw;
      p->passwords = block;
    }
  }
  return t;
}

}  // namespace qen::host::parser
