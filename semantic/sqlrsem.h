// Semantic normalisation of a statement tree, run before any name is looked up.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

int32_t sqlrsem(SQLGCB* gcb, sql_node* root);
