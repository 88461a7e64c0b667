// VALUES lists of an INSERT whose rows hold nothing but literals.
#pragma once

struct SQLGCB;

// Marks the current INSERT's VALUES list when every value of every row is a literal
// (or an empty slot), so that the tree walks of the later passes step over its rows.
// With `type_values` (resolution, before its walks) the literals of a marked list are
// typed here as resolution types the literals it walks.
void mark_literal_rows(SQLGCB* gcb, bool type_values);
