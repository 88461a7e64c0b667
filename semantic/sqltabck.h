// Checks on an opened table: exclusive control, a unique index over given key columns,
// and the table's index list.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct ds_ref;

int32_t sqlexcl(SQLGCB* gcb, ds_ref* table);
int32_t sqlfuk(sql_node* key_list, ds_ref* table);
void sqlsdsk(ds_ref* table);
