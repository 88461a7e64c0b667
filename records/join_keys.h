// The equijoin keys of a join step: for each key the symbol fields of its two operand
// leaves and its CEQ node, and which input is on which side. Plan building (planner)
// makes them; the merge, hash and index joins (driver module) read them. An index join
// also gets its index probe: which index of the probed table answers the keys, and how
// each key part of that index is filled from a row of the other input.
#pragma once
#include <cstdint>

struct sql_node;
struct sql_symbol;
struct index_probe;
struct ds_ref;
struct qx_key_descriptor;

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

// The index probe of an index join (planner writes, the index join reads). The probed
// input is read through one index of its table: key part j of that index takes the
// value of join key key_map[j] from the current row of the driving input. The scan of
// the probed table reads the same key through its keyed-access descriptor, whose key
// values are the per-part buffers below.
struct index_probe {
  void* handle;              // open handle of the probed table
  void* index;               // the chosen index's entry in the table's index list
  int32_t key_column_count;  // n: key columns of that index
  void* key_buffer;          // the key handed to the positioning (the index's key length)
  int32_t* key_map;          // per key part j: the join key k that supplies it
  ds_ref* table;             // the probed table's reference
  join_keys* keys;
  void** key_values;         // per key part: a buffer of the part's length, filled per row
  int32_t* key_lengths;      // per key part: the indexed column's length
  int32_t* key_types;        // per key part: 1 numeric, 2 character
  int32_t probed_input;      // 2: the right input is probed (the left drives); 1: the left is
  qx_key_descriptor* access; // the descriptor hung at the probed table's scan
  // The lookup form of IN (an LKUP node's link): the row a found key is read into, and
  // the second key buffer of the positioning (the key buffer itself).
  void* row_buffer;
  void* second_key_buffer;
};
