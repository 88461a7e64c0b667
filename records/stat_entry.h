// One row of the summary-statistics table: the statistic's name and its code. The driver
// module owns the table and answers `sqlstnm`; the planner and the SQL-text printer read
// the rows it hands out.
#pragma once
#include <cstdint>

struct stat_entry {
  char name[8];
  int16_t code;
};
