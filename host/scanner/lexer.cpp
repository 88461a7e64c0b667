// The SQL lexer: tokens of a statement text.
#include "host/scanner/lexer.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "host/abi/m031_scanner.h"

namespace qen::host {
namespace {

// The character classes of the "C" locale the program runs in, tested in place (the
// library's tests are calls, made for every character of a statement).
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_xdigit(unsigned char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool name_start(unsigned char c) { return is_alpha(c) || c == '_'; }
bool name_char(unsigned char c) { return is_alpha(c) || is_digit(c) || c == '_'; }

// The value of a decimal number as written (digits, a point, an exponent): read in
// place; one out of range goes through strtod, which gives it as infinity or zero.
double read_number(std::string_view digits) {
  double v = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) return v;
  return std::strtod(std::string(digits).c_str(), nullptr);
}

}  // namespace

void lex_one(std::string_view t, size_t& at, lex_token& out) {
  // The token is reset field by field: its two texts keep their buffers from one token
  // to the next, so that a long number or string costs no allocation.
  out.kind = 0;
  out.length = 0;
  out.value.clear();
  out.quote = 0;
  out.suffix.clear();
  out.number = 0;
  out.error = nullptr;
  for (;;) {
    while (at < t.size() && is_space(static_cast<unsigned char>(t[at]))) ++at;
    if (at + 1 < t.size() && t[at] == '/' && t[at + 1] == '*') {
      size_t end = t.find("*/", at + 2);
      at = end == std::string_view::npos ? t.size() : end + 2;
      continue;
    }
    break;
  }
  out.start = at;
  if (at >= t.size()) {
    out.kind = TK_END;
    return;
  }
  auto c = static_cast<unsigned char>(t[at]);
  if (c == ';') {
    out.kind = TK_SEMI;
    out.value.assign(1, ';');
    ++at;
  } else if (c == '\'' || c == '"') {
    char q = static_cast<char>(c);
    size_t i = at + 1;
    std::string& v = out.value;
    bool closed = false;
    while (i < t.size()) {
      // The run of characters up to the next quote, then the quote: doubled, one quote
      // of the text; else the end of the string.
      size_t end = t.find(q, i);
      if (end == std::string_view::npos) end = t.size();
      v.append(t.data() + i, end - i);
      i = end;
      if (i >= t.size()) break;
      if (i + 1 < t.size() && t[i + 1] == q) {
        v.push_back(q);
        i += 2;
        continue;
      }
      closed = true;
      ++i;
      break;
    }
    if (!closed) {
      v.clear();
      out.kind = TK_ERROR;
      out.error = "a quoted string is not closed";
      at = t.size();
    } else {
      out.kind = TK_STRING;
      out.quote = q;
      // Suffix letters directly after the closing quote (only these five are taken).
      size_t j = i;
      while (j < t.size() && name_char(static_cast<unsigned char>(t[j]))) ++j;
      if (j > i && j - i <= 2) {
        char suf[3] = {};
        for (size_t k = 0; k < j - i; ++k) suf[k] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i + k])));
        if (std::strcmp(suf, "D") == 0 || std::strcmp(suf, "T") == 0 || std::strcmp(suf, "DT") == 0 ||
            std::strcmp(suf, "X") == 0 || std::strcmp(suf, "N") == 0) {
          out.suffix = suf;
          i = j;
        }
      }
      at = i;
    }
  } else if (is_digit(c) || (c == '.' && at + 1 < t.size() &&
                                 is_digit(static_cast<unsigned char>(t[at + 1])))) {
    size_t i = at;
    while (i < t.size() && is_digit(static_cast<unsigned char>(t[i]))) ++i;
    // A hex number: a digit, hex digits, then X (0FFx). Only a run of digits followed by
    // a hex letter or an X can be one.
    size_t h = i;
    bool hex = false;
    if (h < t.size() && (is_xdigit(static_cast<unsigned char>(t[h])) || t[h] == 'x' || t[h] == 'X')) {
      while (h < t.size() && is_xdigit(static_cast<unsigned char>(t[h]))) ++h;
      hex = h < t.size() && (t[h] == 'x' || t[h] == 'X') &&
            !(h + 1 < t.size() && name_char(static_cast<unsigned char>(t[h + 1])));
    }
    if (hex) {
      out.kind = TK_NUMBER;
      out.number = static_cast<double>(std::strtoull(std::string(t.substr(at, h - at)).c_str(), nullptr, 16));
      at = h + 1;
    } else {
      if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && is_digit(static_cast<unsigned char>(t[i]))) ++i;
      }
      if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (j < t.size() && is_digit(static_cast<unsigned char>(t[j]))) {
          while (j < t.size() && is_digit(static_cast<unsigned char>(t[j]))) ++j;
          i = j;
        }
      }
      out.kind = TK_NUMBER;
      out.number = read_number(t.substr(at, i - at));
      at = i;
    }
    out.value.assign(t.data() + out.start, at - out.start);
  } else if (name_start(c)) {
    size_t i = at;
    while (i < t.size() && name_char(static_cast<unsigned char>(t[i]))) ++i;
    out.kind = TK_NAME;
    out.value.assign(t.data() + at, i - at);
    at = i;
  } else {
    static const char* const kTwo[] = {"<=", ">=", "^=", "~=", "!=", "<>", "><", "||", "!!",
                                       "**", "=*", "¬="};
    out.kind = TK_SPECIAL;
    // Only these characters begin an operator of two (the last is the lead byte of "¬").
    const bool may_pair = std::strchr("<>^~!|*=\xC2", static_cast<char>(c)) != nullptr;
    for (const char* op : kTwo) {
      if (!may_pair) break;
      std::string_view o(op);
      if (t.substr(at, o.size()) == o) {
        out.value.assign(o.data(), o.size());
        at += o.size();
        out.length = at - out.start;
        return;
      }
    }
    out.value.assign(1, static_cast<char>(c));
    ++at;
  }
  out.length = at - out.start;
}

}  // namespace qen::host
