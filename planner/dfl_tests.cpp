// The alias tests of the data-flow pass: where a calculated column is defined, whether a
// tree refers to it (directly or through other aliases), and constants on select lists.
#include "planner/dfl_tests.h"

#include <cstring>

#include "records/sqlgcb.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltype.h"

namespace {

constexpr uint32_t kCalculated = 0x40;
constexpr uint32_t kIntermediate = 0x10000000;

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }

const sql_symbol* sym_of(const sql_node* n) {
  return n != nullptr && n->kind == NK_SYM ? as_sym(n)->symbol : nullptr;
}

// An item stands for its SYM; an ASGN for its target.
sql_node* item_sym(sql_node* item) {
  if (item != nullptr && item->kind == NK_ASGN) item = type_child(item, 0);
  return item != nullptr && item->kind == NK_SYM ? item : nullptr;
}

// Lengths are compared first, so memcmp never reads past the shorter name. The comparison is byte
// for byte: case and trailing blanks count.
bool same_name(const sql_symbol* a, const sql_symbol* b) {
  return a->name_length == b->name_length && std::memcmp(a->name, b->name, a->name_length) == 0;
}

// Meaningful only for a symbol of kind A, whose owner is its defining expression. Other kinds keep
// something else there (V and M symbols a table reference), so callers test the kind before they
// use the result.
const sql_node* definition(const sql_symbol* s) { return static_cast<const sql_node*>(s->owner); }

// Literals of different kinds never match, so the number 1 and the text '1' differ. A node that is
// not a literal matches nothing, not even itself.
bool same_literal(const sql_node* a, const sql_node* b) {
  if (a == nullptr || b == nullptr || a->kind != b->kind) return false;
  if (a->kind == NK_LITC)
    return leaf_text_length(a) == leaf_text_length(b) &&
           std::memcmp(leaf_text_of(a), leaf_text_of(b), static_cast<size_t>(leaf_text_length(a))) == 0;
  if (a->kind != NK_LITN) return false;
  const double x = leaf_number(a), y = leaf_number(b);
  uint64_t bx, by;
  std::memcpy(&bx, &x, 8);
  std::memcpy(&by, &y, 8);
  // A double whose top 16 bits are all ones is a NaN, and x == y is false for a NaN even against
  // itself. Such values are therefore compared by the next byte, bits 40 to 47: 0xFFFF41... equals
  // another 0xFFFF41... but not 0xFFFF42..., and never an ordinary number.
  const bool mx = (bx >> 48) == 0xFFFF, my = (by >> 48) == 0xFFFF;
  if (mx || my) return mx && my && ((bx >> 40) & 0xFF) == ((by >> 40) & 0xFF);
  return x == y;
}

}  // namespace

// Returns the SYM leaf itself, for an ASGN item its target and not the ASGN. With `exact` the item
// must carry the very same symbol record; without it an equal name is enough, so a different
// symbol of that name also matches. The first match in list order wins.
sql_node* getAliasDefinedAtLevel(sql_node* sym, sql_node* list, int32_t exact) {
  const sql_symbol* s = sym_of(sym);
  if (s == nullptr || (s->kind != SYMK_A && s->kind != SYMK_M)) return nullptr;
  if (list == nullptr || list->kind != NK_OBJ) return nullptr;
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = item_sym(type_child(list, i));
    const sql_symbol* t = sym_of(item);
    if (t == nullptr) continue;
    if (exact ? t == s : same_name(t, s)) return item;
  }
  return nullptr;
}

int32_t isAliasDefinedAtLevel(sql_node* sym, sql_node* list, int32_t exact) {
  return getAliasDefinedAtLevel(sym, list, exact) != nullptr;
}

// Tries the step's own select list first, then goes down only through intermediate SLCTs and
// joins. Any other kind of step ends the search, even if an alias of that name exists further
// below.
sql_node* getAliasDefinedAtLowerLevel(sql_node* sym, sql_node* step, int32_t exact) {
  if (!is_step(step)) return nullptr;
  if (sql_node* hit = getAliasDefinedAtLevel(sym, type_child(step, 0), exact)) return hit;
  sql_node* input = type_child(step, 1);
  if (step->kind == NK_SLCT && (step->flags & kIntermediate)) return getAliasDefinedAtLowerLevel(sym, input, exact);
  if (step->kind == NK_JOIN || step->kind == NK_OTRJ) {
    // The inputs of a join are tried in FROM order, so when two of them define the name, the
    // earlier one is returned.
    if (input != nullptr && input->kind == NK_FROM) {
      for (int32_t i = 0; i < type_child_count(input); ++i)
        if (sql_node* hit = getAliasDefinedAtLowerLevel(sym, type_child(input, i), exact)) return hit;
      return nullptr;
    }
    return getAliasDefinedAtLowerLevel(sym, input, exact);
  }
  return nullptr;
}

int32_t isAliasDefinedAtLowerLevel(sql_node* sym, sql_node* step, int32_t exact) {
  return getAliasDefinedAtLowerLevel(sym, step, exact) != nullptr;
}

// Starts the search afresh at each step found in the tree, so it also reaches definitions beneath
// steps where the lower-level search would stop.
int32_t isAliasDefinedInSubtree(SQLGCB* gcb, sql_node* sym, sql_node* tree, int32_t exact) {
  for (tree_walk w(gcb, tree, TRAV_PRE); sql_node* n = w.next();)
    if (is_step(n) && isAliasDefinedAtLowerLevel(sym, n, exact)) return 1;
  return 0;
}

