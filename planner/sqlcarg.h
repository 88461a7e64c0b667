// Trimming a node's trailing empty children.
#pragma once
#include <cstdint>

struct sql_node;

// Lowers the node's count past trailing null or NULL-kind children; child 0 stays.
void sqlcarg(sql_node* node);
