// A column reference turned into a NAME leaf, the form a condition handed to the table
// services names its columns in.
#include <cstring>

#include "semantic/sqlrewr.h"

void sqws2w(SQLGCB*, sql_node* node) {
  if (node == nullptr || node->kind != NK_SYM) return;
  const sql_symbol* s = as_sym(node)->symbol;
  // An M symbol stands for the column under the SYM node it keeps.
  if (s != nullptr && s->kind == SYMK_M) s = stood_for(s);
  const int16_t type = node->type;
  std::memset(node, 0, sizeof *node);
  if (s == nullptr || s->kind != SYMK_V) return;
  node->kind = NK_NAME;
  node->type = type;
  node->tags = s->tags;
  leaf_set_name(node, s->name, s->name_length);
  leaf_name* n = as_name(node);
  n->number = s->number;
  n->word1 = reinterpret_cast<void*>(static_cast<intptr_t>(s->length));
  n->word2 = s->word1;  // the column's description record
}