int32_t isExprSymDefinedAtLowerLevel(SQLGCB* gcb, sql_node* expression, sql_node* step, int32_t exact) {
  if (expression == nullptr) return 0;
  // Nodes of the expression that are not SYM leaves need no filter here: the select-list search
  // answers null for them.
  for (tree_walk w(gcb, expression, TRAV_PRE); sql_node* n = w.next();)
    if (isAliasDefinedAtLowerLevel(n, step, exact)) return 1;
  return 0;
}

// Follows alias definitions to any depth. If X is defined as Y + 1 and Y as Z * 2, a tree that
// holds only X still refers to Z. No visited set is kept, so the recursion ends only because
// definitions form no cycle.
int32_t isAliasSymOnTree(SQLGCB* gcb, const sql_symbol* symbol, sql_node* tree) {
  if (symbol == nullptr || tree == nullptr) return 0;
  for (tree_walk w(gcb, tree, TRAV_PRE); sql_node* n = w.next();) {
    const sql_symbol* s = sym_of(n);
    if (s == nullptr) continue;
    if (s == symbol) return 1;
    if (s->kind == SYMK_A && definition(s) != nullptr &&
        isAliasSymOnTree(gcb, symbol, const_cast<sql_node*>(definition(s))))
      return 1;
  }
  return 0;
}

int32_t isAliasOnTree(SQLGCB* gcb, sql_node* sym, sql_node* tree) {
  if (sym == nullptr || sym->kind != NK_SYM || tree == nullptr) return 0;
  return isAliasSymOnTree(gcb, sym_of(sym), tree);
}

// Slots 2 and 5 are searched at this step, and at lower steps only while the steps passed are
// OTRJ. A plain JOIN is tested itself but not entered, unlike in getAliasDefinedAtLowerLevel.
int32_t isAliasOnWhereOrErlyAtLowerLevel(SQLGCB* gcb, sql_node* sym, sql_node* step) {
  if (!is_step(step)) return 0;
  if (isAliasOnTree(gcb, sym, type_child(step, 2)) || isAliasOnTree(gcb, sym, type_child(step, 5))) return 1;
  if (step->kind != NK_OTRJ) return 0;
  sql_node* input = type_child(step, 1);
  if (input != nullptr && input->kind == NK_FROM) {
    for (int32_t i = 0; i < type_child_count(input); ++i)
      if (isAliasOnWhereOrErlyAtLowerLevel(gcb, sym, type_child(input, i))) return 1;
    return 0;
  }
  return isAliasOnWhereOrErlyAtLowerLevel(gcb, sym, input);
}

int32_t findCalcAlias(SQLGCB* gcb, sql_node* tree, const sql_symbol* symbol) {
  if (tree == nullptr || symbol == nullptr) return 0;
  for (tree_walk w(gcb, tree, TRAV_PRE); sql_node* n = w.next();) {
    const sql_symbol* s = sym_of(n);
    if (s == nullptr) continue;
    // The CALCULATED flag sits on the leaf and not on the symbol, so a plain reference to the same
    // column does not count.
    if (s == symbol && (as_sym(n)->flags & kCalculated)) return 1;
    // The definition of `symbol` itself is not entered; only other aliases are followed to find a
    // flagged reference.
    if (s->kind == SYMK_A && s != symbol && definition(s) != nullptr &&
        findCalcAlias(gcb, const_cast<sql_node*>(definition(s)), symbol))
      return 1;
  }
  return 0;
}

int32_t isAliasUsedAsCalcInObjList(SQLGCB* gcb, sql_node* list, const sql_symbol* symbol) {
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = type_child(list, i);
    sql_node* expression = nullptr;
    if (item == nullptr) continue;
    // Only items with an expression behind them are searched: the right side of an ASGN, or the
    // definition of an A symbol. A plain column is passed over.
    if (item->kind == NK_ASGN) expression = type_child(item, 1);
    else if (const sql_symbol* s = sym_of(item); s != nullptr && s->kind == SYMK_A)
      expression = const_cast<sql_node*>(definition(s));
    if (expression != nullptr && findCalcAlias(gcb, expression, symbol)) return 1;
  }
  return 0;
}

// A literal counts when it is an item itself or when an alias on the list is defined as exactly
// that literal; 2 + 3 does not match 5. The search continues below an intermediate SLCT only, not
// below joins.
int32_t isConstDefinedAtLevel(const sql_node* literal, sql_node* step) {
  if (literal == nullptr || (literal->kind != NK_LITN && literal->kind != NK_LITC) || !is_step(step)) return 0;
  sql_node* list = type_child(step, 0);
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = type_child(list, i);
    if (same_literal(item, literal)) return 1;
    // Only an A symbol's owner is its defining expression (kind B never defines one).
    const sql_symbol* s = sym_of(item_sym(item));
    if (s != nullptr && s->kind == SYMK_A && same_literal(definition(s), literal)) return 1;
  }
  if (step->kind == NK_SLCT && (step->flags & kIntermediate)) return isConstDefinedAtLevel(literal, type_child(step, 1));
  return 0;
}
