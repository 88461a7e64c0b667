// CREATE [UNIQUE] INDEX and DROP INDEX.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// 0 when the index was made, else -1 (the reasons are reported).
int32_t cr_index(SQLGCB* gcb, sql_node* node, int32_t kind);
// Each named index of the DIND's table; failures set status bits.
void dr_index(SQLGCB* gcb, sql_node* dind);
