// Flattening of nested inner joins.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void flatten_inner_joins(SQLGCB*, sql_node*) {}
