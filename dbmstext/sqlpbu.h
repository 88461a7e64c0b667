// The push-down questions about a plan step (sqlpbu.cpp) and the lookup of a symbol in a
// step's lists (sqlfoaux.cpp): export slots 13, 14 and 15 of the utility module.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

int32_t sqlpbu(SQLGCB* gcb, sql_node* step);
int32_t sqlsha(SQLGCB* gcb, sql_node* step, int32_t strict);
// 1 when the step's select list names a column by one of the host's temporary names.
int32_t sqlsht(SQLGCB* gcb, sql_node* step);
sql_node* sqlfoaux(sql_node* node, int32_t list, sql_node* sym);
// Both SYM nodes name the same symbol: equal tag sets, number, kind and name.
bool same_syms(const sql_node* a, const sql_node* b);
