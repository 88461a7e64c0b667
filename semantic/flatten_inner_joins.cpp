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
//
// The walk is post-order with an explicit stack (an expression can be thousands of
// levels deep). Child i is read when the walk gets to it, as a recursive walk would read
// it: flattening a child rewrites its parent's FROM and WHERE slots, and the WHERE is
// visited after that. A frame keeps the block holding child i, so a node with a long
// list of children is read in one pass.
struct frame {
  sql_node* n;
  sql_node* parent;
  int32_t slot;
  bool ok;
  bool root;
  int32_t next;        // the next child to visit
  sql_node* block;     // the block holding child `next` (n itself for the first fifteen)
};

frame enter(sql_node* n, sql_node* parent, int32_t slot, bool chain_ok) {
  const bool mine = plain_inner(n);
  const bool root = mine && !plain_inner(parent);
  const bool ok = mine && (root ? query_block(parent) && slot == 1 : chain_ok);
  return frame{n, parent, slot, ok, root, 0, n};
}

void leave(SQLGCB* gcb, const frame& f) {
  if (!f.ok || !flatten_one(gcb, f.n) || !f.root) return;
  sqlset(gcb, f.parent, 1, node_child(f.n, 1));
  sqlset(gcb, f.n, 1, nullptr);
  sqlmand(gcb, f.n, 2, f.parent, 2);
}

void visit(SQLGCB* gcb, sql_node* top) {
  if (top == nullptr || is_leaf(top)) return;
  std::vector<frame> stack{enter(top, nullptr, 0, false)};
  while (!stack.empty()) {
    frame& f = stack.back();
    if (f.next >= f.n->count) {
      const frame done = f;
      stack.pop_back();
      leave(gcb, done);
      continue;
    }
    const int32_t i = f.next++;
    if (i > 0 && i % kNodeSlots == 0 && f.block != nullptr) f.block = f.block->continuation;
    sql_node* c = f.block != nullptr ? f.block->child[i % kNodeSlots] : sqwget(f.n, i);
    if (c == nullptr || is_leaf(c) || literal_rows_marked(c)) continue;
    const frame child = enter(c, f.n, i, f.ok);
    stack.push_back(child);  // `f` is not used after this
  }
}

}  // namespace

void flatten_inner_joins(SQLGCB* gcb, sql_node* stmt) {
  if (stmt == nullptr) return;
  nj_mark_using(gcb, stmt);
  visit(gcb, stmt);
}
