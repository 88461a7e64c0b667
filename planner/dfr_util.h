// Small tree helpers shared by the data-flow pass's files.
#pragma once
#include <cstdint>

#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"

struct SQLGCB;

namespace dfr {

inline sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i >= 0 && i < n->count ? sqwget(n, i) : nullptr; }
inline bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }
inline bool is_setop(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_SETL, NK_SETH); }

// Empties every child slot (so no stale pointer survives in a slot that is reused).
void clear_children(SQLGCB* gcb, sql_node* n);
// `to` takes kind, type, flags, tags, extra and children of `from`; `from` is left empty.
void move_contents(SQLGCB* gcb, sql_node* to, sql_node* from);
// A new SYM leaf of the symbol, typed and tagged as a select-list item.
sql_node* new_sym(SQLGCB* gcb, sql_symbol* s);
// Appends an item to a select list: tags united, entered in the list's array.
void append_item(SQLGCB* gcb, sql_node* list, sql_node* item);
// The SYM a select item stands for (an ASGN through its target), or null.
sql_node* item_sym(sql_node* item);

}  // namespace dfr
