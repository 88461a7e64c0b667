// Buffer binding over the whole statement tree: one walk visiting each node on entry and
// on exit, keeping the current step, its input and the table-scan, dictionary-object
// and pass-through switches.
#include "planner/sqlbbnd.h"

#include <cstring>
#include <vector>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "records/value_cell.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltrav.h"

namespace {

bool is_step(const sql_node* n) { return kind_in(n->kind, NK_STLO, NK_STHI); }
bool is_expr(const sql_node* n) { return kind_in(n->kind, NK_EXLO, NK_EXHI); }

// The input of a step: its child 1 (a step, or a FROM list of steps).
sql_node* input_of(sql_node* step) { return step != nullptr && step->count > 1 ? sqwget(step, 1) : nullptr; }

step_column* search(step_column* list, int32_t count, const sql_symbol* s) {
  for (int32_t i = 0; i < count; ++i)
    if (list[i].symbol == s) return &list[i];
  return nullptr;
}

void give_work(SQLGCB* gcb, sql_node* n) {
  switch (n->kind) {
    case NK_CASE:
      if (sqlgetx(n) == nullptr) sqlsetx(n, sqlmem(gcb, sizeof(case_work), 2));
      break;
    case NK_LIKE:
    case NK_NLKE: {
      if (sqlgetx(n) != nullptr) break;
      auto* w = static_cast<like_work*>(sqlmem(gcb, sizeof(like_work), 2));
      sql_node* pattern = sqwget(n, 1);
      if (pattern != nullptr && pattern->kind == NK_LITC) {
        w->pattern = as_text(pattern)->text;
        w->pattern_length = leaf_text_length(pattern);
        w->pattern_capacity = w->pattern_length;
        w->literal = 1;
      } else if (pattern != nullptr && pattern->type > 0) {
        w->pattern = static_cast<char*>(sqlmem(gcb, pattern->type, 2));
        w->pattern_capacity = pattern->type;
        w->pattern_length = -1;  // nothing cached yet
      }
      sqlsetx(n, w);
      break;
    }
    case NK_CONC:
    case NK_FSUB:
    case NK_TRL:
    case NK_LEAD:
    case NK_BOTH: {
      auto* w = static_cast<text_work*>(sqlgetx(n));
      if (w == nullptr) {
        w = static_cast<text_work*>(sqlmem(gcb, sizeof(text_work), 2));
        sqlsetx(n, w);
      }
      const int32_t length = n->type > 0 ? n->type : 0;
      if (w->buffer == nullptr) {
        w->capacity = static_cast<uint16_t>(length);
        w->length = static_cast<uint16_t>(length);
        w->buffer = static_cast<char*>(sqlmem(gcb, length + 1, 2));
      }
      break;
    }
    default:
      break;
  }
}

void set_parent(SQLGCB* gcb, sql_node* n, sql_node* parent) {
  if (n->kind == NK_CONC) {
    give_work(gcb, n);
    static_cast<text_work*>(sqlgetx(n))->parent = parent;
    return;
  }
  n->link = parent;
}

// The parent link of an expression node or leaf met in the walk under `parent`. An
// expression whose parent is not an expression is the root of what the interpreter
// evaluates: its link is cleared, since the word may still hold what an earlier pass
// left there and the interpreter stops climbing at an empty link.
// A subquery item (SUBC, SUBA) keeps its step record in its link and its parent in that
// record: the parent recorded when its step was made is set again here, since the
// conditions of a join may have been regrouped since (the ANY of a join's residual
// condition then named a list that was freed).
void link_parent(SQLGCB* gcb, sql_node* n, sql_node* parent, bool expressions) {
  const bool under_expr = parent != nullptr && is_expr(parent);
  if (is_expr(n) && expressions) set_parent(gcb, n, under_expr ? parent : nullptr);
  else if (is_leaf(n) && under_expr) set_parent(gcb, n, parent);
  else if ((n->kind == NK_SUBC || n->kind == NK_SUBA) && expressions)
    if (QxSt* sub = qx_step(n)) sub->parent_expr = under_expr ? parent : nullptr;
}

// Whether following calculated items defined by a plain column, from `a`, reaches `s`.
bool alias_reaches(const sql_symbol* a, const sql_symbol* s) {
  // A definition chain is short; the bound only guards against a cycle of aliases.
  for (int32_t hops = 0; a != nullptr && a->kind == SYMK_A && hops < 64; ++hops) {
    const auto* def = static_cast<const sql_node*>(a->owner);
    if (def == nullptr || def->kind != NK_SYM) return false;
    a = as_sym(def)->symbol;
    if (a == s) return true;
  }
  return false;
}

}  // namespace

