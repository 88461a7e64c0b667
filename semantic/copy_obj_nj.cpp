// Star expansion over a NATURAL join: common columns first.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void copy_obj_nj(SQLGCB*, sql_node*, sql_node*) {}
