// Pass-through source checks; no pass-through module is loaded yet, so every check passes.
// Not built yet: its owner replaces this body.
#include "semantic/rslv_later.h"

int32_t sqprsem(SQLGCB*, sql_node*) { return 1; }
int32_t sqprslv(SQLGCB*, sql_node*) { return 1; }
