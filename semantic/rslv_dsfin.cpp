// Final table statistics of the table references.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

void rslv_dsfin(SQLGCB*) {}
