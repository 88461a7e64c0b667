// The CREATE TABLE AS operator, root of a query that writes its rows into a new table:
// the target description planning hangs on the statement step, the order keys it reads
// from its input, and the installer.
#pragma once
#include <cstdint>

struct sql_node;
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

// Installer: fills init, open, get_next, close and term.
void sqxcrta(sql_node* node);
