// Node storage of module 37 as the host's own code calls it (the modules use the
// module 37 slots of host/abi/m037_nodes.h, which lead here).
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

namespace qen::host::nodes {

sql_node* alloc(SQLGCB* gcb, int32_t kind);
sql_node* get(const sql_node* n, int32_t i);  // child i, null at or past the count
void set(SQLGCB* gcb, sql_node* parent, int32_t index, sql_node* child);
// Appends a child and returns the parent's last block afterwards. `last` is what the
// previous append to this parent returned (or null: the chain is walked), so a list
// grown one child at a time costs its length, not its length squared.
sql_node* append(SQLGCB* gcb, sql_node* parent, sql_node* last, sql_node* child);
void free_node(SQLGCB* gcb, sql_node** node);
void free_tree(SQLGCB* gcb, sql_node** tree);
sql_node* copy_tree(SQLGCB* gcb, const sql_node* node);
void compact(SQLGCB* gcb, sql_node* node);
int32_t set_text(SQLGCB* gcb, sql_node* leaf, const char* text, int32_t length);

}  // namespace qen::host::nodes
