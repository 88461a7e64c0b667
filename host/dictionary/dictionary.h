// The dictionary tables as the host builds them: the table and column lists behind
// `sqxsobt` and `sqxsobv`, and the rows of one table read from every assigned library
// at the moment it is asked for. The tables are read-only: nothing here writes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/abi/m272_dictionary.h"

namespace qen::host::dict {

// Table numbers (positions in the table list, from 1).
enum : int32_t { kTables = 1, kColumns = 2, kIndexes = 3, kTableConstraints = 4, kMembers = 5, kViews = 6 };

const ::qen::dict::table_entry* table_list();
const ::qen::dict::column_entry* column_list();
// Number of entries of the column list before its end entry.
int32_t column_count();

// Table number of a name (any case, trailing blanks ignored); 0 when there is none.
int32_t find_table(std::string_view name);
// Column-list index of a column of table `table` by name (any case); -1 when absent.
int32_t find_column(int32_t table, std::string_view name);
bool in_table(int32_t table, int32_t column);

// One cell: numbers are doubles (the standard missing value when unset), texts blank
// padded to the column length when laid into a record.
struct cell {
  bool set = false;
  double number = 0;
  std::string text;
};

// The rows of a table; each row holds one cell per column-list entry (those of other
// tables stay unset).
struct table_rows {
  int32_t table = 0;
  std::vector<std::vector<cell>> rows;
};

// Reads the table's rows from every assigned library, ordered by library and member.
// 0, or the host code of the store that failed.
int32_t read_rows(int32_t table, table_rows* out);

// The record image of a row: the table's columns in list order, numbers as 8-byte
// doubles, texts blank padded to their length.
int32_t record_length(int32_t table);
int32_t column_offset(int32_t table, int32_t column);
void record_image(const table_rows& t, size_t row, uint8_t* out);
// Writes one cell into `out` with `length` bytes (numbers: 8).
void put_cell(const table_rows& t, size_t row, int32_t column, uint8_t* out, int32_t length);

}  // namespace qen::host::dict
