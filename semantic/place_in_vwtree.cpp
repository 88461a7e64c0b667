// The view-name tree of one table pass (recursion detection).
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

int32_t place_in_vwtree(SQLGCB*, qen::host_pool*, view_tree**, const char*, const char*, int32_t) { return 0; }
