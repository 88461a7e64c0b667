// The leaf payloads the driver reads: names of name-bearing leaves and the member name of
// a table-name leaf.
#include "driver/sqxnode.h"

#include "driver/sqxdrv.h"

// Both readers return the stored name without copying it, with a length of at most 32, so the text
// lives only as long as its node or symbol.
void node_name_text(const sql_node* node, const char** text, int32_t* length) {
  *text = nullptr;
  *length = 0;
  if (node == nullptr || !is_leaf(node)) return;
  switch (node->kind) {
    case K_SYM: {
      const sql_symbol* s = node_symbol(node);
      if (s == nullptr || s->kind != SYMK_F) return;
      *text = s->name;
      *length = s->name_length > 32 ? 32 : s->name_length;
      return;
    }
    case K_LITN:
    case K_LITC:
    case K_LABL:
    case K_STAR:
      return;
    // Any leaf kind not listed above is read as a leaf_name, so one with another payload needs its
    // own case; length 40 gives 32, -1 gives 0.
    default: {
      const leaf_name* n = as_name(node);
      *text = n->name;
      *length = n->length < 0 ? 0 : n->length > 32 ? 32 : n->length;
      return;
    }
  }
}

void table_member_name(const sql_node* node, const char** name, int32_t* length) {
  // Unlike node_name_text, a miss gives an empty string, not null.
  if (node == nullptr || node->kind != NK_TABL) {
    *name = "";
    *length = 0;
    return;
  }
  const leaf_tabl* t = as_tabl(node);
  *name = t->member;
  *length = t->member_length < 0 ? 0 : t->member_length > 32 ? 32 : t->member_length;
}
