// The data-flow pass: query blocks reshaped into chains of simple steps.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// Reshapes the query whose top node is `top` (a statement's child 0). 1 when every
// block was reshaped, 0 when the query holds a shape not planned yet (message 375/288
// issued once, with the kind's name).
int32_t sqldfl_query(SQLGCB* gcb, sql_node* top);
// One SELECT block over one table: a FIL over a SRC. 1 when reshaped, 0 when left alone.
int32_t sqldfl_block(SQLGCB* gcb, sql_node* block);
