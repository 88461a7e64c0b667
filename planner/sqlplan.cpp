// Planning's entry: builds the plan of the statement shapes planned so far (see
// planner/sqlbld.cpp); other statements are left to their own operators' planning.
#include "planner/sqlbld.h"
#include "semantic/rslv_later.h"

#include "driver/sqlgcb.h"

int32_t sqlplan(SQLGCB* gcb) { return sqlbld_select(gcb, gcb->current_stmt) < 0 ? 1 : 0; }