step_column* symfind(sql_node* step_node, sql_symbol* s) {
  QxSt* st = step_node != nullptr && is_step(step_node) ? qx_step(step_node) : nullptr;
  if (st == nullptr || s == nullptr) return nullptr;
  for (int32_t i = 0; i < st->produced_count; ++i) {
    step_column* d = &st->produced[i];
    sql_symbol* t = d->symbol;
    if (t == nullptr) continue;
    if (t == s) return d;
    if (t->kind == SYMK_M && stood_for(t) == s) return d;
    if (s->kind == SYMK_M && stood_for(s) == t) return d;
    if (s->kind == SYMK_A || s->kind == SYMK_E) {
      if (t->kind == SYMK_A && alias_reaches(t, s)) return d;
      if (s->kind == SYMK_E && t->kind == SYMK_E && t->number == s->number) return d;
    }
  }
  // A calculated item that is a plain column: the column itself, or for a statistic its
  // owner.
  const auto* def = s->kind == SYMK_A ? static_cast<const sql_node*>(s->owner) : nullptr;
  if (def == nullptr || def->kind != NK_SYM || as_sym(def)->symbol == nullptr) return nullptr;
  const sql_symbol* column = as_sym(def)->symbol;
  for (int32_t i = 0; i < st->produced_count; ++i) {
    step_column* d = &st->produced[i];
    if (d->symbol == column || (column->kind == SYMK_G && d->symbol == column->owner)) return d;
  }
  return nullptr;
}

int32_t find_sym(SQLGCB* gcb, sql_symbol* s, sql_node* input, QxSt* step, const bind_fields& f) {
  // The alias caches of the symbols are not kept: nothing reads them, and the searches
  // below are for the symbol itself.
  if (s == nullptr || s->kind == SYMK_N || s->kind == SYMK_F) return 0;
  if (s->kind == SYMK_S) {
    s = static_cast<sql_symbol*>(s->owner);
    if (s == nullptr) return 0;
  }
  step_column* d = search(step->computed, step->computed_count, s);
  int16_t row = 0;
  if (d == nullptr && input != nullptr) {
    if (input->kind == NK_FROM) {
      for (int32_t i = 0; i < input->count && d == nullptr; ++i) {
        d = symfind(sqwget(input, i), s);
        row = static_cast<int16_t>(1 + i);
      }
    } else {
      d = symfind(input, s);
      row = 1;
    }
  }
  if (d == nullptr) {
    char tags[66] = {0};
    xowxtgp(&s->tags, gcb->table_count, tags, 65);
    xpmlog(286, static_cast<int32_t>(s->name_length), s->name, s->number, tags);
    return 1;
  }
  *f.offset = d->offset;
  *f.row = row;
  *f.length = d->length;
  *f.type = d->type;
  return 0;
}

void find_special(SQLGCB* gcb, sql_node* step_node, sql_node* subtree) {
  if (subtree == nullptr) return;
  std::vector<sql_node*> todo{subtree};
  while (!todo.empty()) {
    sql_node* n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    const bool subquery = n->kind == NK_SUBC || n->kind == NK_SUBA;
    if (n->kind == NK_SYM) {
      if (step_column* d = symfind(step_node, as_sym(n)->symbol)) {
        leaf_sym* l = as_sym(n);
        l->offset = d->offset;
        l->row = 0;
        l->length = d->length;
        l->type_code = d->type;
      }
      continue;
    }
    if (!holds_children(n)) continue;
    for (int32_t i = n->count - 1; i >= (subquery ? 1 : 0); --i) {
      sql_node* c = sqwget(n, i);
      if (subquery && (c == nullptr || c->kind != NK_SYM)) continue;
      todo.push_back(c);
    }
  }
  (void)gcb;
}

namespace {

// Whether the terms of the chain under `node` fit one block, found without changing the
// tree. It looks at no more than a block's worth of nodes: every node of the chain
// entered gives at least one term, so the walk stops once the terms seen or still waiting
// exceed the block, and a long chain costs the same as a short one.
bool collapse_fits(const sql_node* node) {
  // Never more than a block waits before the test below stops the walk, plus the block of
  // the node just entered.
  const sql_node* todo[2 * kNodeSlots];
  int32_t waiting = 0;
  for (int32_t i = 0; i < node->count && i < kNodeSlots; ++i) todo[waiting++] = node->child[i];
  int32_t terms = 0;
  while (waiting > 0) {
    if (terms + waiting > kNodeSlots - 1) return false;
    const sql_node* n = todo[--waiting];
    if (n != nullptr && n->kind == node->kind && n->count < kNodeSlots) {
      for (int32_t i = 0; i < n->count; ++i) todo[waiting++] = n->child[i];
      continue;
    }
    ++terms;
  }
  return true;
}

}  // namespace

