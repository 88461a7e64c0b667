// Code generation.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

int32_t sqlcg(SQLGCB*) { return 0; }
