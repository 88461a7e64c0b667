// Expression marks for the DBMS text generator: before a part of a query is written as
// SQL text, every reference to a select item that the host computes (an alias, or a
// column carried up from a lower query) is marked so that the text writes its defining
// expression or its lower column instead of a name the database does not know.
// `sqlsexp` marks a part, `sqlgexp` marks the uses of one symbol in a subtree, `sqlclre`
// clears the marks of a step's select list. The symbol cache makes the marking happen
// once per symbol.
#include "pushdown/sqlsexp.h"

#include <cstring>
#include <initializer_list>

#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "planner/dfl_tests.h"
#include "pushdown/sqlfvew.h"
#include "pushdown/tree_walk.h"
#include "pushdown/sym_cache.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"

namespace {

constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x80000803u);
constexpr uint32_t kExpressionMark = 0x4;  // SYM leaf: write the defining expression
constexpr uint32_t kAliasFlag = 0x1;       // symbol class of an M symbol: needs its expression

// Whether an enclosing step of `step` (below `root`) selects `symbol`: walking up over FROM
// lists and over joins without a view association; any other node ends the search.
bool findSymInParent(SQLGCB* gcb, sql_node* root, sql_node* step, const sql_symbol* symbol) {
  for (sql_node* p = parent_of(root, step); p != nullptr; p = parent_of(root, p)) {
    if (p->kind == NK_FROM) continue;
    if (!is_step_node(p)) return false;
    sql_node* list = child_at(p, 0);
    const int32_t n = list != nullptr && holds_children(list) ? list->count : 0;
    for (int32_t i = 0; i < n; ++i)
      if (symbol_of(child_at(list, i)) == symbol) return true;
    if ((p->kind == NK_JOIN || p->kind == NK_OTRJ) && sqlfvew(gcb, p) == nullptr) continue;
    return false;
  }
  return false;
}

// Whether a select-list symbol is written as its expression where it is used.
bool needs_expression(const sql_symbol* s) {
  if (s->kind == SYMK_M) return (s->symbol_class & kAliasFlag) != 0;
  if (s->kind != SYMK_A) return false;
  const sql_symbol* d = symbol_of(alias_definition(s));
  return !(d != nullptr && d->kind == SYMK_M && (d->symbol_class & kAliasFlag) == 0);
}

bool defined_by_pairing(const sql_symbol* s) {
  const sql_node* definition = alias_definition(s);
  return s->kind == SYMK_A && definition != nullptr && definition->kind == NK_SWIT;
}

// The ORDER BY list a step sorts by: a SORT's keys (child 3), or the list a caller hung as
// the step's last child while the step is written.
sql_node* order_by_of(sql_node* step) {
  if (step->kind == NK_SORT) {
    sql_node* keys = child_at(step, 3);
    if (keys != nullptr && keys->kind == NK_ORDR) return keys;
  }
  sql_node* last = step->count > 0 ? child_at(step, step->count - 1) : nullptr;
  return last != nullptr && last->kind == NK_ORDR ? last : nullptr;
}

// Whether an ORDER BY list names the symbol: a key is the symbol itself, or the symbol
// under its direction (ASC, DESC).
bool names_symbol(sql_node* order, const sql_symbol* s) {
  const int32_t n = order != nullptr && holds_children(order) ? order->count : 0;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* key = child_at(order, i);
    if (key != nullptr && (key->kind == NK_ASC || key->kind == NK_DESC)) key = child_at(key, 0);
    if (symbol_of(key) == s) return true;
  }
  return false;
}

// A step below an ORDER BY whose own select list delivers `r`'s symbol unmarked, as the
// column of a derived table: pre-order over the steps under `node`, never below a step
// with a view association. 1 when R was marked.
int32_t mark_lower_column(SQLGCB* gcb, sql_node* node, sql_node* r) {
  if (node == nullptr || is_leaf(node)) return 0;
  if (is_step_node(node)) {
    view_association* a = sqlfvew(gcb, node);
    if (a != nullptr) {
      // A derived table whose WHERE the database does not wholly receive keeps its
      // columns to itself.
      if (child_at(node, 2) != nullptr && sqlpbu(gcb, node) != 1) return 0;
      sql_node* list = child_at(node, 0);
      const int32_t n = list != nullptr && holds_children(list) ? list->count : 0;
      for (int32_t i = 0; i < n; ++i) {
        sql_node* item = child_at(list, i);
        if (symbol_of(item) == symbol_of(r) && (as_sym(item)->flags & kExpressionMark) == 0) {
          as_sym(r)->flags |= kExpressionMark;
          return 1;
        }
      }
      return 0;
    }
  }
  for (int32_t i = 0; i < node->count; ++i)
    if (mark_lower_column(gcb, child_at(node, i), r) != 0) return 1;
  return 0;
}

