// The SQL lexer shared by the statement parser and the scanner's token service: one
// token at a time from a text, with the literal forms of the language (quoted strings
// with their D, T, DT, X and N suffixes, numbers, hex numbers, names, operators).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace qen::host {

struct lex_token {
  uint16_t kind = 0;     // TK_* of host/abi/m031_scanner.h
  size_t start = 0;      // offset in the text
  size_t length = 0;     // bytes as written
  std::string value;     // names as written; strings unquoted; specials the operator
  char quote = 0;
  std::string suffix;    // upper case
  double number = 0;
  const char* error = nullptr;  // TK_ERROR: what is wrong
};

// Skips blanks and /* */ comments, then reads one token at `at` (moved past it). At the
// end of the text the token is TK_END.
void lex_one(std::string_view text, size_t& at, lex_token& out);

}  // namespace qen::host
