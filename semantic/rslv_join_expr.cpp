// Join equalities of NATURAL joins, USING lists and inline views.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void rslv_join_expr(SQLGCB*) {}
