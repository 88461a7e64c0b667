// The step-loop join: the installer of JOIN and OTRJ steps planned as nested loops.
#pragma once

struct sql_node;

void sqxjsl(sql_node* node);
