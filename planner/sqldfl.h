// The data-flow pass over one query: its blocks reshaped into chains of simple steps.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// Runs the data-flow pass over the query whose top step is `top` (a statement's query or
// an INSERT's row source) as one query context. 1 when it reported no error, else 0.
int32_t sqldfl_query(SQLGCB* gcb, sql_node* top);
