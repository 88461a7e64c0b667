// The column-match tests of the data-flow pass: is a column (or the alias that stands
// for it) on a select list, and which items modify or share a column's name.
#include <cstring>

#include "host/abi/m037_services.h"
#include "planner/dfl_tests.h"
#include "runtime/wzstcmp.h"
#include "records/sql_node.h"
#include "semantic/sqltype.h"

namespace {

const sql_symbol* sym_of(const sql_node* n) {
  return n != nullptr && n->kind == NK_SYM ? as_sym(n)->symbol : nullptr;
}

sql_node* item_sym(sql_node* item) {
  if (item != nullptr && item->kind == NK_ASGN) item = type_child(item, 0);
  return item != nullptr && item->kind == NK_SYM ? item : nullptr;
}

}  // namespace

// Returns the item's SYM leaf. Besides the same symbol, an alias matches a column when it is
// defined as just that column and has the same name: alias x defined as column x matches the item
// x, but alias y defined as x does not. The rule works one way, with the alias as `symbol`.
sql_node* match_sym(const sql_symbol* symbol, sql_node* item) {
  sql_node* sym = item_sym(item);
  const sql_symbol* s = sym_of(sym);
  if (s == nullptr || symbol == nullptr) return nullptr;
  if (s == symbol) return sym;
  if (symbol->kind == SYMK_A) {
    const auto* def = static_cast<const sql_node*>(symbol->owner);
    if (sym_of(def) == s && wzsteqn(symbol->name, symbol->name_length, s->name, s->name_length))
      return sym;
  }
  return nullptr;
}

// Compares tags, number and kind rather than addresses, so two symbol records that describe one
// column are equal. Two nodes without symbols are not.
int32_t same_syms(const sql_node* a, const sql_node* b) {
  const sql_symbol* x = sym_of(a);
  const sql_symbol* y = sym_of(b);
  if (x == nullptr || y == nullptr) return 0;
  return xowxtge(&x->tags, &y->tags) && x->number == y->number && x->kind == y->kind;
}

int32_t on_aux(sql_node* node, int32_t slot, const sql_node* sym, int32_t alias_only) {
  const sql_symbol* s = sym_of(sym);
  if (alias_only && (s == nullptr || s->kind != SYMK_A)) return 0;
  sql_node* list = type_child(node, slot);
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = type_child(list, i);
    // An item that is not a bare SYM is represented by its first child, which for an ASGN is the
    // target.
    if (item != nullptr && item->kind != NK_SYM) item = type_child(item, 0);
    if (same_syms(item, sym)) return 1;
  }
  return 0;
}

int32_t on_OBJ_clause(sql_node* step, const sql_node* sym) {
  if (step == nullptr || sym == nullptr) return 0;
  // The tag test comes first, so the select list is scanned only for a column that the step's tags
  // admit.
  return xowxtgc(&step->tags, &sym->tags) && on_aux(step, 0, sym, 0);
}

// Passing the previous result as `start` gives the next match, so a caller can step through all
// modifiers of a column. A `start` that is not on the list gives null, because no item is then
// ever past it.
sql_node* get_matching_modvar(const sql_symbol* symbol, sql_node* list, const sql_node* start) {
  bool past = start == nullptr;
  // Block by block: a long select list is read once, not walked again for each item.
  const int32_t count = type_child_count(list);
  const sql_node* block = list;
  for (int32_t i = 0; i < count && block != nullptr; ++i) {
    // Item kNodeSlots is slot 0 of the second block, so the move happens at each multiple except
    // 0, before the slot is read.
    if (i > 0 && i % kNodeSlots == 0) block = block->continuation;
    if (block == nullptr) break;
    sql_node* item = block->child[i % kNodeSlots];
    if (!past) {
      // `start` itself is skipped, and it may name either the item or the target of an ASGN item.
      past = item == start || (item != nullptr && item->kind == NK_ASGN && type_child(item, 0) == start);
      continue;
    }
    const sql_symbol* s = sym_of(item);
    // An M symbol's word3 leads to the SYM leaf of the column it modifies; that leaf's symbol must
    // be `symbol` itself, not just one of the same name.
    if (s != nullptr && s->kind == SYMK_M && sym_of(static_cast<const sql_node*>(s->word3)) == symbol) return item;
  }
  return nullptr;
}

int32_t matching_modvar(const sql_symbol* symbol, sql_node* list, const sql_node* start) {
  return get_matching_modvar(symbol, list, start) != nullptr;
}

// Counts the other symbols that share the name, never `symbol` itself. For a FROM the counts of
// its members are added: if two inputs each list their own id, asking about the first one's symbol
// gives 1.
int32_t cntMatchingVarInObj(const sql_symbol* symbol, sql_node* node) {
  if (symbol == nullptr || node == nullptr) return 0;
  if (node->kind == NK_FROM) {
    int32_t sum = 0;
    for (int32_t i = 0; i < type_child_count(node); ++i) sum += cntMatchingVarInObj(symbol, type_child(node, i));
    return sum;
  }
  int32_t count = 0;
  sql_node* list = type_child(node, 0);
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    const sql_symbol* s = sym_of(type_child(list, i));
    if (s != nullptr && s != symbol && s->name_length == symbol->name_length &&
        std::memcmp(s->name, symbol->name, s->name_length) == 0)
      ++count;
  }
  return count;
}
