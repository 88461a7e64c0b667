// Small helpers shared by the column-demand files of the data-flow pass (dfr_assoc.cpp,
// dfr_demand.cpp, dfr_push.cpp, dfr_asym.cpp, dfr_temp.cpp): reading select lists and
// appending the columns that a step demands of its input.
#pragma once
#include <cstdint>

#include "planner/dfr.h"
#include "records/sql_node.h"
#include "semantic/sqltype.h"

namespace dfr_lists {

inline constexpr uint32_t kIntermediateSlct = 0x10000000;  // intermediate SLCT of the summary pass

inline bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }
inline bool is_setop(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_SETL, NK_SETH); }
inline bool is_kind(const sql_node* n, uint16_t kind) { return n != nullptr && n->kind == kind; }

inline sql_symbol* sym_of(const sql_node* n) {
  return n != nullptr && n->kind == NK_SYM ? as_sym(n)->symbol : nullptr;
}
// A select item stands for its SYM; an ASGN for its target.
inline sql_node* item_sym(sql_node* item) {
  if (item != nullptr && item->kind == NK_ASGN) item = type_child(item, 0);
  return item != nullptr && item->kind == NK_SYM ? item : nullptr;
}
inline sql_node* definition(const sql_symbol* s) {
  return s != nullptr && (s->kind == SYMK_A || s->kind == SYMK_U) ? static_cast<sql_node*>(s->owner) : nullptr;
}
inline void demand(sql_node* sym) {
  if (sym != nullptr && sym->kind == NK_SYM) as_sym(sym)->flags |= kSymDemanded;
}
inline bool demanded(const sql_node* sym) {
  return sym != nullptr && sym->kind == NK_SYM && (as_sym(sym)->flags & kSymDemanded) != 0;
}

// The step's select list, made (an empty OBJ in slot 0) when it has none; null for a
// node that is not a step.
sql_node* select_list(SQLGCB* gcb, sql_node* step);
// A new SYM leaf of the symbol: numeric types negative, tag set of the symbol.
sql_node* new_sym_leaf(SQLGCB* gcb, const sql_symbol* symbol);
// Appends `item` (a SYM, or an ASGN) to the list, unites its tag set into the list's and
// enters it in the list's associative array.
void append_item(SQLGCB* gcb, sql_node* list, sql_node* item);
// A name beginning with "#TEM" ignoring case (the temporary items).
bool temporary_name(const sql_symbol* s);

}  // namespace dfr_lists
