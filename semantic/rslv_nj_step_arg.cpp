// The NATURAL-join name rule for select items.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void rslv_nj_step_arg(SQLGCB*, const char*, int32_t, sql_node*, int32_t, sql_node*) {}
