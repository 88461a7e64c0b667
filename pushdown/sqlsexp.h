// Expression marks and alias links for the DBMS text generator (planner export slots 20
// to 25): which column references of a part are written as their defining expression or
// lower column, and which are qualified by a derived table's alias.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// Sets the expression marks of a part: 0, or 0x80000803 when memory is short.
int32_t sqlsexp(SQLGCB* gcb, sql_node* part);
// Marks every use of the SYM node's symbol in the subtree.
void sqlgexp(SQLGCB* gcb, sql_node* subtree, sql_node* sym);
// For a select item defined as a column R carried up from a derived table and named by
// the step's ORDER BY: marks R, so that the ORDER BY writes the derived table's column.
void sqloexp(SQLGCB* gcb, sql_node* entry, sql_node* step);
// Clears the expression marks of a step's select list.
void sqlclre(sql_node* step);
// Sets the alias links of the columns of one derived table (view step) inside the part.
int32_t sqlupal(SQLGCB* gcb, sql_node* part, sql_node* view_step);
// Clears the alias links in a step, its FROM subtree excepted.
void sqlcal(SQLGCB* gcb, sql_node* step);
// Runs sqlupal for every view association of the statement, last to first.
int32_t sqlmva(SQLGCB* gcb, sql_node* part);
