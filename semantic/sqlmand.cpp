// Conditions moved into a slot: AND-ed with what the slot holds, one flat LAND; and the
// orientation of a comparison toward a set of tables.
#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "semantic/sqlrewr.h"

namespace {

sql_node* slot(sql_node* n, int32_t i) {
  if (n == nullptr || i < 0 || i >= n->count) return nullptr;
  const sql_node* block = chain_block(n, i / kNodeSlots);
  return block != nullptr ? block->child[i % kNodeSlots] : nullptr;
}

bool empty_node(const sql_node* n) { return n == nullptr || n->kind == 0; }

}  // namespace

void sqlmand(SQLGCB* gcb, sql_node* source, int32_t source_index, sql_node* target, int32_t target_index) {
  sql_node* condition = source_index == -1 ? source : slot(source, source_index);
  if (empty_node(condition)) return;
  sql_node* old = slot(target, target_index);
  if (empty_node(old)) {
    sqlset(gcb, target, target_index, condition);
    xowxtgu(&target->tags, &condition->tags);
  } else {
    sql_node* land = old;
    if (old->kind != NK_LAND) {
      land = sqlaloc(gcb, NK_LAND);
      sqlset(gcb, land, -1, old);
      xowxtga(&land->tags, &old->tags);
      sqlset(gcb, target, target_index, land);
    }
    if (condition->kind != NK_LAND) {
      sqlset(gcb, land, -1, condition);
      xowxtgu(&land->tags, &condition->tags);
    } else {
      // Read block by block: a LAND can have thousands of conditions.
      const sql_node* block = condition;
      for (int32_t i = 0; i < condition->count && block != nullptr; ++i) {
        if (i > 0 && i % kNodeSlots == 0) block = block->continuation;
        sql_node* c = block != nullptr ? block->child[i % kNodeSlots] : nullptr;
        if (empty_node(c)) continue;
        sqlset(gcb, land, -1, c);
        xowxtgu(&land->tags, &c->tags);
      }
      // The source slot still points at the LAND: empty it before the node goes.
      if (source_index != -1) {
        sqlset(gcb, source, source_index, nullptr);
        source_index = -1;
      }
      sqlfree(gcb, &condition);
    }
  }
  if (source_index != -1) sqlset(gcb, source, source_index, nullptr);
}

// The operands change places and the comparison turns with them, so that the condition
// still holds for the same rows. A node that is no comparison keeps its operands.
void sqlmako(SQLGCB*, sql_node* comparison, const tagset_bits* tags) {
  if (comparison == nullptr || is_leaf(comparison) || comparison->count < 2) return;
  const uint16_t mirrored = mirrored_comparison(comparison->kind);
  if (mirrored == 0) return;
  sql_node* left = comparison->child[0];
  if (left == nullptr || xowxtgc(tags, &left->tags)) return;
  comparison->child[0] = comparison->child[1];
  comparison->child[1] = left;
  comparison->kind = mirrored;
}
