// Fix-up of inline views.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void correct_ilvw(SQLGCB*, sql_node*) {}
