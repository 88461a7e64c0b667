// Column list of a set operation.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void sqlrsop(SQLGCB*, sql_node*) {}
