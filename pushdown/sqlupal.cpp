// Alias links for the DBMS text generator: a column of a derived table (a view or inline
// view written as a nested query) must be qualified by that derived table's alias where
// the enclosing query uses it. `sqlupal` links the uses of one derived table's columns to
// its view association (node flag 0x80, the node's extra pointer at the association's
// name block); `sqlmva` does it for every association; `sqlcal` clears the links of a
// step. `match_alias` decides whether a use names a column, through aliases, carried-up
// columns and summaries.
#include <cstring>

#include "host/abi/m477_sqx.h"
#include "pushdown/sqlfvew.h"
#include "pushdown/tree_walk.h"
#include "pushdown/sqlsexp.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"
#include "records/view_assoc.h"

namespace {

constexpr uint32_t kExpressionMark = 0x4;

bool tags_empty(const tagset_bits& t) {
  for (uint32_t w : t.w)
    if (w != 0) return false;
  return true;
}

// The nearest step that encloses `node` below `root` (the root itself when it is a step).
sql_node* find_step(sql_node* root, const sql_node* node) {
  for (sql_node* p = parent_of(root, node); p != nullptr; p = parent_of(root, p))
    if (is_step_node(p)) return p;
  return is_step_node(root) && root != node ? root : nullptr;
}

// A key of an ORDER BY list (ORDR two levels up: the list, the key's direction) that
// names an alias or a carried-up column whose select-list entry at the enclosing step
// carries the expression mark: the ORDER BY writes that expression, not a derived
// table's column.
bool orderMatch(sql_node* root, const sql_node* y) {
  const sql_symbol* ys = symbol_of(y);
  if (ys == nullptr || (ys->kind != SYMK_A && ys->kind != SYMK_M)) return false;
  sql_node* direction = parent_of(root, y);
  sql_node* list = direction != nullptr ? parent_of(root, direction) : nullptr;
  if (list == nullptr || list->kind != NK_ORDR) return false;
  sql_node* step = find_step(root, list);
  sql_node* items = child_at(step, 0);
  const int32_t n = items != nullptr && holds_children(items) ? items->count : 0;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = child_at(items, i);
    if (symbol_of(item) == ys && (as_sym(item)->flags & kExpressionMark) != 0) return true;
  }
  return false;
}

// Whether node `y` (below `root`) names the column `x`.
bool match_alias(sql_node* root, const sql_symbol* x, const sql_node* y) {
  const sql_symbol* ys = symbol_of(y);
  if (ys == nullptr || x == nullptr) return false;
  if (orderMatch(root, y)) return false;
  if (ys == x) return true;
  if (ys->kind == SYMK_A) {
    const sql_symbol* d = symbol_of(alias_definition(ys));
    if (d == x) return true;
    if (d != nullptr && d->kind == SYMK_G && d->owner == x) return true;
  }
  if (ys->kind == SYMK_M && stood_for(ys) == x) return true;
  if (x->kind == SYMK_M && stood_for(x) == ys) return true;
  return ys->kind == SYMK_G && ys->owner == x;
}

struct link_job {
  SQLGCB* gcb;
  view_association* association;
  sql_node* view;    // the derived table itself: its own columns are not uses
  sql_node* region;  // where the uses are looked for
};

// Links every use of `x` in the region (its boundary node itself is not visited).
void link_uses(link_job& job, sql_node* node, const sql_symbol* x, bool boundary) {
  if (node == nullptr || node == job.view) return;
  if (!boundary && node->kind == NK_SYM) {
    if (!tags_empty(node->tags) && (node->flags & NF_VIEW_ASSOC) == 0) {
      if (match_alias(job.region, x, node)) {
        node->flags |= NF_VIEW_ASSOC;
        node->extra = &job.association->name;
      } else if ((as_sym(node)->flags & kExpressionMark) != 0) {
        const sql_symbol* s = as_sym(node)->symbol;
        if (s != nullptr && s->kind == SYMK_A) link_uses(job, alias_definition(s), x, false);
      }
    }
    return;
  }
  if (!holds_children(node)) return;
  for (int32_t i = 0; i < node->count; ++i) link_uses(job, child_at(node, i), x, false);
}

// The region in which the columns of the view step S are used: the query whose FROM list
// holds S (a sorted one from its SORT on), or the enclosing step or subquery call.
sql_node* region_of(SQLGCB* gcb, sql_node* part, sql_node* s) {
  for (sql_node* p = parent_of(part, s); p != nullptr; p = parent_of(part, p)) {
    if (p->kind == NK_FROM) {
      sql_node* owner = parent_of(part, p);
      if (owner == nullptr) return p;
      sql_node* up = sqlfvew(gcb, owner) != nullptr ? parent_of(part, owner) : nullptr;
      return up != nullptr && up->kind == NK_SORT ? up : owner;
    }
    if (is_step_node(p) || p->kind == NK_SUBC) {
      if (is_step_node(p) && sqlfvew(gcb, p) != nullptr) {
        sql_node* up = parent_of(part, p);
        if (up != nullptr && up->kind == NK_SORT) return up;
      }
      return p;
    }
  }
  return part;
}

// The SYM nodes of the view step's subtree, its FROM child left out.
void link_view_columns(SQLGCB* gcb, sql_node* part, sql_node* view, sql_node* node) {
  if (node == nullptr) return;
  if (node->kind == NK_SYM) {
    if (tags_empty(node->tags)) return;
    sql_node* s = node;
    while (s != nullptr && !is_step_node(s)) s = parent_of(part, s);
    view_association* a = s != nullptr ? sqlfvew(gcb, s) : nullptr;
    if (a == nullptr) return;
    link_job job{gcb, a, s, region_of(gcb, part, s)};
    link_uses(job, job.region, as_sym(node)->symbol, true);
    return;
  }
  if (!holds_children(node)) return;
  for (int32_t i = 0; i < node->count; ++i) {
    if (node == view && i == 1) continue;
    link_view_columns(gcb, part, view, child_at(node, i));
  }
}

void clear_links(sql_node* node, sql_node* step) {
  if (node == nullptr) return;
  if (node->kind == NK_SYM) {
    node->flags &= ~NF_VIEW_ASSOC;
    node->extra = nullptr;
    return;
  }
  if (!holds_children(node)) return;
  for (int32_t i = 0; i < node->count; ++i) {
    if (node == step && i == 1) continue;
    clear_links(child_at(node, i), step);
  }
}

}  // namespace

int32_t sqlupal(SQLGCB* gcb, sql_node* part, sql_node* view_step) {
  if (part == nullptr || view_step == nullptr) return 0;
  if (view_step != part && parent_of(part, view_step) == nullptr) return 0;  // not in this part
  link_view_columns(gcb, part, view_step, view_step);
  return 0;
}

void sqlcal(SQLGCB*, sql_node* step) { clear_links(step, step); }

namespace {

// The associations from `v` on, the last one first.
int32_t link_from(SQLGCB* gcb, sql_node* part, view_association* v) {
  if (v == nullptr) return 0;
  if (int32_t rc = link_from(gcb, part, v->next); rc < 0) return rc;
  if (v->skip != 0 || v->step == nullptr || v->step == part) return 0;
  return sqlupal(gcb, part, v->step);
}

}  // namespace

int32_t sqlmva(SQLGCB* gcb, sql_node* part) { return link_from(gcb, part, gcb->view_list_head); }
