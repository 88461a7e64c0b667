// Child i of a node through its chain of continuation blocks, and the extra pointer kept
// in the slot after a node's last child.
#include "driver/sqxdrv.h"
#include "driver/sqxnode.h"

sql_node* sqwget(sql_node* node, int32_t i) {
  if (node == nullptr || i < 0 || i >= node->count) return nullptr;
  const sql_node* block = chain_block(node, i / kNodeSlots);
  return block != nullptr ? block->child[i % kNodeSlots] : nullptr;
}

namespace {

// The slot numbered by the child count, counted over blocks of fifteen slots whose
// sixteenth word is the block's continuation link.
void** extra_slot(sql_node* node) {
  int32_t k = node->count < 0 ? 0 : node->count;
  sql_node* block = node;
  while (k > 15) {
    block = block->continuation;
    if (block == nullptr) return nullptr;
    k -= 15;
  }
  return k == 15 ? reinterpret_cast<void**>(&block->continuation) : reinterpret_cast<void**>(&block->child[k]);
}

}  // namespace

void* sqlsetx(sql_node* node, void* pointer) {
  if (void** slot = extra_slot(node)) *slot = pointer;
  return pointer;
}

void* sqlgetx(sql_node* node) {
  void** slot = extra_slot(node);
  return slot ? *slot : nullptr;
}
