// Borrowed evaluation lists of a temporary query node (sqlmeo.cpp).
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// Appends the entries of `from`'s list n to `to`'s list n, making that list (of the same
// kind) when `to` has none.
void sqlmeo(SQLGCB* gcb, sql_node* from, sql_node* to, int32_t n);
// Takes back a list sqlmeo built on `node`: the list node goes, its entries stay with the
// steps they belong to.
void sqlmeo_free(SQLGCB* gcb, sql_node* node, int32_t n);
