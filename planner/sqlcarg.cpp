// `sqlcarg`: drops the empty children at the end of a node, so that passes reading a
// step's slots by count see only what it holds. Child 0 is never dropped: a step keeps
// its select-list slot even when it is empty.
#include "planner/sqlcarg.h"

#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"

void sqlcarg(sql_node* node) {
  if (node == nullptr || !holds_children(node)) return;
  while (node->count > 1) {
    sql_node* last = sqwget(node, node->count - 1);
    if (last != nullptr && last->kind != NK_NULL) break;
    --node->count;
  }
}
