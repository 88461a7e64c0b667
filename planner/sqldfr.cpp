// The data-flow pass's entry: reshapes the statement's query blocks into chains of
// simple steps (planner/sqldfl.cpp holds the rewrites).
#include "driver/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqldfl.h"
#include "semantic/rslv_later.h"
#include "semantic/sql_node.h"

void sqldfr(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  if (stmt == nullptr || stmt->kind != NK_SSEL) return;
  if (sql_node* top = sqwget(stmt, 0)) sqldfl_block(gcb, top);
}
