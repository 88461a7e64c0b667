// Evaluation lists lent to a temporary query node. A query block the writers build for
// one text (a SELECT over a step's FROM source) must see the early-evaluation and
// object-evaluation lists (children 5 and 6) of the steps it stands for, so that the
// definitions of their computed columns are found. `sqlmeo` appends those entries to the
// temporary node's list; `sqlmeo_free` takes the list back without its entries, which
// still belong to the steps they were borrowed from.
#include "dbmstext/sqlmeo.h"

#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "records/sql_node.h"

void sqlmeo(SQLGCB* gcb, sql_node* from, sql_node* to, int32_t n) {
  sql_node* source = dbtext::kid(from, n);
  if (source == nullptr || to == nullptr) return;
  sql_node* target = dbtext::kid(to, n);
  if (target == nullptr) {
    target = sqlaloc(gcb, source->kind);
    sqlset(gcb, to, n, target);
  }
  const int32_t count = dbtext::kid_count(source);
  for (int32_t i = 0; i < count; ++i) sqlset(gcb, target, -1, dbtext::kid(source, i));
}

void sqlmeo_free(SQLGCB* gcb, sql_node* node, int32_t n) {
  sql_node* list = dbtext::kid(node, n);
  if (list == nullptr) return;
  // The slot is emptied first: the list node (with its further blocks) is freed alone.
  sqlset(gcb, node, n, nullptr);
  sqlfree(gcb, &list);
}
