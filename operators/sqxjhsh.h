// The hash join: the installer of JOIN steps planned as hash joins.
#pragma once

struct sql_node;

void sqxjhsh(sql_node* node);
