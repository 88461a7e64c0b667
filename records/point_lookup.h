// The point lookup of a table scan: planning found, in the scan's WHERE, an equality
// (or an IN list) between an indexed column and constants, or a range of an indexed
// column, and the scan reads only the records with those key values (or in that range)
// through the index, one value after another, still testing its WHERE on every record
// it reads. The planner writes it (hung as the scan step's
// method parameters, with its keyed-access descriptor as the step's keyed access); the
// table scan reads it.
#pragma once
#include <cstdint>

struct point_lookup {
  const char* values;  // `count` distinct key values of `length` bytes each
  int32_t count;
  int32_t length;
  // A range of keys, or a leading part of the key, read in one positioning (count 1):
  // the low key is `values`, the high key `high`, both over the leading parts the key
  // vector gives a length; the relations are those of the keyed positioning ('E' both,
  // or 'G' / 'N' low and 'L' / 'N' high). 0: one positioning per value.
  int32_t low_relation;
  int32_t high_relation;
  const char* high;
};
