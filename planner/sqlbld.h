// Plan building: the step records of a planned statement, their produced and computed
// columns, and the operators' installers called as planning's last act.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct QxSt;

// A step record for the node with the operator's name and installer (QXI_* position).
QxSt* sqlbstp(SQLGCB* gcb, sql_node* node, const char* name, int32_t installer);
// The produced columns from a select list of SYM leaves; the row length is set.
void sqlbprd(SQLGCB* gcb, QxSt* step, sql_node* list);
// The computed columns from the targets of the assignment lists run before and after
// the WHERE (either may be null), with the work area that holds them.
void sqlbcmp(SQLGCB* gcb, QxSt* step, sql_node* before, sql_node* after);
// Calls every chained step's installer with its plan node.
void sqlbins(SQLGCB* gcb);
// The plan of a query statement (SSEL): 1 planned, 0 not a query, -1 error.
int32_t sqlbld_query(SQLGCB* gcb, sql_node* stmt);
