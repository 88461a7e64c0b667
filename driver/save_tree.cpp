// The deep copy of the current statement kept while a CREATE TABLE AS is tried whole on a
// database, so that the statement can take the ordinary road when the database declines.
// The copy shares no node with the statement tree.
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxnode.h"
#include "driver/sqxstack.h"

namespace {

// A copied node or continuation block whose slots still point at the originals, and how
// many children the slots of this block and the blocks after it hold.
struct save_frame {
  sql_node* block;
  int32_t remaining;
};

}  // namespace

int32_t save_tree(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  gcb->saved_tree = nullptr;
  if (stmt == nullptr) return 0;
  sql_node* root = sqlaloc(gcb, 0);
  sqlcopo(stmt, root);
  walk_stack<save_frame> stack;
  if (root->kind > K_LEAF_HIGH && !stack.push(gcb, {root, root->count})) return -1;
  while (!stack.empty()) {
    save_frame f = stack.back();
    stack.pop();
    int32_t here = f.remaining < 15 ? f.remaining : 15;
    for (int32_t j = 0; j < here; ++j) {
      sql_node* original = f.block->child[j];
      if (original == nullptr) continue;
      sql_node* copy = sqlaloc(gcb, 0);
      sqlcopo(original, copy);
      f.block->child[j] = copy;
      if (copy->kind > K_LEAF_HIGH && copy->count > 0 && !stack.push(gcb, {copy, copy->count})) return -1;
    }
    if (f.remaining > 15) {
      if (f.block->continuation == nullptr) continue;  // claims more children than it holds
      sql_node* block = sqlaloc(gcb, 0);
      sqlcopo(f.block->continuation, block);
      f.block->continuation = block;
      if (!stack.push(gcb, {block, f.remaining - 15})) return -1;
    }
  }
  gcb->saved_tree = root;
  return 0;
}
