// Functions only the external database has. Typing accepts a function the host does not
// know when the database serving the call lists it (the call is marked and counted); the
// host has no code for such a call, so the statement must go to the database in a part
// that holds every one of them. A call left in the tree after push-down fails the
// statement with message 813 before planning goes on, so that it never reaches the
// host's code generation.
#include "pushdown/dbms_functions.h"

#include <set>

#include "host/abi/m030_supervisor.h"
#include "pushdown/tree_walk.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"

namespace {

void count(sql_node* n, std::set<const sql_symbol*>& seen, int32_t* found) {
  if (n == nullptr) return;
  if (n->kind == NK_SYM) {
    // A select item computed by the call is reached through its definition.
    const sql_symbol* s = symbol_of(n);
    // A summary's argument is a symbol of its own.
    if (s != nullptr && s->kind == SYMK_G) s = static_cast<const sql_symbol*>(s->owner);
    if (sql_node* definition = alias_definition(s); definition != nullptr && seen.insert(s).second)
      count(definition, seen, found);
    return;
  }
  if (!holds_children(n)) return;
  if (n->kind == NK_FLST && (n->flags & NF_DBMS_FUNCTION) != 0) ++*found;
  for (int32_t i = 0; i < n->count; ++i) count(child_at(n, i), seen, found);
}

}  // namespace

int32_t dbms_function_count(sql_node* tree) {
  std::set<const sql_symbol*> seen;
  int32_t found = 0;
  count(tree, seen, &found);
  return found;
}

bool refuse_dbms_functions(SQLGCB* gcb) {
  if (gcb->udf_count <= 0 || (gcb->text_state.flags & TS_HANDED_WHOLE) != 0) return false;
  if (dbms_function_count(gcb->current_stmt) == 0) return false;
  xpmlog(813);
  gcb->status_flags |= SQ_ERROR;
  return true;
}
