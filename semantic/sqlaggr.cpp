// Summary-function pass.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void sqlaggr(SQLGCB*) {}
