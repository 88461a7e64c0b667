// The index join: the installer of JOIN and OTRJ steps planned with keyed access to one
// input through an index of its table.
#pragma once

struct sql_node;

void sqxjndx(sql_node* node);
