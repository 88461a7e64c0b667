// INSERT, UPDATE and DELETE on their way into plan building. An INSERT holds one SLCT
// block: its column list, the target's table leaf and the row source (VALUES rows, SET
// groups, or a query, bare or inside a subquery item). The data-flow pass gives the block
// the shape the insert plan expects, a FIL whose child 1 scans the target; planning lays
// out that scan before `do_insert` chooses the insert step, and plans a query source like
// any other query. UPDATE and DELETE bodies are reshaped when planning starts. SELECT
// INTO lends its INTO list to the reshaped query here too, since the query reshaping
// knows no INTO.
#include "planner/sqlplan_dml.h"

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "planner/dfr.h"
#include "planner/sqlbld.h"
#include "planner/sqldfl.h"
#include "records/sql_node.h"
#include "semantic/sqlrewr.h"
#include "semantic/subq_entry.h"

namespace {

// The query a source stands for: itself, or the query inside a subquery item.
sql_node* source_query(sql_node* source) {
  if (source != nullptr && source->kind == NK_SUBC) return sqwget(source, 0);
  return source;
}

// Every query context of an INSERT below its row source's own: the subqueries of the
// source query (in its WHERE, select list or HAVING), and those of VALUES rows and SET
// groups. They are rewritten before the source query, innermost first, as in a query.
void inner_contexts(SQLGCB* gcb, sql_node* source) {
  subq_entry* root = gcb->subq_root;
  if (root == nullptr) return;
  for (subq_entry* e = root->first_child; e != nullptr; e = e->next_sibling) {
    if (source == nullptr || (e->node != source && e->node != source_query(source))) {
      dfr_loop(gcb, e);
      continue;
    }
    for (subq_entry* inner = e->first_child; inner != nullptr; inner = inner->next_sibling) dfr_loop(gcb, inner);
  }
}

}  // namespace

void sqldfl_insert(SQLGCB* gcb, sql_node* stmt) {
  sql_node* block = sqwget(stmt, 0);
  if (block == nullptr || block->kind != NK_SLCT) return;
  sql_node* table = sqwget(block, 1);
  if (table == nullptr || table->kind != NK_TABL) return;
  // The target's scan lists the target columns: the insert plan checks them.
  sql_node* scan = sqlaloc(gcb, NK_SRC);
  sql_node* columns = sqwget(block, 0);
  sqlset(gcb, scan, 0, columns != nullptr ? sqlcpy(gcb, columns) : sqlaloc(gcb, NK_OBJ));
  sqlset(gcb, scan, 1, table);
  scan->tags = table->tags;
  sqlset(gcb, block, 1, scan);
  block->kind = NK_FIL;
  sql_node* source = sqwget(block, 2);
  sql_node* query = source_query(source);
  const bool is_query = query != nullptr && kind_in(query->kind, NK_STLO, NK_STHI);
  inner_contexts(gcb, is_query ? source : nullptr);
  if (!is_query) return;
  // Unnamed expressions of the query become calculated items, so that each value the
  // insert reads is a column of the query's row (an ORDER BY's are its query's).
  sql_node* listed = query;
  while (listed->kind == NK_SORT && sqwget(listed, 1) != nullptr && kind_in(sqwget(listed, 1)->kind, NK_STLO, NK_STHI))
    listed = sqwget(listed, 1);
  if (sql_node* list = sqwget(listed, 0))
    for (int32_t i = 0; i < list->count; ++i) {
      sql_node* item = sqwget(list, i);
      if (item != nullptr && item->kind != NK_SYM && item->kind != NK_ASGN) sqltmxa(gcb, item, nullptr, 0, list, i);
    }
  // A query of a shape not planned yet is refused there (message 288).
  if (sqldfl_query(gcb, query) == 0) gcb->status_flags |= SQ_ERROR;
}

sql_node* sqldfl_take_into(SQLGCB* gcb, sql_node* stmt) {
  sql_node* block = stmt != nullptr && stmt->kind == NK_SSEL ? sqwget(stmt, 0) : nullptr;
  if (block == nullptr || block->kind != NK_SLCT || block->count <= 11) return nullptr;
  sql_node* into = sqwget(block, 11);
  if (into == nullptr || into->kind != NK_INTO) return nullptr;
  sqlset(gcb, block, 11, nullptr);
  return into;
}

void sqldfl_put_into(SQLGCB* gcb, sql_node* stmt, sql_node* into) {
  if (into == nullptr) return;
  sql_node* top = sqwget(stmt, 0);
  if (top == nullptr) return;
  while (top->count < 11) sqlset(gcb, top, -1, nullptr);
  sqlset(gcb, top, 11, into);
}

void sqlplan_insert_target(SQLGCB* gcb) {
  sql_node* block = sqwget(gcb->current_stmt, 0);
  sql_node* scan = block != nullptr ? sqwget(block, 1) : nullptr;
  if (scan == nullptr || scan->kind != NK_SRC) return;
  QxSt* st = sqlbstp(gcb, scan, "sqxsrc", -1);
  sqlbprd(gcb, st, sqwget(scan, 0));
}

int32_t sqlplan_change_flow(SQLGCB* gcb) {
  sql_node* block = sqwget(gcb->current_stmt, 0);
  if (block != nullptr && block->kind == NK_SLCT && sqldfl_query(gcb, block) == 0) return 1;
  return 0;
}
