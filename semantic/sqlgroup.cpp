// Grouping tests shared by the summary-function pass and the planner: a symbol among the
// GROUP BY items, an expression computable from them, a reference to a summary result.
// Calculated items are followed into their definitions; a definition chain deeper than
// any real statement's (a cycle left by an earlier error) answers "not computable".
#include "semantic/sqlgroup.h"

#include "host/abi/m037_services.h"
#include "runtime/wzstcmp.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"

namespace {

// Shared by both definition followers. At this depth aggr_symbol answers 0 and refers_symbol stops
// looking, so a cycle of A symbols cannot recurse forever.
constexpr int kMaxDefinitionDepth = 256;

// Children sit in blocks of kNodeSlots linked through continuation, so index kNodeSlots is slot 0
// of the second block. A chain that ends early gives null, which callers must accept.
const sql_node* item_at(const sql_node* n, int32_t i) {
  const sql_node* block = n;
  for (int32_t b = i / kNodeSlots; b > 0 && block != nullptr; --b) block = block->continuation;
  return block != nullptr ? block->child[i % kNodeSlots] : nullptr;
}

const sql_symbol* sym_of(const sql_node* n) {
  return n != nullptr && n->kind == NK_SYM ? as_sym(n)->symbol : nullptr;
}


bool column_kind(uint16_t k) { return k == SYMK_V || k == SYMK_M || k == SYMK_E || k == SYMK_B; }

int32_t aggr(SQLGCB* gcb, sql_node* e, const sql_node* group, int32_t count, int depth);

// Column kinds must match a GROUP BY item themselves. An A symbol passes if it is grouped directly
// or if the definition held in its owner passes. Other kinds, G among them, count as computable.
int32_t aggr_symbol(SQLGCB* gcb, const sql_symbol* s, const sql_node* group, int32_t count, int depth) {
  if (column_kind(s->kind)) return is_groupby_var(s, group, count);
  if (s->kind == SYMK_A) {
    if (is_groupby_var(s, group, count)) return 1;
    if (depth >= kMaxDefinitionDepth) return 0;
    return aggr(gcb, static_cast<sql_node*>(s->owner), group, count, depth + 1);
  }
  return 1;
}

// Every column below the expression must pass, so the first failure decides. Null, literals and a
// SYM without a symbol need no grouping and answer 1.
int32_t aggr(SQLGCB* gcb, sql_node* e, const sql_node* group, int32_t count, int depth) {
  if (e == nullptr) return 1;
  if (e->kind == NK_LITN || e->kind == NK_LITC) return 1;
  // A select item that names its value stands for its alias.
  if (e->kind == NK_ASGN)
    if (const sql_symbol* name = sym_of(item_at(e, 0)); name != nullptr && (name->kind == SYMK_A || name->kind == SYMK_M))
      e = const_cast<sql_node*>(item_at(e, 0));
  if (e->kind == NK_SYM) return as_sym(e)->symbol ? aggr_symbol(gcb, as_sym(e)->symbol, group, count, depth) : 1;
  if (is_leaf(e)) return 1;
  for (tree_walk w(gcb, e, TRAV_PRE); sql_node* n = w.next();) {
    // A nested statement is held, so its own columns are not tested against this GROUP BY. The
    // root is exempt, or a statement passed as the expression would never be walked.
    if (n != e && kind_in(n->kind, NK_STLO, NK_STHI)) {
      sqlhold(gcb);
      continue;
    }
    const sql_symbol* s = sym_of(n);
    if (s != nullptr && (column_kind(s->kind) || s->kind == SYMK_A) &&
        !aggr_symbol(gcb, s, group, count, depth))
      return 0;  // the walk object abandons the walk
  }
  return 1;
}

int32_t refers(SQLGCB* gcb, sql_node* e, int depth);

// A G symbol is a summary result itself; an A symbol is one if its definition reaches a G.
int32_t refers_symbol(SQLGCB* gcb, const sql_symbol* s, int depth) {
  if (s->kind == SYMK_G) return 1;
  if (s->kind == SYMK_A && depth < kMaxDefinitionDepth)
    return refers(gcb, static_cast<sql_node*>(s->owner), depth + 1);
  return 0;
}

// Same walk as aggr with the opposite rule: one hit is enough, and null or an expression without
// symbols answers 0.
int32_t refers(SQLGCB* gcb, sql_node* e, int depth) {
  if (e == nullptr) return 0;
  if (e->kind == NK_SYM) return as_sym(e)->symbol ? refers_symbol(gcb, as_sym(e)->symbol, depth) : 0;
  if (is_leaf(e)) return 0;
  for (tree_walk w(gcb, e, TRAV_PRE); sql_node* n = w.next();) {
    if (n != e && kind_in(n->kind, NK_STLO, NK_STHI)) {
      sqlhold(gcb);
      continue;
    }
    const sql_symbol* s = sym_of(n);
    if (s != nullptr && refers_symbol(gcb, s, depth)) return 1;
  }
  return 0;
}

}  // namespace

