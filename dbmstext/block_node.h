// The temporary query node of one query block (block_node.cpp).
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

namespace dbtext {

// What a query block is made of: the step whose select list it writes, the source of
// its FROM, its own conditions (a LAND holder, or null), GROUP BY and HAVING, and the
// steps whose evaluation lists it sees (up to two: the step and a UNIQ above it).
struct block_parts {
  sql_node* list_owner = nullptr;
  sql_node* from = nullptr;
  sql_node* conditions = nullptr;
  sql_node* group_by = nullptr;
  sql_node* having = nullptr;
  sql_node* lenders[2] = {nullptr, nullptr};
};

// Slots of the temporary node.
enum : int32_t { BLOCK_LIST = 0, BLOCK_FROM = 1, BLOCK_WHERE = 2, BLOCK_GROUP_BY = 3, BLOCK_HAVING = 4 };

// A SLCT node standing for the block: child 0 a copy of the owner's select list (its SYM
// items copied, so that the block's marks are its own; other items lent), the FROM
// source, the single condition or the holder, GROUP BY and HAVING lent, and the lenders'
// evaluation lists 5 and 6 lent through `sqlmeo`. The owner's select list loses its
// expression marks (`sqlclre`): the copy keeps them.
sql_node* make_block_node(SQLGCB* gcb, const block_parts& parts);
// Sets the block's marks again before its text is written: the expression marks of the
// node (`sqlsexp`), then, with the ORDER BY list hung on the node for the call, its alias
// links cleared (`sqlcal`) and set (`sqlmva`). 0, or the negative code of `sqlsexp`.
int32_t mark_block_node(SQLGCB* gcb, sql_node* node, sql_node* order_by);
// Takes the node apart: the lent children go back to their owners untouched, the
// evaluation lists are taken back (`sqlmeo_free`), the copied items and the node freed.
void free_block_node(SQLGCB* gcb, sql_node** node);

}  // namespace dbtext
