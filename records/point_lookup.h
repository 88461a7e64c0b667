// The point lookup of a table scan: planning found, in the scan's WHERE, an equality
// (or an IN list) between an indexed column and constants, or a range of an indexed
// column, and the scan reads only the records with those key values (or in that range)
// through the index, one value after another, still testing its WHERE on every record
// it reads. The planner writes it (hung as the scan step's
// method parameters, with its keyed-access descriptor as the step's keyed access); the
// table scan reads it.
#pragma once
#include <cstdint>

// A key part that a correlated subquery's scan takes from the outer row: the scan copies
// correlation column `column` (counted from 1, of the enclosing subquery step) into every
// key value at byte `at`, in the indexed column's stored form (`type` 1 numeric as 8
// bytes, 2 character at `length` bytes), each time it is opened for a new outer row.
struct lookup_part {
  int32_t at;
  int32_t length;
  int32_t type;
  int32_t column;
};

struct point_lookup {
  char* values;  // `count` distinct key values of `length` bytes each
  int32_t count;
  int32_t length;
  // A range of keys, or a leading part of the key, read in one positioning (count 1):
  // the low key is `values`, the high key `high`, both over the leading parts the key
  // vector gives a length; the relations are those of the keyed positioning ('E' both,
  // or 'G' / 'N' low and 'L' / 'N' high). 0: one positioning per value.
  int32_t low_relation;
  int32_t high_relation;
  char* high;
  // Key parts taken from the outer row (none for a lookup by constants alone).
  int32_t correlated_count;
  const lookup_part* correlated;
};
