// Order information routines: the only way a step's order information (what its rows
// are sorted and unique by) changes.
#pragma once
#include <cstdint>

struct SQLGCB;
struct QxSt;
struct sql_node;
struct sql_symbol;
struct list_ops;

// A key of the order: the column, 1 ascending, 2 descending or -1 unordered (for
// uniqueness only), and its ordinal (the two sides of a join key share one).
struct order_key {
  sql_symbol* symbol;
  int32_t direction;
  int32_t position;
};

void sqooipr(SQLGCB* gcb, list_ops* ops, QxSt* step, int32_t count, uint32_t flags);
void sqooiin(SQLGCB* gcb, list_ops* ops, QxSt* step, sql_symbol* symbol, int32_t direction, int32_t position);
void sqooian(QxSt* step, int32_t count);
void sqooiaf(QxSt* step, uint32_t bits, int32_t on);
void sqooipo(SQLGCB* gcb, sql_node* node, list_ops* ops);
// Whether the node's select list produces the column (itself, or an M symbol standing
// for it).
bool sqooi_produces(sql_node* node, const sql_symbol* column);
