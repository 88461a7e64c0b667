// The merge join: the installer of JOIN and OTRJ steps planned as sort-merge joins.
#pragma once

struct sql_node;

void sqxjm(sql_node* node);
