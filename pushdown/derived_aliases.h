// Derived-table aliases of implicit pass-through: the view associations that let the SQL
// text qualify the columns of a step written as a nested query.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// The next alias "TXT_n" after `*counter` (a negative counter counts as 0) that no view
// association of the statement uses: written blank padded into the 32 bytes of `text`,
// its length in `*length`, its number back into `*counter`. Returns 0.
int32_t sqlga(SQLGCB* gcb, int32_t* counter, char* text, int32_t* length);

// Gives a view association to every step below `root` that may be written as a derived
// table (table scans, DISTINCT, summaries, set operations), then gives every association
// its step. Under UPDATE, DELETE and INSERT (`changes_rows`) a table without an alias
// gets none. 0, or 0x80000803 when memory is short.
int32_t associate_derived_tables(SQLGCB* gcb, sql_node* root, bool changes_rows);
