// The view association: one record per expanded view or named inline view of a
// statement, listed in the control block (head, tail, count). Resolution and view
// expansion (planner module) make them; planning, push-down and the SQL-text printer
// (utility module) read them.
#pragma once
#include <cstdint>

#include "records/ds_ref.h"

struct sql_node;

struct view_association {
  view_association* next;
  int32_t kind;        // 96 inline view, 95 stored view; push-down adds kinds of its own
  sql_node* node;      // the ILVW or VIEW node
  int32_t level;       // walk depth of that node when the association was made
  tagset_bits tags;    // tables of the view's query
  table_ident name;    // copy of the view's name block
  sql_node* step;      // plan step that carries the view
  int32_t step_level;
  int32_t skip;        // nonzero: ignore this association
};
