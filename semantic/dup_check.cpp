// Duplicate column names on either side of a NATURAL join.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

int32_t dup_check(SQLGCB*, sql_node*) { return 0; }
