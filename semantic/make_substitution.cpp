// Naming a view in a message substitution.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void make_substitution(SQLGCB*, ds_ref*) {}
