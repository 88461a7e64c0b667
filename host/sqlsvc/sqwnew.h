// WHERE installation on an open table, and the test of a condition against a record.
// `sqwnew` checks every column of the condition against the table and leaves a private
// copy of the tree in the handle's installed-WHERE field; the table's read path tests
// each record with `sqweval` (tree, handle) or `sqwcond` (tree, 0, handle, record), and
// frees the copy with `sqwfree`. `sqwcond` also takes a CHECK condition in its stored
// form (bytes, length). A `where_program` binds the columns once, for repeated tests.
#pragma once
#include <cstdint>

#include "host/abi/m203_dataset.h"
#include "host/sqlsvc/sqweval.h"

namespace qen::host::sqlsvc {

struct where_program;

// The record place of a column leaf of a table: 0 and the column, else negative.
using column_resolver = int32_t (*)(void* table, const node* leaf, where_column* out);

// The resolver for an open table handle: a NAME by its name, a SYM by its symbol's
// variable number, through the table's variable services.
int32_t table_column(void* table, const node* leaf, where_column* out);

// Builds the program for `condition`; null and a negative code in *rc when a column is
// unknown or memory runs out.
where_program* where_build(const node* condition, void* table, column_resolver resolve,
                           int32_t* rc);
// 1 when the condition holds for the record, 0 when not, negative on an evaluation error.
int32_t where_test(const where_program* where, const uint8_t* record);
void where_free(where_program* where);
// Whether the program tests records through the condition's flat form (sqwflat.h).
bool where_is_flat(const where_program* where);

// The program `sqwnew` installed with `tree` (a handle's installed-WHERE field) for the
// table `h`, or null: an installed WHERE is tested through it, its columns bound once.
const where_program* installed_where(const void* tree, const ds::handle* h);

// `sqwcond` (condition, length, handle, record): length 0: `condition` is an installed
// WHERE tree; length > 0: the bytes of a CHECK condition as `xowrcpyt` made them.
int32_t condition_test(const void* condition, int32_t length, ds::handle* h,
                       const uint8_t* record);

inline constexpr int32_t kWhereNoTable = static_cast<int32_t>(0x8001D048u);
inline constexpr int32_t kWhereNoColumn = static_cast<int32_t>(0x8001D049u);
inline constexpr int32_t kWhereNoMemory = static_cast<int32_t>(0x80000803u);

}  // namespace qen::host::sqlsvc
