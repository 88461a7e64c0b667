// The temporary query node of one query block. A chain of plan steps written as one
// SELECT is not one node of the tree: the select list comes from the top step (a SORT or
// UNIQ), the conditions from the filters flattened into the block, the FROM from the
// step below them. The writer builds a SLCT node that holds them all for the time the
// block is written, so that the marks of the block can be set on it again (a column the
// block reads from a derived table, or a computed item it names, is written as the block
// needs it, not as the part around it did), and takes it apart afterwards, leaving the
// steps as they were.
#include "dbmstext/block_node.h"

#include <initializer_list>

#include "dbmstext/sqlmeo.h"
#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m054_sqlp.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"

namespace dbtext {

namespace {

constexpr int32_t kEarlyList = 5, kObjectList = 6;

// Marks a copied item so that taking the node apart knows it from a lent one.
constexpr uint32_t kCopiedItem = 0x80000000u;

sql_node* copy_list(SQLGCB* gcb, sql_node* list) {
  if (list == nullptr) return nullptr;
  sql_node* copy = sqlaloc(gcb, list->kind);
  copy->type = list->type;
  copy->tags = list->tags;
  const int32_t n = kid_count(list);
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = kid(list, i);
    if (item != nullptr && item->kind == NK_SYM) {
      sql_node* own = sqlaloc(gcb, NK_SYM);
      sqlcopo(item, own);
      own->flags |= kCopiedItem;
      item = own;
    }
    sqlset(gcb, copy, i, item);
  }
  return copy;
}

}  // namespace

sql_node* make_block_node(SQLGCB* gcb, const block_parts& parts) {
  sql_node* node = sqlaloc(gcb, NK_SLCT);
  sqlset(gcb, node, BLOCK_LIST, copy_list(gcb, kid(parts.list_owner, 0)));
  if (parts.list_owner != nullptr) sqlclre(parts.list_owner);
  sqlset(gcb, node, BLOCK_FROM, parts.from);
  sql_node* where = parts.conditions;
  if (where != nullptr && kid_count(where) == 0) where = nullptr;
  else if (where != nullptr && kid_count(where) == 1) where = kid(where, 0);
  sqlset(gcb, node, BLOCK_WHERE, where);
  sqlset(gcb, node, BLOCK_GROUP_BY, parts.group_by);
  sqlset(gcb, node, BLOCK_HAVING, parts.having);
  for (sql_node* lender : parts.lenders) {
    if (lender == nullptr) continue;
    sqlmeo(gcb, lender, node, kEarlyList);
    sqlmeo(gcb, lender, node, kObjectList);
  }
  return node;
}

int32_t mark_block_node(SQLGCB* gcb, sql_node* node, sql_node* order_by) {
  if (int32_t rc = sqlsexp(gcb, node); rc < 0) return rc;
  const int32_t kept = kid_count(node);
  if (order_by != nullptr) sqlset(gcb, node, kept, order_by);
  sqlcal(gcb, node);
  const int32_t rc = sqlmva(gcb, node);
  if (order_by != nullptr) {
    sqlset(gcb, node, kept, nullptr);
    node->count = static_cast<uint16_t>(kept);
  }
  return rc < 0 ? rc : 0;
}

void free_block_node(SQLGCB* gcb, sql_node** node) {
  if (node == nullptr || *node == nullptr) return;
  sql_node* n = *node;
  sqlmeo_free(gcb, n, kEarlyList);
  sqlmeo_free(gcb, n, kObjectList);
  for (int32_t slot : {BLOCK_FROM, BLOCK_WHERE, BLOCK_GROUP_BY, BLOCK_HAVING})
    if (slot < kid_count(n)) sqlset(gcb, n, slot, nullptr);
  if (sql_node* list = kid(n, BLOCK_LIST)) {
    const int32_t count = kid_count(list);
    for (int32_t i = 0; i < count; ++i) {
      sql_node* item = kid(list, i);
      if (item != nullptr && (item->flags & kCopiedItem) != 0) sqlfree(gcb, &item);
      sqlset(gcb, list, i, nullptr);
    }
    sqlset(gcb, n, BLOCK_LIST, nullptr);
    sqlfree(gcb, &list);
  }
  sqlfree(gcb, node);
}

}  // namespace dbtext
