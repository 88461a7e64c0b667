// Buffer binding: connects every column reference to the row and offset where its value
// lies at run time, numbers and links the steps, records expression parents, collapses
// chains of additions and multiplications, and gives expression nodes their work
// records. Runs after the operators are chosen and before they are installed.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct sql_symbol;
struct step_column;
struct QxSt;

// Binding fields a column reference receives.
struct bind_fields {
  int32_t* offset;
  int16_t* row;
  uint16_t* length;
  uint16_t* type;
};

int32_t sqlpbuf(SQLGCB* gcb);
int32_t find_sym(SQLGCB* gcb, sql_symbol* symbol, sql_node* input, QxSt* step, const bind_fields& fields);
step_column* symfind(sql_node* step_node, sql_symbol* symbol);
void find_special(SQLGCB* gcb, sql_node* step_node, sql_node* subtree);
void collapse(SQLGCB* gcb, sql_node* node);
// Parent links and work records of one expression subtree alone (no step binding):
// for callers that evaluate an expression outside a plan.
int32_t sqlpbex(SQLGCB* gcb, sql_node* root);
