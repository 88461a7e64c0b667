// The statement parser's entry (module 52 slot 5): one statement from the scanner into
// the control block's tree, syntax errors to the log.
#include "records/sqlgcb.h"
#include "host/abi/m052_parser.h"
#include "host/abi/m030_supervisor.h"
#include "host/kernel/kernel.h"
#include "host/parser/parser.h"
#include "host/scanner/scanner.h"
#include "records/sql_node.h"

namespace qen::host::parser {

namespace {
// A line on the log through the print services (so the log hook and pending lines are
// honoured).
void log_line(const std::string& text) { xpslog("%s", text.c_str()); }
}  // namespace
namespace {

int32_t s_sqlstmt(SQLGCB* gcb, int32_t* read, int32_t* syntax_error) {
  if (read) *read = 0;
  if (syntax_error) *syntax_error = 0;
  if (gcb == nullptr) return 0;
  gcb->parse_tree = nullptr;
  gcb->current_stmt = nullptr;
  auto* sc = static_cast<scanner*>(gcb->source_track);
  if (sc == nullptr) sc = statement_scanner();
  statement_text text;
  if (!read_statement(sc, &text)) return 0;
  if (read) *read = 1;
  gcb->stmt_line = text.start.line;
  parse_error_info error;
  sql_node* tree = parse_statement(gcb, text, &error);
  if (tree == nullptr) {
    log_line(error.message);
    if (syntax_error) *syntax_error = 1;
    return 0;
  }
  gcb->parse_tree = tree;
  gcb->current_stmt = tree;
  gcb->last_stmt_kind = tree->kind;
  return 0;
}

registrar r([] { QEN_PROVIDE(sqlstmt, &s_sqlstmt); });

}  // namespace
}  // namespace qen::host::parser
