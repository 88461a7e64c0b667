// The tree of view names of one table pass: one entry per view name entered while the
// statement's tables are bound, so that a view can never expand into itself. Entries
// come from the pass's private pool and compare by name alone, case ignored: a view of
// one name in any library is the same name here.
#pragma once
#include <cstdint>

#include "runtime/ztree.h"

struct view_tree {
  ztree_link link;      // left, right, balance
  char libref[8];
  char name[32];        // blank padded
  int16_t name_length;
  int16_t reserved;
  int32_t expansions;   // raised by the view reader each time it expands the view
};

// The comparison handed to the tree routines (`ztrebdf`, `ztrefdf`).
int32_t nmlz_cmp(const void* a, const void* b, int32_t n, int32_t off);
