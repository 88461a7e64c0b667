// Expression typing: the pass that gives every expression node its type and length,
// checks operand classes, folds literal arithmetic and types function calls, set-operation
// columns, CASE, assignments and the values of INSERT and UPDATE.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct sql_symbol;

// The record a set-operation column (SWIT) carries in its `link` until typing: the
// text that names the operation in messages and the column's index from 0.
struct swit_record {
  const char* text;
  int32_t text_length;
  int32_t index;
};

void sqltype(SQLGCB* gcb);
void type_step(SQLGCB* gcb, sql_node* step);
void type_type(SQLGCB* gcb, sql_node* node);
void type_comp(SQLGCB* gcb, sql_node* node);
void type_swit(SQLGCB* gcb, sql_node* node);
void type_swit_ms(SQLGCB* gcb, sql_node* parent, int32_t index, int32_t type);
void type_case(SQLGCB* gcb, sql_node* node);
void type_asgn(SQLGCB* gcb, sql_node* node);
void chk_fmt_type(SQLGCB* gcb, const sql_symbol* symbol, int32_t type);
const char* type_msg(int32_t kind, char* buffer);
void type_insert(SQLGCB* gcb, sql_node* target);
void chk_upd_set(SQLGCB* gcb, sql_node* update);
void type_user(SQLGCB* gcb, sql_node* node);

// Function calls (sqltype_func.cpp).
void type_func(SQLGCB* gcb, sql_node* call);
void type_biltin(SQLGCB* gcb, sql_node* call, int32_t kind);
void type_input(SQLGCB* gcb, sql_node* call, int32_t code);  // 70 PUT, 73 INPUT

// Shared by the typing files: child i through continuation blocks, and the note test.
sql_node* type_child(const sql_node* node, int32_t i);
int32_t type_child_count(const sql_node* node);
bool type_notes_quiet(const SQLGCB* gcb);
// The value of an assignment written without one: the host's missing value for a numeric
// column, one blank for a character column.
sql_node* type_missing(SQLGCB* gcb, bool numeric);

// Compile-time evaluation of a typed call of a deterministic function on literals: 1 when
// the call became a literal, else 0 (semantic/sqltype_fold.cpp).
int32_t our_yowcfnc(SQLGCB* gcb, sql_node* call, const char* name, int32_t length);
int32_t constant_func(SQLGCB* gcb, sql_node* call, const char* name, int32_t length);
