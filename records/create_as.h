// CREATE TABLE AS across the modules: the definition statement (utility module) leaves
// the target TABL on the rewritten query, plan building (planner) reads it and hangs the
// target description on the statement step, and the CREATE TABLE AS operator (driver
// module) opens the new table from it and reads the order keys of its input.
#pragma once
#include <cstdint>

#include "records/sql_node.h"

struct sql_symbol;

// What planning leaves in the statement step's operator state: the new table's name and
// what its open request takes from the statement.
struct crta_target {
  char libref[8];            // blank padded; blank: the default library
  char name[32];
  int16_t name_length;
  const char* options;       // data-set options, NUL-terminated, or null
  const void* attributes;    // 36-byte open-attribute block, or null
  int32_t words[2];          // handed on to the open request; words[1] > 0 quotes the name
  const char* physical;      // a quoted physical name given instead (kept as CREATE TABLE keeps it)
  int32_t physical_length;
};

// One key of a step's order information as the order routines chain them.
struct crta_order_key {
  sql_symbol* symbol;
  int32_t direction;         // 1 ascending, 2 descending, -1 unordered
  int32_t position;
};
struct crta_order_link {
  crta_order_key* element;
  crta_order_link* next;
};

// The TABL of a CREATE TABLE AS target: the rewritten SSEL node keeps it in its `extra`
// word (inline, so that the planner module reads it without a call into this one).
inline sql_node* create_as_target(const sql_node* ssel) {
  return ssel != nullptr && ssel->kind == NK_SSEL ? static_cast<sql_node*>(ssel->extra) : nullptr;
}
