// `subq_entry`: one query context of a statement (the outermost query, each subquery in
// an expression, each ANY or ALL subquery), linked into a tree rooted in the control
// block. Made by the subquery pass; the data-flow pass walks it children first.
#pragma once
#include <cstdint>

struct sql_node;

enum : uint32_t {
  SUBQ_AGGR = 0x1,        // the step was AGGR when the list was built
  SUBQ_CORRELATED = 0x2,  // the context holds a correlated reference
  SUBQ_NOT_TOP = 0x4,     // not a top-level condition of the enclosing step's WHERE
};

struct subq_entry {
  sql_node* node;               // the step, SALL or SANY node; then the SUBC that wraps it
  subq_entry* first_child;
  subq_entry* next_sibling;
  subq_entry* last_child;
  subq_entry* parent;
  sql_node* parent_node;        // the node that holds `node`
  sql_node* grandparent_node;   // the node above that
  int32_t slot_in_parent;
  int32_t slot_in_grandparent;
  uint32_t flags;
};
