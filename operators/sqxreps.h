// The repeat step: the installer of REPS steps.
#pragma once

struct sql_node;

void sqxreps(sql_node* node);
