// The data-flow pass's entry: reshapes the statement's query into a chain of simple
// steps (planner/sqldfl.cpp holds the rewrites). A query of a shape not planned yet
// stops the statement with an error.
#include "driver/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqldfl.h"
#include "planner/sqlplan_dml.h"
#include "semantic/rslv_later.h"
#include "semantic/sql_node.h"

void sqldfr(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  if (stmt != nullptr && stmt->kind == NK_SINS) return sqldfl_insert(gcb, stmt);
  if (stmt == nullptr || stmt->kind != NK_SSEL) return;
  sql_node* into = sqldfl_take_into(gcb, stmt);
  if (sqldfl_query(gcb, sqwget(stmt, 0)) == 0) gcb->status_flags |= SQ_ERROR;
  sqldfl_put_into(gcb, stmt, into);
}
