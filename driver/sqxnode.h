// The tree node as the driver's tree services see it, and the few leaf payloads they read.
#pragma once
#include <cstdint>

#include "records/sql_node.h"

// Text of a name-bearing leaf: a name leaf's name, a FUNC leaf's name, or the symbol name
// of a SYM leaf whose symbol is a function result; null when the node carries none.
void node_name_text(const sql_node* node, const char** text, int32_t* length);
// The text of a LITC or LABL leaf.
inline const char* node_text_pointer(const sql_node* node) { return as_text(node)->text; }
inline void set_node_text_pointer(sql_node* node, char* text) { as_text(node)->text = text; }
inline int32_t node_text_length(const sql_node* node) { return as_text(node)->length; }
// The value of a LITN leaf, and the symbol of a SYM leaf.
inline double node_number(const sql_node* node) { return as_litn(node)->value; }
inline sql_symbol* node_symbol(const sql_node* node) { return as_sym(node)->symbol; }
// The member name of a table-name leaf.
void table_member_name(const sql_node* node, const char** name, int32_t* length);
