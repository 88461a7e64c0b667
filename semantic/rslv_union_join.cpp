// Union joins: a UNION JOIN pairs no rows, so each row of either side comes once with the
// other side's columns missing. Resolution turns it into the full outer join it is, with a
// condition that no pair of rows meets (2 = 3), before any name is resolved; from then on
// every pass, the planner and the printer see an ordinary full join.
#include "host/abi/m037_nodes.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"
#include "semantic/rslv_later.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqltrav.h"

namespace {

sql_node* number(SQLGCB* gcb, double value) {
  sql_node* literal = sqlaloc(gcb, NK_LITN);
  as_litn(literal)->value = value;
  literal->type = -8;
  return literal;
}

}  // namespace

void rslv_union_join(rslv_scope* scope) {
  SQLGCB* gcb = scope->gcb;
  if (scope->root == nullptr) return;
  for (tree_walk w(gcb, scope->root, TRAV_POST); sql_node* n = w.next();) {
    if (n->kind != NK_OTRJ || n->count < 4) continue;
    sql_node* tag = node_child(n, 3);
    if (tag == nullptr || tag->kind != NK_JTAG || as_jtag(tag)->code <= JT_UNION) continue;
    sql_node* never = sqlaloc(gcb, NK_CEQ);
    sqlset(gcb, never, 0, number(gcb, 2.0));
    sqlset(gcb, never, 1, number(gcb, 3.0));
    sqlset(gcb, n, 2, never);
    as_jtag(tag)->code %= JT_UNION;
  }
}
