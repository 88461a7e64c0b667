// Union joins.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void rslv_union_join(rslv_scope*) {}
