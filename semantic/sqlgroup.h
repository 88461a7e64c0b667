// Grouping tests: whether an expression can be computed from the GROUP BY items, and
// whether it refers to a summary result.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct sql_symbol;

int32_t is_groupby_var(const sql_symbol* symbol, const sql_node* group_list, int32_t count);
int32_t is_aggr(SQLGCB* gcb, sql_node* expression, const sql_node* group_list, int32_t count);
int32_t sqlrsf(SQLGCB* gcb, sql_node* expression);
int32_t sqlprmd(SQLGCB* gcb, sql_node* step, int32_t* refers);
