// Binding of a dictionary table.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void rslv_sob(SQLGCB*, sql_node*, const char*, int32_t) {}
