// Column list of a set operation: resolution hands each set-operation step to the
// set-operator column lists.
#include "semantic/rslv_later.h"
#include "semantic/sqlsetc.h"

void sqlrsop(SQLGCB* gcb, sql_node* step) { sqlsetc(gcb, step); }
