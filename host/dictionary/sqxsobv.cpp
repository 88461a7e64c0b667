// The table list and the column list of the dictionary tables (`sqxsobt`, `sqxsobv`).
// A column shared by several tables appears once, with one mask bit per table.
#include <cstring>

#include "host/dictionary/dictionary.h"
#include "host/kernel/kernel.h"

namespace qen::host::dict {
namespace {

using ::qen::dict::column_entry;
using ::qen::dict::table_entry;

// Holds the fixed description of the dictionary tables and answers questions about names,
// membership and record layout from it. Every column carries a mask with one bit per table, table
// 1 being bit value 1 and table 4 bit value 8, and in_table is the test the other lookups build
// on. Column counts, offsets and record lengths are all computed from the same list, so adding,
// moving or resizing an entry changes the layout of each table that has it.
constexpr uint32_t bit(int32_t table) { return 1u << (table - 1); }
constexpr uint32_t kAll = bit(kTables) | bit(kColumns) | bit(kIndexes) | bit(kTableConstraints) |
                          bit(kMembers) | bit(kViews);

// Fills two fields of an entry at once, the name and its length without the closing zero: "NAME"
// gives 4. It works on string literals only, since sizeof of a pointer would give the pointer's
// size.
#define QEN_NAME(s) s, static_cast<int32_t>(sizeof(s) - 1)

// Order within a table is the order of this list; the word is the entry's number from 1.
const column_entry kColumnList[] = {
    {QEN_NAME("LIBNAME"), 8, 1, 1, kAll},
    {QEN_NAME("MEMNAME"), 32, 2, 2, kAll},
    {QEN_NAME("MEMTYPE"), 8, 3, 3, bit(kTables) | bit(kColumns) | bit(kMembers) | bit(kViews)},
    {QEN_NAME("ENGINE"), 8, 4, 18, bit(kMembers) | bit(kViews)},
    {QEN_NAME("NAME"), 32, 5, 4, bit(kColumns) | bit(kIndexes)},
    {QEN_NAME("TYPE"), 4, 6, 5, bit(kColumns)},
    {QEN_NAME("LENGTH"), -8, 7, 6, bit(kColumns)},
    {QEN_NAME("NPOS"), -8, 8, 7, bit(kColumns)},
    {QEN_NAME("VARNUM"), -8, 9, 8, bit(kColumns)},
    {QEN_NAME("LABEL"), 256, 10, 9, bit(kColumns)},
    {QEN_NAME("FORMAT"), 49, 11, 10, bit(kColumns)},
    {QEN_NAME("INFORMAT"), 49, 12, 11, bit(kColumns)},
    {QEN_NAME("IDXUSAGE"), 9, 13, 12, bit(kColumns) | bit(kIndexes)},
    {QEN_NAME("NOTNULL"), 3, 14, 0, bit(kColumns)},
    {QEN_NAME("INDXNAME"), 32, 15, 13, bit(kIndexes)},
    {QEN_NAME("INDXPOS"), -8, 16, 0, bit(kIndexes)},
    {QEN_NAME("NOMISS"), 3, 17, 0, bit(kIndexes)},
    {QEN_NAME("UNIQUE"), 3, 18, 0, bit(kIndexes)},
    {QEN_NAME("MEMLABEL"), 256, 19, 17, bit(kTables)},
    {QEN_NAME("CRDATE"), -8, 20, 15, bit(kTables)},
    {QEN_NAME("MODATE"), -8, 21, 16, bit(kTables)},
    {QEN_NAME("NOBS"), -8, 22, 14, bit(kTables)},
    {QEN_NAME("OBSLEN"), -8, 23, 0, bit(kTables)},
    {QEN_NAME("NVAR"), -8, 24, 19, bit(kTables)},
    {QEN_NAME("NUM_INDEXES"), -8, 25, 0, bit(kTables)},
    {QEN_NAME("SORTED"), 3, 26, 0, bit(kTables)},
    {QEN_NAME("CONSTRAINT_NAME"), 32, 27, 26, bit(kTableConstraints)},
    {QEN_NAME("CONSTRAINT_TYPE"), 11, 28, 27, bit(kTableConstraints)},
    {QEN_NAME("COLUMNS"), 256, 29, 0, bit(kTableConstraints)},
    {QEN_NAME("REF_LIBNAME"), 8, 30, 0, bit(kTableConstraints)},
    {QEN_NAME("REF_MEMNAME"), 32, 31, 0, bit(kTableConstraints)},
    {QEN_NAME("DELETE_RULE"), 11, 32, 0, bit(kTableConstraints)},
    {QEN_NAME("UPDATE_RULE"), 11, 33, 0, bit(kTableConstraints)},
    {nullptr, 0, 0, 0, 0, 0},
};

// The end entry is not counted, which leaves 33 columns.
constexpr int32_t kColumnCount = static_cast<int32_t>(sizeof kColumnList / sizeof kColumnList[0]) - 1;

// Counts the columns whose mask has the table's bit. MEMBERS gets 4: LIBNAME, MEMNAME, MEMTYPE and
// ENGINE.
constexpr int32_t columns_of(int32_t table) {
  int32_t n = 0;
  for (int32_t i = 0; i < kColumnCount; ++i)
    if (kColumnList[i].mask & bit(table)) ++n;
  return n;
}

// The order must follow the table numbers of dictionary.h, because entry `table - 1` is taken as
// the description of `table`.
const table_entry kTableList[::qen::dict::kTables] = {
    {QEN_NAME("TABLES"), columns_of(kTables)},
    {QEN_NAME("COLUMNS"), columns_of(kColumns)},
    {QEN_NAME("INDEXES"), columns_of(kIndexes)},
    {QEN_NAME("TABLE_CONSTRAINTS"), columns_of(kTableConstraints)},
    {QEN_NAME("MEMBERS"), columns_of(kMembers)},
    {QEN_NAME("VIEWS"), columns_of(kViews)},
};

#undef QEN_NAME

// Compares a list name with a caller's name. Only `b` is folded to upper case, so names in the
// lists must be written in upper case to be found.
bool same_name(const char* a, int32_t length, std::string_view b) {
  while (!b.empty() && (b.back() == ' ' || b.back() == '\0')) b.remove_suffix(1);
  // Tested after the trimming, and it also keeps the loop below within both texts.
  if (static_cast<size_t>(length) != b.size()) return false;
  for (int32_t i = 0; i < length; ++i) {
    char x = a[i], y = b[static_cast<size_t>(i)];
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

const table_entry* host_sqxsobt() { return kTableList; }
const column_entry* host_sqxsobv() { return kColumnList; }

registrar r([] {
  QEN_PROVIDE(sqxsobt, &host_sqxsobt);
  QEN_PROVIDE(sqxsobv, &host_sqxsobv);
});

}  // namespace

const table_entry* table_list() { return kTableList; }
const column_entry* column_list() { return kColumnList; }
int32_t column_count() { return kColumnCount; }

// The result is the position plus one, which matches the table numbers and leaves 0 free for "not
// found".
int32_t find_table(std::string_view name) {
  for (int32_t i = 0; i < ::qen::dict::kTables; ++i)
    if (kTableList[i].name_length > 0 && same_name(kTableList[i].name, kTableList[i].name_length, name))
      return i + 1;
  return 0;
}

// The ranges are tested first because bit() needs a table number from 1 and the list is indexed by
// `column`. The end entry counts as outside.
bool in_table(int32_t table, int32_t column) {
  return table >= 1 && table <= ::qen::dict::kTables && column >= 0 && column < kColumnCount &&
         (kColumnList[column].mask & bit(table)) != 0;
}

// The index returned is a position in the whole list, not within the table; cells, column_offset
// and put_cell use the same numbering.
int32_t find_column(int32_t table, std::string_view name) {
  for (int32_t i = 0; i < kColumnCount; ++i)
    if (in_table(table, i) && same_name(kColumnList[i].name, kColumnList[i].name_length, name)) return i;
  return -1;
}

// Adds up the widths of the table's columns that come before this one, a number taking 8 bytes.
// For ENGINE in MEMBERS that is 8 + 32 + 8 = 48. A column of another table gives -1.
int32_t column_offset(int32_t table, int32_t column) {
  int32_t offset = 0;
  for (int32_t i = 0; i < column; ++i)
    if (in_table(table, i)) offset += kColumnList[i].length < 0 ? 8 : kColumnList[i].length;
  return in_table(table, column) ? offset : -1;
}

// The sum of the same widths as in column_offset, over the whole table: 8 + 32 + 8 + 8 = 56 for
// MEMBERS. The two must treat widths alike or the last column would run past the image.
int32_t record_length(int32_t table) {
  int32_t length = 0;
  for (int32_t i = 0; i < kColumnCount; ++i)
    if (in_table(table, i)) length += kColumnList[i].length < 0 ? 8 : kColumnList[i].length;
  return length;
}

}  // namespace qen::host::dict
