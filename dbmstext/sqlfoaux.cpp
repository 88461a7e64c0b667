// `sqlfoaux` (export slot 13): finds a SYM node among the entries of one of a node's
// lists. The early-evaluation and object-evaluation lists (children 5 and 6) hold
// assignments, matched through their targets and only for select items; any other list
// is matched entry by entry. The planner uses it for its alias and ORDER BY matching.
#include <cstring>

#include "dbmstext/sqlpbu.h"
#include "dbmstext/txt2.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

// Names compared as blank-padded texts.
bool same_name(const sql_symbol* a, const sql_symbol* b) {
  const int32_t n = a->name_length > b->name_length ? a->name_length : b->name_length;
  for (int32_t i = 0; i < n; ++i) {
    const char x = i < a->name_length ? a->name[i] : ' ';
    const char y = i < b->name_length ? b->name[i] : ' ';
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool same_syms(const sql_node* a, const sql_node* b) {
  if (a == nullptr || b == nullptr || a->kind != NK_SYM || b->kind != NK_SYM) return false;
  const sql_symbol* x = as_sym(a)->symbol;
  const sql_symbol* y = as_sym(b)->symbol;
  if (x == nullptr || y == nullptr) return false;
  return std::memcmp(&x->tags, &y->tags, sizeof x->tags) == 0 && x->number == y->number && x->kind == y->kind &&
         same_name(x, y);
}

sql_node* sqlfoaux(sql_node* node, int32_t list, sql_node* sym) {
  if (node == nullptr || sym == nullptr || sym->kind != NK_SYM) return nullptr;
  sql_node* entries = dbtext::kid(node, list);
  if (entries == nullptr) return nullptr;
  const bool assignments = list == 5 || list == 6;
  if (assignments && (as_sym(sym)->symbol == nullptr || as_sym(sym)->symbol->kind != SYMK_A)) return nullptr;
  const int32_t n = dbtext::kid_count(entries);
  for (int32_t i = 0; i < n; ++i) {
    sql_node* e = dbtext::kid(entries, i);
    if (assignments) e = dbtext::kid(e, 0);
    if (same_syms(e, sym)) return e;
  }
  return nullptr;
}
