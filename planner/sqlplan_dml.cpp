// INSERT through the data-flow pass and plan building. The parsed statement holds one
// SLCT block: its column list, the target's table leaf and the row source (VALUES rows,
// SET groups, or a query, bare or inside a subquery item). The data-flow pass gives the
// block the shape the insert plan expects, a FIL whose child 1 scans the target; plan
// building then lets `do_insert` choose the insert step and, for a query source, plans
// that query under it as a filter over a table scan. SELECT INTO lends its INTO list to
// the reshaped query here too, since the query reshaping knows no INTO.
#include "planner/sqlplan_dml.h"

#include "driver/qxst.h"
#include "driver/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbbnd.h"
#include "planner/sqlbld.h"
#include "planner/sqldfl.h"
#include "planner/sqlpdml.h"
#include "semantic/sql_node.h"
#include "semantic/sqlrewr.h"

namespace {

// The query a source stands for: itself, or the query inside a subquery item.
sql_node* source_query(sql_node* source) {
  if (source != nullptr && source->kind == NK_SUBC) return sqwget(source, 0);
  return source;
}

// Steps of a query source reshaped into a filter over a table scan; null when the query
// has another shape.
QxSt* plan_query(SQLGCB* gcb, sql_node* filter) {
  if (filter == nullptr || filter->kind != NK_FIL) return nullptr;
  sql_node* scan = sqwget(filter, 1);
  if (scan == nullptr || scan->kind != NK_SRC) return nullptr;
  QxSt* fil = sqlbstp(gcb, filter, "sqxfil", QXI_FIL);
  QxSt* src = sqlbstp(gcb, scan, "sqxsrc", QXI_SRC);
  sqlbprd(gcb, src, sqwget(scan, 0));
  sqlbprd(gcb, fil, sqwget(filter, 0));
  sqlbcmp(gcb, fil, filter->count > 5 ? sqwget(filter, 5) : nullptr, filter->count > 6 ? sqwget(filter, 6) : nullptr);
  return fil;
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
  sql_node* query = source_query(sqwget(block, 2));
  if (query == nullptr || query->kind != NK_SLCT) return;
  // Unnamed expressions of the query become calculated items, so that each value the
  // insert reads is a column of the query's row.
  if (sql_node* list = sqwget(query, 0))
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

int32_t sqlplan_insert(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  sql_node* block = stmt != nullptr ? sqwget(stmt, 0) : nullptr;
  // Shapes not planned yet stay without operators: running them reports an internal
  // inconsistency, as for any other unplanned statement.
  if (block == nullptr || block->kind != NK_FIL) return 0;
  // The target scan's step carries its column list for the insertability check.
  if (sql_node* scan = sqwget(block, 1); scan != nullptr && scan->kind == NK_SRC) {
    QxSt* ss = sqlbstp(gcb, scan, "sqxsrc", -1);
    sqlbprd(gcb, ss, sqwget(scan, 0));
  }
  if (do_insert(gcb) != 0) return 1;
  sql_node* ins = gcb->current_stmt;
  sql_node* source = sqwget(ins, 2);
  QxSt* input = nullptr;
  if (source != nullptr && source->kind != NK_IVAL && source->kind != NK_USET) {
    input = plan_query(gcb, source);
    if (input == nullptr) {
      // Name what is not planned: the filter's input when the filter itself is fine.
      sql_node* refused = source;
      if (source->kind == NK_FIL && sqwget(source, 1) != nullptr) refused = sqwget(source, 1);
      xpmlog(288, sqlcode(gcb, refused->kind));
      return 1;
    }
  }
  if (sqlpbuf(gcb) != 0) return 1;
  QxSt* step = qx_step(ins);
  step->step_number = 0;
  if (input != nullptr) input->parent = step;
  sqlbins(gcb);
  return 0;
}

int32_t sqlplan_change(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  sql_node* block = stmt != nullptr ? sqwget(stmt, 0) : nullptr;
  if (block == nullptr) return 0;
  // The rows to change are read by the same filter over a table scan as a query's.
  if (block->kind == NK_SLCT && sqldfl_query(gcb, block) == 0) return 1;
  block = sqwget(stmt, 0);
  if (stmt->kind == NK_SDEL) {
    do_delete(gcb, stmt);
  } else {
    do_update(gcb, stmt);
  }
  QxSt* input = nullptr;
  if (block != nullptr && block->kind == NK_SRC) {
    input = sqlbstp(gcb, block, "sqxsrc", QXI_SRC);
    sqlbprd(gcb, input, sqwget(block, 0));
  } else {
    input = plan_query(gcb, block);
  }
  if (input == nullptr) {
    xpmlog(288, sqlcode(gcb, block != nullptr ? block->kind : stmt->kind));
    return 1;
  }
  if (sqlpbuf(gcb) != 0) return 1;
  QxSt* step = qx_step(stmt);
  step->step_number = 0;
  input->parent = step;
  sqlbins(gcb);
  return 0;
}
