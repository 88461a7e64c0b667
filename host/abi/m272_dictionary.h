// Module 272, the dictionary tables: the list of the tables, their column list, and the
// installer of the operator that reads them (SOB steps). The planner numbers a dictionary
// table by its position in the table list, from 1; a column belongs to table n when bit
// n-1 of its mask is set.
#pragma once
#include <cstdint>

#include "host/abi/binding.h"

struct sql_node;

namespace qen::dict {

inline constexpr int32_t kTables = 30;     // entries of the table list; unused ones are empty

// Table list entry (16 bytes): name, name length (0: unused entry), column count.
struct table_entry {
  const char* name;
  int32_t name_length;
  int32_t columns;
};
static_assert(sizeof(table_entry) == 16);

// Column list entry: name, name length, length (negative: numeric, 8 bytes), the entry's
// number from 1, the key of its description in catalog 453 (0: none), the table mask.
// The list ends at an entry whose mask is 0.
struct column_entry {
  const char* name;
  int32_t name_length;
  int32_t length;
  int32_t word;
  int32_t text;
  uint32_t mask;
};

}  // namespace qen::dict

// Slot 2 is fixed (the driver's installer table calls it there); 3 and 4 are ours.
#define QEN_M272_SERVICES(X)                                                                     \
  X(272, 2, void, sqxsob, (sql_node * node), (node))                                            \
  X(272, 3, const ::qen::dict::table_entry*, sqxsobt, (), ())                                    \
  X(272, 4, const ::qen::dict::column_entry*, sqxsobv, (), ())

QEN_DECLARE_STUBS(QEN_M272_SERVICES)