void collapse(SQLGCB* gcb, sql_node* node) {
  if (node == nullptr || (node->kind != NK_AADD && node->kind != NK_AMUL)) return;
  // Only the first block: a sum of more than 14 terms keeps its shape.
  if (node->count >= kNodeSlots) return;
  if (!collapse_fits(node)) return;
  sql_node* copy = sqlaloc(gcb, node->kind);
  const uint16_t kind = node->kind;
  const int16_t type = node->type;
  std::memcpy(copy, node, sizeof(sql_node));
  std::memset(node, 0, sizeof(sql_node));
  node->kind = kind;
  node->type = type;
  node->tags = copy->tags;
  node->flags = copy->flags;
  std::vector<sql_node*> todo;
  for (int32_t i = copy->count - 1; i >= 0; --i) todo.push_back(copy->child[i]);
  bool fits = true;
  while (!todo.empty()) {
    sql_node* n = todo.back();
    todo.pop_back();
    if (n != nullptr && n->kind == kind && n->count < kNodeSlots) {
      for (int32_t i = n->count - 1; i >= 0; --i) todo.push_back(n->child[i]);
      continue;
    }
    if (node->count >= kNodeSlots - 1) {
      fits = false;
      break;
    }
    node->child[node->count++] = n;
  }
  if (!fits) {  // too many terms for one block: keep the original shape
    std::memcpy(node, copy, sizeof(sql_node));
    return;
  }
  // A subquery item among the terms keeps its link, which is its step record; the step
  // record's expression parent becomes this node, since the inner sum it named is gone.
  for (int32_t i = 0; i < node->count; ++i) {
    sql_node* c = node->child[i];
    if (c == nullptr) continue;
    if (is_expr(c) || is_leaf(c)) {
      c->link = node;
    } else if (c->kind == NK_SUBC || c->kind == NK_SUBA) {
      if (QxSt* sub = qx_step(c)) sub->parent_expr = node;
    }
  }
  copy->count = 0;
  copy->continuation = nullptr;
  sqlfree(gcb, &copy);
}

int32_t sqlpbex(SQLGCB* gcb, sql_node* root) {
  if (root == nullptr) return 0;
  root->link = nullptr;
  for (tree_walk w(gcb, root, TRAV_PRE | TRAV_POST); sql_node* n = w.next();) {
    if (w.visit() == TRAV_PRE) {
      if (n->kind == NK_AADD || n->kind == NK_AMUL) collapse(gcb, n);
      sql_node* parent = nullptr;
      int32_t index = 0;
      sqlup(gcb, &parent, &index);
      link_parent(gcb, n, parent, true);
    } else {
      give_work(gcb, n);
    }
  }
  return 0;
}

int32_t sqlpbuf(SQLGCB* gcb) {
  sql_node* root = gcb->current_stmt;
  if (root == nullptr) return 0;
  int32_t result = 0;
  int32_t counter = 0;
  QxSt* current = nullptr;
  sql_node* input = nullptr;
  int32_t in_src = 0, in_sob = 0, in_extr = 0;
  for (tree_walk w(gcb, root, TRAV_PRE | TRAV_POST); sql_node* n = w.next();) {
    if (w.visit() == TRAV_PRE) {
      if (is_step(n)) {
        QxSt* st = qx_step(n);
        if (st != nullptr) {
          st->parent = current;
          st->step_number = ++counter;
          st->plan_node = n;
          current = st;
        }
        input = input_of(n);
        in_src = n->kind == NK_SRC;
        if (n->kind == NK_SOB) {
          in_sob = 1;
          if (n->count > 2) find_special(gcb, n, sqwget(n, 2));
        }
        if (n->kind == NK_EXTR) {
          in_extr = 1;
          find_special(gcb, n, n);
        }
      } else if (n->kind == NK_SUBC || n->kind == NK_SUBA) {
        // Only a subquery item that has been given its step carries a record.
        if (QxSt* st = qx_step(n); st != nullptr && std::memcmp(st->tag, "QxSt", 4) == 0) {
          st->parent = current;
          st->step_number = ++counter;
        }
      } else if (n->kind == NK_SYM && !in_src && !in_sob && !in_extr && current != nullptr) {
        leaf_sym* l = as_sym(n);
        result |= find_sym(gcb, l->symbol, input, current, bind_fields{&l->offset, &l->row, &l->length, &l->type_code});
      }
      if (!in_src && (n->kind == NK_AADD || n->kind == NK_AMUL)) collapse(gcb, n);
      sql_node* parent = nullptr;
      int32_t index = 0;
      sqlup(gcb, &parent, &index);
      link_parent(gcb, n, parent, in_src == 0);
      continue;
    }
    // On exit.
    if (is_step(n)) {
      QxSt* st = qx_step(n);
      if (st != nullptr) {
        st->last_step_number = counter;
        current = st->parent;
      }
      if (n->kind == NK_SRC) in_src = 0;
      if (n->kind == NK_SOB) in_sob = 0;
      if (n->kind == NK_EXTR) in_extr = 0;
      sql_node* above = current != nullptr ? current->plan_node : nullptr;
      if (above != nullptr && above->kind != NK_EXTR) {
        input = input_of(above);
        for (int32_t i = 0; i < current->produced_count; ++i) {
          step_column& c = current->produced[i];
          result |= find_sym(gcb, c.symbol, input, current, bind_fields{&c.source_offset, &c.source_row, &c.length, &c.type});
        }
      } else {
        input = nullptr;
      }
    } else if (n->kind == NK_SUBC || n->kind == NK_SUBA) {
      if (current != nullptr) current->last_step_number = counter;
    } else if (n->kind == NK_FLST && !in_src) {
      sql_node* name = sqwget(n, 0);
      if (name != nullptr && name->kind == NK_FUNC) sqwf2s(gcb, name);
      if (sqldsfn(gcb, n) > 1) result |= 1;
    } else {
      give_work(gcb, n);
    }
  }
  return result;
}
