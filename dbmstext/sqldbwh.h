// DBKEY key lists: the distinct keys of one table handed as an IN condition to the engine
// of the other, before a join on that key runs.
#pragma once
#include <cstdint>

#include "host/abi/m203_dataset.h"

struct SQLGCB;
struct sql_node;

// 0 when nothing was done or the key list was handed over and accepted; otherwise the
// host's or the receiving engine's code.
int32_t sqldbwh(SQLGCB* gcb, qen::ds::handle* table1, qen::ds::handle* table2, const int32_t* keys1,
                const int32_t* keys2, int32_t key_count, int32_t swap_allowed);

// The IN node listing the distinct values of column `read_var` of `read_table` in key
// order, on the receiving column; null (and 0) when there are too many to list.
int32_t dbkey_read_keys(SQLGCB* gcb, qen::ds::handle* read_table, int32_t read_var,
                        const qen::ds::var_desc& receiving, sql_node** in_node);

// The one way a question reaches the receiving table's engine. A kind-0 node is the probe
// (flags 0x60000, with 0x200000 for the second question): 0 when the table takes key
// lists (capability byte 4 bit 0x01 of its handle), 0x1F805 when it does not. An IN node
// is the key list: it becomes the table's installed WHERE (a copy; sqwnew), which the
// table's engine applies to its rows.
int32_t dbkey_ask_engine(SQLGCB* gcb, qen::ds::handle* table, sql_node* question);
