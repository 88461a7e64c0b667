// The equijoin keys of a join step: for each key the symbol fields of its two operand
// leaves and its CEQ node, and which input is on which side. Plan building (planner)
// makes them; the merge join (driver module) reads them.
#pragma once
#include <cstdint>

struct sql_node;
struct sql_symbol;
struct index_probe;

struct join_keys {
  sql_symbol*** left_keys;   // key k: address of the symbol field of its left operand leaf
  sql_symbol*** right_keys;
  sql_node** conditions;     // key k's CEQ node
  int32_t capacity;
  int32_t key_count;
  int32_t left_input;        // 1 when made; exchanged with right_input on a swap
  int32_t right_input;       // 2 when made
  index_probe* probe;        // index join only
};
