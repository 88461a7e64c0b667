// Join determination: the size estimates of every step and the order, conditions and
// keys of every join (planner/sqlpjd.cpp).
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// The pass over the current statement.
void sqlpjd(SQLGCB* gcb);
// Orders one join step of any number of inputs into two-input joins and sizes them.
void pjd_join(SQLGCB* gcb, sql_node* join);
// Distributes the conditions of a two-input join (keys into slot 3) and sizes it.
void pjd_do_join(SQLGCB* gcb, sql_node* join);
// 9 an equality between columns of two different inputs, 7 another comparison whose
// sides share no table, 5 anything else; with the join's estimate when asked for.
int32_t join_class(SQLGCB* gcb, sql_node* comparison, sql_node* from, sql_node* join, double* estimate);
