// SET items of an UPDATE.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void rslv_update(SQLGCB*) {}
