// The data-flow pass: query blocks reshaped into chains of simple steps.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// One SELECT block over one table: a FIL over a SRC. 1 when reshaped, 0 when left alone.
int32_t sqldfl_block(SQLGCB* gcb, sql_node* block);
