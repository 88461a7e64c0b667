// The sort (SORT steps) and distinct (UNIQ steps) operators, and what the two share:
// the input buffer their rows are gathered in before the sort driver orders them.
#pragma once
#include <cstdint>

#include "driver/sqxzsrt.h"

struct sql_node;

// Starts the control's input buffer: one frame, entries of the record length (rounded
// up to 4 when `round`, the difference becoming the control's extra length). 0, or -4
// without memory, -3 when an entry does not fit a page, -1 when a page holds none.
int32_t setup_inbuf(QxSt* step, sqxzsrt* control, bool round);
// Frees the control's input buffer, if any.
void sqxsort_free_inbuf(sqxzsrt* control);
// Makes room for the next entry of the input buffer: the current page, or the next one
// when it is full. The entry's address, or null when no page can be had.
char* sqxsort_next_entry(sqxzsrt* control);
// The entry just filled counts.
void sqxsort_count_entry(sqxzsrt* control);

// After a SORT step's first row: its next sorted row that passes its WHERE, built into
// its produced row, without the per-call check of a standard child call (the merge join
// reads its sorted inputs this way). 0, 1 at the end, or a result that passes up.
int32_t get_a_sorted_rec(sql_node* node);

void sqxsort(sql_node* node);
void sqxuniq(sql_node* node);
