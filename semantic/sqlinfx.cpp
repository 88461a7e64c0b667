// Moving the operands of a chain of one kind into a list: every node below the root of
// another kind leaves the tree (with its subtree) and is appended to the list.
#include "host/abi/m037_nodes.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltrav.h"

void sqlinfx(SQLGCB* gcb, sql_node* root, int32_t kind, sql_node* list) {
  if (root == nullptr || list == nullptr) return;
  for (tree_walk w(gcb, root, TRAV_PRE); sql_node* n = w.next();) {
    if (n == root || n->kind == kind) continue;
    sql_node* parent = nullptr;
    int32_t index = 0;
    sqlup(gcb, &parent, &index);
    if (parent == nullptr) continue;
    sqlhold(gcb);
    sqlset(gcb, parent, index, nullptr);
    sqlset(gcb, list, -1, n);
  }
}
