// Fuzz target of the statement scanner and parser: the input is one statement's text.
// The scanner's tokens are read to the end first, then the text is parsed as a statement
// and as a predicate; every tree made is freed. A syntax error is an answer, not a fault;
// a crash, a leak or a sanitizer report is.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/abi/m031_scanner.h"
#include "host/sqlsvc/nodes.h"
#include "host/kernel/kernel.h"
#include "host/parser/parser.h"
#include "host/scanner/lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (qen::host::start(), true);
  (void)started;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  qen::host::lex_token token;
  for (size_t at = 0, steps = 0; steps <= size; ++steps) {
    const size_t before = at;
    qen::host::lex_one(text, at, token);
    if (token.kind == TK_END || token.kind == TK_ERROR) break;
    if (at <= before) __builtin_trap();  // the scanner must always move on
  }

  qen::host::parser::parse_error_info error;
  if (sql_node* tree = qen::host::parser::parse_statement_text(nullptr, text, &error))
    qen::host::nodes::free_tree(nullptr, &tree);
  if (sql_node* cond = qen::host::parser::parse_predicate(nullptr, text, &error))
    qen::host::nodes::free_tree(nullptr, &cond);
  return 0;
}
