// Column lists of set operations: the select list of a UNION, EXCEPT, INTERSECT (each
// with or without ALL) or OUTER UNION step, made from its two operands' lists, pairing
// by position or, with CORRESPONDING, by name.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// The whole pass for one set-operation step (the body of `sqlrsop`).
void sqlsetc(SQLGCB* gcb, sql_node* step);

void rsop_setop(SQLGCB* gcb, sql_node* step);
void rsop_otru(SQLGCB* gcb, sql_node* step);
sql_node* rsop_swit(SQLGCB* gcb, sql_node* step, const char* name, int32_t length, sql_node* left,
                    sql_node* right, int32_t position);
sql_node* rsop_fixobj(SQLGCB* gcb, sql_node* list, int32_t position, sql_node** item);
void get_name(const sql_node* node, const char** text, int32_t* length);
int32_t duplicate_colnames(sql_node* left, sql_node* right, int32_t left_count, int32_t right_count,
                           int32_t left_from, int32_t right_from, const char* left_name, int32_t left_length,
                           const char* right_name, int32_t right_length);
