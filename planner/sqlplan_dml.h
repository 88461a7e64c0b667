// INSERT through the data-flow pass and plan building: the statement's block becomes the
// insert step over the target's scan and its row source, then gets its step, its
// operator and, for a query source, the plan of that query.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// Data flow of an SINS statement: its SLCT block becomes a FIL with a SRC of the target.
void sqldfl_insert(SQLGCB* gcb, sql_node* stmt);
// SELECT INTO: the INTO list (child 11 of the statement's top block) is taken off while
// the query is reshaped and put back on the reshaped top, where the select result
// reads it.
sql_node* sqldfl_take_into(SQLGCB* gcb, sql_node* stmt);
void sqldfl_put_into(SQLGCB* gcb, sql_node* stmt, sql_node* into);
// Plans the current SINS statement: 0, or 1 when it must not run.
int32_t sqlplan_insert(SQLGCB* gcb);
// Plans the current SDEL or SUPD statement: the change step over the plan of the rows
// it reads. 0, or 1 when it must not run.
int32_t sqlplan_change(SQLGCB* gcb);
