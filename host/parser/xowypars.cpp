// The predicate-text parser (module 37 slot 8): a condition written as text (the texts the
// PUT reduction and the constraint services build) into a condition tree of the same
// shapes as a WHERE clause. The tree also goes to gcb->parse_tree, as callers expect.
#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/kernel/kernel.h"
#include "host/parser/parser.h"

namespace qen::host::parser {
namespace {

int32_t s_xowypars(SQLGCB* gcb, const char* text, int32_t length, sql_node** tree) {
  if (tree) *tree = nullptr;
  if (text == nullptr || length < 0) return kPredicateSyntax;
  parse_error_info error;
  sql_node* t = parse_predicate(gcb, std::string_view(text, static_cast<size_t>(length)), &error);
  if (gcb) gcb->parse_tree = t;
  if (t == nullptr) return kPredicateSyntax;  // callers decide whether to report it
  if (tree) *tree = t;
  return 0;
}

registrar r([] { QEN_PROVIDE(xowypars, &s_xowypars); });

}  // namespace
}  // namespace qen::host::parser
