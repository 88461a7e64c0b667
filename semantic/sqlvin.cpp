// Expansion of a stored view in place; until built, no view is expanded.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

int32_t sqlvin(SQLGCB*, sql_node*, ds_ref*, qen::host_pool*, view_tree**, int32_t) { return -1; }
