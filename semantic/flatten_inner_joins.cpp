// Flattening of nested inner joins: a chain of plain inner joins becomes one list of
// sources with their ON conditions AND-ed, so that the planner may order the members
// freely. A join written with INNER JOIN, an outer, NATURAL, USING or UNION join keeps
// its shape. USING joins are turned into restricted NATURAL joins here, before anything
// is resolved.
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "semantic/nj_columns.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlrewr.h"

namespace {

bool plain_inner(const sql_node* n) {
  if (n == nullptr || n->kind != NK_JOIN || (n->flags & NF_INNER_WRITTEN) != 0) return false;
  const sql_node* jt = node_child(n, 3);
  return jt == nullptr || jt->kind != NK_JTAG || as_jtag(jt)->code <= 99;
}

bool query_block(const sql_node* n) { return n != nullptr && (n->kind == NK_SLCT || n->kind == NK_SELU); }

// True when the operands changed.
bool flatten_one(SQLGCB* gcb, sql_node* join) {
  sql_node* ops = node_child(join, 1);
  if (ops == nullptr || is_leaf(ops)) return false;
  if (!plain_inner(sqwget(ops, 0)) && !plain_inner(sqwget(ops, 1))) return false;
  std::vector<sql_node*> members;
  for (int32_t i = 0; i < ops->count; ++i) {
    sql_node* op = sqwget(ops, i);
    if (!plain_inner(op)) {
      if (op != nullptr) members.push_back(op);
      continue;
    }
    sql_node* inner = node_child(op, 1);
    for (int32_t k = 0; inner != nullptr && k < inner->count; ++k)
      if (sql_node* m = sqwget(inner, k)) members.push_back(m);
    sqlmand(gcb, op, 2, join, 2);
  }
  for (int32_t i = 0; i < ops->count; ++i) sqlset(gcb, ops, i, nullptr);
  ops->count = 0;
  ops->kind = NK_FROM;
  for (sql_node* m : members) sqlset(gcb, ops, -1, m);
  return true;
}

// A chain of inner joins is flattened only where it is the whole FROM of a query block:
// there it dissolves into the block's FROM list and WHERE, which the planner orders as
// it does a comma list. Elsewhere (an operand of an outer join) the chain keeps its
// nested two-way shape, which the step-loop join runs as it is.
void visit(SQLGCB* gcb, sql_node* n, sql_node* parent, int32_t slot, bool chain_ok) {
  if (n == nullptr || is_leaf(n)) return;
  const bool mine = plain_inner(n);
  const bool root = mine && !plain_inner(parent);
  const bool ok = mine && (root ? query_block(parent) && slot == 1 : chain_ok);
  for (int32_t i = 0; i < n->count; ++i) visit(gcb, sqwget(n, i), n, i, ok);
  if (!ok || !flatten_one(gcb, n) || !root) return;
  sqlset(gcb, parent, 1, node_child(n, 1));
  sqlset(gcb, n, 1, nullptr);
  sqlmand(gcb, n, 2, parent, 2);
}

}  // namespace

void flatten_inner_joins(SQLGCB* gcb, sql_node* stmt) {
  if (stmt == nullptr) return;
  nj_mark_using(gcb, stmt);
  visit(gcb, stmt, nullptr, 0, false);
}
