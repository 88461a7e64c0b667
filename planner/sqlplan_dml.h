// INSERT, UPDATE and DELETE through the data-flow pass and into plan building: the
// statement's block becomes the insert step over the target's scan and its row source;
// UPDATE and DELETE bodies get their reshaping while being planned.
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
// Before the insert step is chosen: the target scan's step lays out the target columns
// (the insertability check reads them).
void sqlplan_insert_target(SQLGCB* gcb);
// Data flow of an SDEL or SUPD body still run by planning: its SLCT block becomes the
// steps that read the rows to change. 0, or 1 when the statement must not run.
int32_t sqlplan_change_flow(SQLGCB* gcb);
