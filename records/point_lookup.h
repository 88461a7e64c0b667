// The point lookup of a table scan: planning found, in the scan's WHERE, an equality
// (or an IN list) between an indexed column and constants, and the scan reads only the
// records with those key values through the index, one value after another, still testing
// its WHERE on every record it reads. The planner writes it (hung as the scan step's
// method parameters, with its keyed-access descriptor as the step's keyed access); the
// table scan reads it.
#pragma once
#include <cstdint>

struct point_lookup {
  const char* values;  // `count` distinct key values of `length` bytes each
  int32_t count;
  int32_t length;
};
