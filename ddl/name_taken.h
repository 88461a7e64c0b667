// A table and a view of one name in one library: a definition that would make the second
// one of them is refused, since the view would be read in the table's place.
#pragma once
#include <cstdint>

#include "records/sql_node.h"

struct SQLGCB;

// True (the message printed, the statement marked failed) when the library of the TABL
// already holds a member of `other_type` ("VIEW    " or "DATA    ") of its name.
bool name_taken(SQLGCB* gcb, const sql_node* tabl, const char* other_type);