int32_t mark_step(SQLGCB* gcb, sql_node* part, sql_node* step, sym_cache* cache) {
  sql_node* list = child_at(step, 0);
  const int32_t n = list != nullptr && holds_children(list) ? list->count : 0;
  if (step != part && sqlfvew(gcb, step) == nullptr) {
    if (step->kind != NK_JOIN && step->kind != NK_OTRJ) return 0;
    sql_node* where = child_at(step, 2);
    if (where == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
      sql_node* item = child_at(list, i);
      const sql_symbol* s = symbol_of(item);
      if (s != nullptr && (s->kind == SYMK_M || s->kind == SYMK_A) && cache_isInCache(cache, s) == 0)
        sqlgexp(gcb, where, item);
    }
    return 0;
  }
  if (step->kind == NK_SRC && (child_at(step, 2) == nullptr || sqlpbu(gcb, step) == 1)) {
    bool all = true;
    for (int32_t i = 0; i < n; ++i) {
      sql_node* item = child_at(list, i);
      const sql_symbol* s = symbol_of(item);
      if (s == nullptr || s->kind != SYMK_M) continue;
      as_sym(item)->flags &= ~kExpressionMark;
      if (!findSymInParent(gcb, part, step, s)) all = false;
    }
    if (all) return 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = child_at(list, i);
    const sql_symbol* s = symbol_of(item);
    if (s == nullptr || (s->kind != SYMK_M && s->kind != SYMK_A)) continue;
    as_sym(item)->flags &= ~kExpressionMark;
    if (!needs_expression(s)) continue;
    const int32_t added = cache_add(cache, s);
    if (added == 1) return kOutOfMemory;
    if (added == 2 || defined_by_pairing(s)) continue;
    as_sym(item)->flags |= kExpressionMark;
    for (int32_t slot : {3, 4})
      if (sql_node* c = child_at(step, slot)) sqlgexp(gcb, c, item);
    sqloexp(gcb, item, step);
  }
  return 0;
}

// Post order over the steps of the part.
int32_t walk_steps(SQLGCB* gcb, sql_node* part, sql_node* node, sym_cache* cache) {
  if (node == nullptr || is_leaf(node)) return 0;
  const int32_t n = node->count;
  for (int32_t i = 0; i < n; ++i)
    if (int32_t rc = walk_steps(gcb, part, child_at(node, i), cache); rc < 0) return rc;
  return is_step_node(node) ? mark_step(gcb, part, node, cache) : 0;
}

// Marks every use of the symbol, except on tables of the scalable-server engine.
void mark_uses(SQLGCB* gcb, sql_node* node, const sql_symbol* symbol) {
  if (node == nullptr) return;
  if (node->kind == NK_SYM) {
    if (as_sym(node)->symbol == symbol && findPLOVEng(gcb, node) == nullptr) as_sym(node)->flags |= kExpressionMark;
    return;
  }
  if (!holds_children(node)) return;
  for (int32_t i = 0; i < node->count; ++i) mark_uses(gcb, child_at(node, i), symbol);
}

}  // namespace

int32_t sqlsexp(SQLGCB* gcb, sql_node* part) {
  auto* cache = static_cast<sym_cache*>(gcb->sym_cache);
  if (cache == nullptr) {
    cache = cache_create(gcb);
    if (cache == nullptr) return kOutOfMemory;
    gcb->sym_cache = cache;
  }
  const int32_t rc = walk_steps(gcb, part, part, cache);
  cache_clear(cache);
  return rc < 0 ? rc : 0;
}

void sqloexp(SQLGCB* gcb, sql_node* entry, sql_node* step) {
  const sql_symbol* s = symbol_of(entry);
  sql_node* r = alias_definition(s);
  const sql_symbol* lower = symbol_of(r);
  if (lower == nullptr || lower->kind != SYMK_M) return;
  if (!names_symbol(order_by_of(step), s)) return;
  sql_node* from = child_at(step, 1);
  if (from != nullptr) mark_lower_column(gcb, from, r);
}

void sqlgexp(SQLGCB* gcb, sql_node* subtree, sql_node* sym) {
  if (sym == nullptr || sym->kind != NK_SYM) return;
  mark_uses(gcb, subtree, as_sym(sym)->symbol);
}

void sqlclre(sql_node* step) {
  sql_node* list = child_at(step, 0);
  if (list == nullptr || list->kind != NK_OBJ) return;
  for (int32_t i = 0; i < list->count; ++i) {
    sql_node* item = child_at(list, i);
    if (item != nullptr && item->kind == NK_SYM) as_sym(item)->flags &= ~kExpressionMark;
  }
}
