// The CREATE TABLE AS operator, root of a query that writes its rows into a new table.
// Its target description and order keys, which planning hangs on the statement step,
// are records/create_as.h.
#pragma once
#include "records/create_as.h"

struct sql_node;

// Installer: fills init, open, get_next, close and term.
void sqxcrta(sql_node* node);
