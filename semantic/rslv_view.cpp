// Columns of a view or inline view.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void rslv_view(rslv_scope*, sql_node*) {}