// Only the first count items are compared, clamped to the list's length. Items that are not plain
// symbols are skipped.
int32_t is_groupby_var(const sql_symbol* symbol, const sql_node* group_list, int32_t count) {
  if (symbol == nullptr || group_list == nullptr || is_leaf(group_list)) return 0;
  if (count > group_list->count) count = group_list->count;
  for (int32_t i = 0; i < count; ++i) {
    const sql_symbol* t = sym_of(item_at(group_list, i));
    if (t == nullptr) continue;
    if (t == symbol) return 1;
    // The two stood_for tests run in opposite directions: a V matches an item standing for it, an
    // M matches the item it stands for.
    if (symbol->kind == SYMK_V && stood_for(t) == symbol) return 1;
    if (symbol->kind == SYMK_M && stood_for(symbol) == t) return 1;
    if (symbol->kind == SYMK_E && t->kind == SYMK_E &&
        wzsteqn(symbol->name, symbol->name_length, t->name, t->name_length) &&
        xowxtge(&symbol->tags, &t->tags))
      return 1;
  }
  return 0;
}

int32_t is_aggr(SQLGCB* gcb, sql_node* expression, const sql_node* group_list, int32_t count) {
  return aggr(gcb, expression, group_list, count, 0);
}

int32_t sqlrsf(SQLGCB* gcb, sql_node* expression) { return refers(gcb, expression, 0); }

// Returns 1 when a select item or the condition needs a column outside the GROUP BY. Selecting x
// and y grouped by x gives 1; x alone gives 0. Without a group list the count is 0, so any column
// gives 1.
int32_t sqlprmd(SQLGCB* gcb, sql_node* step, int32_t* refers_out) {
  int32_t found = 0;
  if (refers_out) *refers_out = 0;
  if (step == nullptr || is_leaf(step)) return 0;
  sql_node* select = node_child(step, 0);
  const sql_node* group = node_child(step, 3);
  const int32_t count = group != nullptr && !is_leaf(group) ? group->count : 0;
  int32_t missing = 0;
  if (select != nullptr && !is_leaf(select)) {
    // The loop runs on after a missing column because refers_out still needs its answer from later
    // items.
    for (int32_t i = 0; i < select->count; ++i) {
      sql_node* item = const_cast<sql_node*>(item_at(select, i));
      if (item == nullptr) continue;
      if (!found && sqlrsf(gcb, item)) found = 1;
      if (!missing && !is_aggr(gcb, item, group, count)) missing = 1;
    }
  }
  if (refers_out) *refers_out = found;
  if (missing) return 1;
  // The condition affects only the return value; a summary reference in it is not reported through
  // refers_out.
  sql_node* condition = node_child(step, 2);
  if (condition != nullptr && !is_aggr(gcb, condition, group, count)) return 1;
  return 0;
}
