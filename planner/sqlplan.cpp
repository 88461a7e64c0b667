// Planning's entry: builds the plan of the statement shapes planned so far (see
// planner/sqlbld.cpp and, for INSERT, planner/sqlplan_dml.cpp); other statements are
// left to their own operators' planning.
#include "planner/sqlbld.h"
#include "planner/sqlplan_dml.h"
#include "semantic/rslv_later.h"
#include "semantic/sql_node.h"

#include "driver/sqlgcb.h"

int32_t sqlplan(SQLGCB* gcb) {
  if (gcb->current_stmt != nullptr && gcb->current_stmt->kind == NK_SINS) return sqlplan_insert(gcb);
  if (gcb->current_stmt != nullptr && (gcb->current_stmt->kind == NK_SDEL || gcb->current_stmt->kind == NK_SUPD))
    return sqlplan_change(gcb);
  return sqlbld_query(gcb, gcb->current_stmt) < 0 ? 1 : 0;
}
