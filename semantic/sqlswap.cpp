// Exchanging a join's inputs: the children, the sides of the join-key record, and the
// orientation of the ON conditions toward the new left input.
#include "records/join_keys.h"
#include "semantic/sqlrewr.h"

void sqlswap(SQLGCB* gcb, join_keys* keys, sql_node* join) {
  if (join == nullptr || is_leaf(join) || join->count < 2) return;
  sql_node* left = join->child[1];
  join->child[1] = join->child[0];
  join->child[0] = left;
  if (keys != nullptr) {
    int32_t input = keys->left_input;
    keys->left_input = keys->right_input;
    keys->right_input = input;
    sql_symbol*** k = keys->left_keys;
    keys->left_keys = keys->right_keys;
    keys->right_keys = k;
  }
  if (left == nullptr) return;
  const tagset_bits tags = left->tags;
  sql_node* on = node_child(join, 3);
  if (on == nullptr) return;
  if (on->kind == NK_CEQ) {
    sqlmako(gcb, on, &tags);
  } else if (on->kind == NK_LAND) {
    const sql_node* block = on;
    for (int32_t i = 0; i < on->count && block != nullptr; ++i) {
      if (i > 0 && i % kNodeSlots == 0) block = block->continuation;
      if (block == nullptr) break;
      if (sql_node* c = block->child[i % kNodeSlots]) sqlmako(gcb, c, &tags);
    }
  }
}
