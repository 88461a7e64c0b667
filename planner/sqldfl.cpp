// The data-flow pass: every query block becomes a chain of simple steps. SELECT blocks,
// views and inline views become filters (FIL), table leaves table scans (SRC), DISTINCT
// a UNIQ over the block's filter, ORDER BY a SORT carrying its input's columns. A block
// over several tables becomes a left-deep chain of two-input JOIN steps under the
// block's filter (the join order is the FROM order until join determination exists);
// outer joins keep their OTRJ step with the join tag moved to slot 4. Set operations
// keep their kind, their operands reshaped. Column demand: a scan delivers the columns
// of its table that the statement refers to, a join the columns of its inputs.
// Filters that add nothing below the top step are merged with their input. Shapes not
// planned yet (summaries, subqueries, pass-through, dictionary tables) are refused
// with message 375/288.
#include <vector>

#include "driver/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlcarg.h"
#include "planner/sqldfl.h"
#include "pushdown/sqlphvs.h"
#include "semantic/view_assoc.h"
#include "semantic/rslv_later.h"
#include "semantic/sql_node.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltree.h"

namespace {

// The table column a reference demands: a column or record id itself, or the column an
// M symbol (a column given a label or format) stands for.
sql_symbol* table_column(sql_symbol* s) {
  for (int hops = 0; s != nullptr && s->kind == SYMK_M && hops < 256; ++hops) s = stood_for(s);
  return s != nullptr && (s->kind == SYMK_V || s->kind == SYMK_R) ? s : nullptr;
}


// Nothing below the block that this pass cannot yet plan.
bool simple_block(SQLGCB* gcb, sql_node* block) {
  for (int32_t i = 3; i < block->count; ++i)
    if (sqwget(block, i) != nullptr) return false;
  for (tree_walk w(gcb, block, TRAV_PRE); sql_node* n = w.next();) {
    if (n == block) continue;
    if (kind_in(n->kind, NK_STLO, NK_STHI) || n->kind == NK_SUBC || n->kind == NK_SUBA || n->kind == NK_FROM ||
        n->kind == NK_STAR)
      return false;
    if (n->kind == NK_SYM && as_sym(n)->symbol != nullptr && as_sym(n)->symbol->kind == SYMK_G) return false;
    // A call that is not of a library function (a summary function not yet turned into
    // a statistic) needs a summary step.
    if (n->kind == NK_FLST) {
      sql_node* name = sqwget(n, 0);
      if (name == nullptr || name->kind != NK_SYM || as_sym(name)->symbol == nullptr ||
          as_sym(name)->symbol->kind != SYMK_F)
        return false;
    }
  }
  return true;
}

sql_node* sym_leaf(SQLGCB* gcb, sql_symbol* s) {
  sql_node* n = sqlaloc(gcb, NK_SYM);
  as_sym(n)->symbol = s;
  n->type = static_cast<int16_t>(s->type == 2 ? s->length : -static_cast<int32_t>(s->length));
  n->tags = s->tags;
  return n;
}

}  // namespace

int32_t sqldfl_block(SQLGCB* gcb, sql_node* block) {
  sql_node* table = sqwget(block, 1);
  if (block->kind != NK_SLCT || table == nullptr || table->kind != NK_TABL || !simple_block(gcb, block)) return 0;
  // Column demand: every table column the block refers to, once, in first-use order.
  std::vector<sql_symbol*> columns;
  for (tree_walk w(gcb, block, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind != NK_SYM) continue;
    sql_symbol* s = table_column(as_sym(n)->symbol);
    if (s == nullptr) continue;
    bool seen = false;
    for (sql_symbol* c : columns) seen = seen || c == s;
    if (!seen) columns.push_back(s);
  }
  sql_node* scan = sqlaloc(gcb, NK_SRC);
  sql_node* scan_list = sqlaloc(gcb, NK_OBJ);
  for (sql_symbol* s : columns) sqlset(gcb, scan_list, -1, sym_leaf(gcb, s));
  sqlset(gcb, scan, 0, scan_list);
  sqlset(gcb, scan, 1, table);
  scan->tags = table->tags;
  sqlset(gcb, block, 1, scan);
  // Calculated items: the filter evaluates them after its WHERE, except those the WHERE
  // uses, which go before it together with every item listed ahead of them (an item may
  // use the ones before it).
  sql_node* list = sqwget(block, 0);
  sql_node* where = sqwget(block, 2);
  int32_t last_early = -1;
  for (int32_t i = 0; list != nullptr && where != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    sql_node* target = item != nullptr && item->kind == NK_ASGN ? sqwget(item, 0) : nullptr;
    if (target == nullptr || target->kind != NK_SYM) continue;
    for (tree_walk w(gcb, where, TRAV_PRE); sql_node* n = w.next();)
      if (n->kind == NK_SYM && as_sym(n)->symbol == as_sym(target)->symbol) last_early = i;
  }
  sql_node* lists[2] = {nullptr, nullptr};  // before and after the WHERE
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    if (item == nullptr || item->kind != NK_ASGN) continue;
    sql_node* target = sqwget(item, 0);
    if (target == nullptr || target->kind != NK_SYM) continue;
    sql_node*& into = lists[i <= last_early ? 0 : 1];
    if (into == nullptr) into = sqlaloc(gcb, NK_ALST);
    sqlset(gcb, into, -1, item);
    sqlset(gcb, list, i, sym_leaf(gcb, as_sym(target)->symbol));
  }
  while (block->count < 6) sqlset(gcb, block, -1, nullptr);
  if (lists[0] != nullptr) sqlset(gcb, block, 5, lists[0]);
  if (lists[1] != nullptr) sqlset(gcb, block, 6, lists[1]);
  block->kind = NK_FIL;
  return 1;
}

namespace {

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }
bool is_setop(const sql_node* n) { return n != nullptr && n->kind >= NK_UNIO && n->kind <= NK_OTRU; }

bool tags_meet(const tagset_bits& a, const tagset_bits& b) {
  for (int i = 0; i < 8; ++i)
    if ((a.w[i] & b.w[i]) != 0) return true;
  return false;
}

struct reshaper {
  SQLGCB* gcb;
  sql_node* top;
  std::vector<sql_symbol*> used;  // every column the statement refers to, first use first
  int32_t refused = 0;            // the kind of the first shape not planned yet

  void refuse(int32_t kind) {
    if (refused == 0) refused = kind;
  }

  sql_node* child(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

  void collect_columns() {
    for (tree_walk w(gcb, top, TRAV_PRE); sql_node* n = w.next();) {
      if (n->kind == NK_SUBC || n->kind == NK_SUBA) refuse(n->kind);
      if (n->kind == NK_AGGR || n->kind == NK_FCAT || n->kind == NK_EXTR || n->kind == NK_SOBT) refuse(n->kind);
      if (n->kind == NK_SYM && as_sym(n)->symbol != nullptr && as_sym(n)->symbol->kind == SYMK_G) refuse(NK_AGGR);
      // A call that is not of a library function is a summary not yet made a statistic.
      if (n->kind == NK_FLST) {
        sql_node* name = sqwget(n, 0);
        if (name == nullptr || name->kind != NK_SYM || as_sym(name)->symbol == nullptr ||
            as_sym(name)->symbol->kind != SYMK_F)
          refuse(NK_AGGR);
      }
      if (n->kind != NK_SYM) continue;
      sql_symbol* s = table_column(as_sym(n)->symbol);
      if (s == nullptr) continue;
      bool seen = false;
      for (sql_symbol* c : used) seen = seen || c == s;
      if (!seen) used.push_back(s);
    }
  }

  // The list of SYM leaves for the targets and columns of `list` (a step's select list).
  sql_node* copy_targets(sql_node* list) {
    sql_node* copy = sqlaloc(gcb, NK_OBJ);
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
      sql_node* item = sqwget(list, i);
      if (item != nullptr && item->kind == NK_ASGN) item = sqwget(item, 0);
      if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) continue;
      sqlset(gcb, copy, -1, sym_leaf(gcb, as_sym(item)->symbol));
    }
    if (list != nullptr) copy->tags = list->tags;
    return copy;
  }

  // A table scan of the leaf: delivers the statement's columns of that table.
  sql_node* make_src(sql_node* table) {
    sql_node* scan = sqlaloc(gcb, NK_SRC);
    sql_node* list = sqlaloc(gcb, NK_OBJ);
    for (sql_symbol* s : used)
      if (tags_meet(s->tags, table->tags)) sqlset(gcb, list, -1, sym_leaf(gcb, s));
    list->tags = table->tags;
    sqlset(gcb, scan, 0, list);
    sqlset(gcb, scan, 1, table);
    scan->tags = table->tags;
    return scan;
  }

  // A join's columns: those of its inputs, once each.
  void join_list(sql_node* join) {
    sql_node* list = sqlaloc(gcb, NK_OBJ);
    sql_node* from = child(join, 1);
    for (int32_t m = 0; from != nullptr && m < from->count; ++m) {
      sql_node* in = child(sqwget(from, m), 0);
      for (int32_t i = 0; in != nullptr && i < in->count; ++i) {
        sql_node* item = sqwget(in, i);
        if (item == nullptr || item->kind != NK_SYM) continue;
        bool seen = false;
        for (int32_t j = 0; j < list->count; ++j) seen = seen || as_sym(sqwget(list, j))->symbol == as_sym(item)->symbol;
        if (!seen) sqlset(gcb, list, -1, sym_leaf(gcb, as_sym(item)->symbol));
      }
    }
    list->tags = join->tags;
    sqlset(gcb, join, 0, list);
  }

  // The input slot of a step: a table leaf becomes a scan, a FROM list of several
  // inputs a chain of joins; steps found there are queued.
  void reshape_input(sql_node* step, std::vector<sql_node*>& work) {
    sql_node* in = child(step, 1);
    if (in == nullptr) return;
    if (in->kind == NK_TABL) {
      sqlset(gcb, step, 1, make_src(in));
      return;
    }
    if (in->kind != NK_FROM) {
      if (is_step(in)) work.push_back(in);
      else refuse(in->kind);
      return;
    }
    for (int32_t m = 0; m < in->count; ++m) {
      sql_node* member = sqwget(in, m);
      if (member != nullptr && member->kind == NK_TABL) sqlset(gcb, in, m, make_src(member));
      else if (is_step(member)) work.push_back(member);
      else refuse(member != nullptr ? static_cast<int32_t>(member->kind) : static_cast<int32_t>(NK_FROM));
    }
    // Set operations and joins keep their own input list.
    if (is_setop(step) || step->kind == NK_JOIN || step->kind == NK_OTRJ) return;
    if (in->count == 1) {
      sqlset(gcb, step, 1, sqwget(in, 0));
      return;
    }
    // Step-loop joins in FROM order until join determination and the join-method
    // choice exist; the block's WHERE stays on its filter above the joins.
    sql_node* left = sqwget(in, 0);
    for (int32_t m = 1; m < in->count; ++m) {
      sql_node* join = sqlaloc(gcb, NK_JOIN);
      sql_node* pair = sqlaloc(gcb, NK_FROM);
      sqlset(gcb, pair, 0, left);
      sqlset(gcb, pair, 1, sqwget(in, m));
      pair->tags = left->tags;
      for (int i = 0; i < 8; ++i) pair->tags.w[i] |= sqwget(in, m)->tags.w[i];
      sqlset(gcb, join, 0, nullptr);
      sqlset(gcb, join, 1, pair);
      join->tags = pair->tags;
      left = join;
      joins.push_back(join);
    }
    sqlset(gcb, step, 1, left);
  }

  std::vector<sql_node*> joins;   // joins made here, innermost first
  std::vector<sql_node*> steps;   // every step reshaped, outermost first

  // Pre-order reshaping of one step.
  void reshape(sql_node* step, std::vector<sql_node*>& work) {
    switch (step->kind) {
      case NK_VIEW: case NK_ILVW:
        if (step->kind == NK_VIEW) step->flags |= 0x800;
        if ((step->flags & 0x80) == 0) step->flags |= 0x100;
        step->kind = NK_FIL;
        break;
      case NK_SLCT:
        step->kind = NK_FIL;
        break;
      case NK_SELU: {
        // DISTINCT: a UNIQ over the block's own filter.
        sql_node* fil = sqlaloc(gcb, NK_SLCT);
        for (int32_t i = 0; i < step->count; ++i) sqlset(gcb, fil, i, sqwget(step, i));
        fil->tags = step->tags;
        step->kind = NK_UNIQ;
        sqlset(gcb, step, 0, copy_targets(sqwget(step, 0)));
        sqlset(gcb, step, 1, fil);
        for (int32_t i = 2; i < step->count; ++i) sqlset(gcb, step, i, nullptr);
        step->count = 2;
        steps.push_back(step);
        work.push_back(fil);
        return;
      }
      case NK_OTRJ:
        if (step->count > 3 && sqwget(step, 3) != nullptr) {
          while (step->count < 5) sqlset(gcb, step, -1, nullptr);
          sqlset(gcb, step, 4, sqwget(step, 3));
          sqlset(gcb, step, 3, nullptr);
        }
        break;
      case NK_SORT: case NK_UNIO: case NK_UALL: case NK_XCPT: case NK_XALL: case NK_NSCT: case NK_NALL:
      case NK_OTRU: case NK_FIL: case NK_SRC: case NK_JOIN:
        break;
      default:
        refuse(step->kind);
        return;
    }
    steps.push_back(step);
    reshape_input(step, work);
    if (step->kind == NK_JOIN && child(step, 1) != nullptr && child(step, 1)->count == 0) {
      xpmlog(97);
      gcb->status_flags |= 0x2;
    }
  }

  // Calculated items of a set operation or of a filter move to its assignment lists.
  void place_items(sql_node* step) {
    if (step->kind == NK_FIL) {
      place_filter_items(step);
      return;
    }
    sql_node* list = child(step, 0);
    sql_node* obje = nullptr;
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
      sql_node* item = sqwget(list, i);
      if (item == nullptr || item->kind != NK_ASGN || child(item, 0) == nullptr) continue;
      if (obje == nullptr) obje = sqlaloc(gcb, NK_OBJE);
      sqlset(gcb, obje, -1, item);
      sqlset(gcb, list, i, sym_leaf(gcb, as_sym(sqwget(item, 0))->symbol));
    }
    if (obje != nullptr) {
      while (step->count < 7) sqlset(gcb, step, -1, nullptr);
      sqlset(gcb, step, 6, obje);
    }
  }

  void place_filter_items(sql_node* block);

  // Post-order fix-ups: lists of steps that have none of their own, merging.
  void finish() {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      sql_node* step = *it;
      sql_node* in = child(step, 1);
      sql_node* list = child(step, 0);
      if ((list == nullptr || list->count == 0) && is_step(in)) sqlset(gcb, step, 0, copy_targets(child(in, 0)));
      if (step->kind == NK_FIL || is_setop(step)) place_items(step);
    }
    // Inner joins first: a join's list is made of its inputs' lists.
    std::vector<sql_node*> order;
    for (tree_walk w(gcb, top, TRAV_POST); sql_node* n = w.next();)
      if (n->kind == NK_JOIN || n->kind == NK_OTRJ) order.push_back(n);
    for (sql_node* join : order) join_list(join);
    // Lists copied from a join's input could only be made once the join had one.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      sql_node* step = *it;
      sql_node* list = child(step, 0);
      if ((list == nullptr || list->count == 0) && is_step(child(step, 1)))
        sqlset(gcb, step, 0, copy_targets(child(child(step, 1), 0)));
    }
    for (sql_node* step : steps)
      if (step->kind == NK_SORT) order_keys(step);
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) merge_useless(*it);
    for (sql_node* step : steps) sqlcarg(step);
    for (sql_node* join : joins) sqlcarg(join);
  }

  static bool lists_symbol(sql_node* list, sql_symbol* s) {
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
      sql_node* item = sqwget(list, i);
      if (item == nullptr || item->kind != NK_SYM) continue;
      sql_symbol* t = as_sym(item)->symbol;
      if (t == s || (t != nullptr && t->name_length == s->name_length && s->name_length > 0 &&
                     compare_vstr(t->name, t->name_length, s->name, s->name_length) == 0))
        return true;
    }
    return false;
  }

  // ORDER BY keys that are not selected: the sort still needs them, so they are added
  // to the sort's and its input's lists. Under DISTINCT the result may then keep rows
  // that look alike (note 124 and the note status); otherwise note 98. One message.
  void order_keys(sql_node* sort) {
    sql_node* keys = child(sort, 3);
    sql_node* in = child(sort, 1);
    bool said = false;
    for (int32_t i = 0; keys != nullptr && i < keys->count; ++i) {
      sql_node* key = child(sqwget(keys, i), 0);
      // A position: the select-list item it counts to.
      if (key != nullptr && key->kind == NK_LITN && (key->flags & 0x80000) == 0) {
        const auto n = static_cast<int32_t>(leaf_number(key) - 1.0);
        sql_node* item = n >= 0 ? child(child(sort, 0), n) : nullptr;
        if (item != nullptr && item->kind == NK_SYM) {
          key = sym_leaf(gcb, as_sym(item)->symbol);
          sqlset(gcb, sqwget(keys, i), 0, key);
        }
      }
      if (key == nullptr || key->kind != NK_SYM || as_sym(key)->symbol == nullptr) continue;
      sql_symbol* s = as_sym(key)->symbol;
      if (s->kind == SYMK_A && s->owner != nullptr) {
        auto* def = static_cast<sql_node*>(s->owner);
        if (def->kind == NK_SYM && as_sym(def)->symbol != nullptr) s = as_sym(def)->symbol;
      }
      if (lists_symbol(child(sort, 0), s)) continue;
      if (!said) {
        said = true;
        if (in != nullptr && in->kind == NK_UNIQ) {
          if ((gcb->opts.option_bits & OPT_NO_LOOP_NOTE) == 0) xpmlog(124);
          gcb->status_flags |= SQ_NOTE;
        } else {
          xpmlog(98);
        }
      }
      // Down the chain of steps that must carry the key to the sort.
      for (sql_node* at = sort; is_step(at) && !lists_symbol(child(at, 0), s); at = child(at, 1)) {
        if (at->kind == NK_SRC) break;
        sqlset(gcb, child(at, 0), -1, sym_leaf(gcb, s));
      }
    }
  }

  // A filter below the top step with no WHERE and no calculated items adds nothing:
  // its input takes its place and its select list.
  void merge_useless(sql_node* step) {
    if (step == top || step->kind != NK_FIL) return;
    for (int32_t i = 2; i < step->count; ++i)
      if (i != 7 && sqwget(step, i) != nullptr) return;
    sql_node* in = child(step, 1);
    if (!is_step(in) || in->kind == NK_UNIQ || in->kind == NK_SORT || is_setop(in)) return;
    // Every column the filter delivers must come out of its input.
    sql_node* list = child(step, 0);
    sql_node* in_list = child(in, 0);
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
      sql_node* item = sqwget(list, i);
      bool found = false;
      for (int32_t j = 0; in_list != nullptr && j < in_list->count; ++j) {
        sql_node* o = sqwget(in_list, j);
        if (o != nullptr && o->kind == NK_SYM && item != nullptr && item->kind == NK_SYM &&
            as_sym(o)->symbol == as_sym(item)->symbol)
          found = true;
      }
      if (!found) return;
    }
    if ((step->flags & 0x80) != 0 || (in->flags & 0x180) != 0) {
      uint32_t flags = 0;
      void* extra = nullptr;
      tagset_bits tags{};
      sqlphvs(gcb, step, in, &flags, &extra, &tags);
      step->flags = (step->flags & ~0x180u) | (flags & 0x180u);
      step->extra = extra;
      for (int i = 0; i < 8; ++i) step->tags.w[i] |= tags.w[i];
    }
    const int32_t n = in->count;
    for (int32_t i = 1; i < n; ++i) {
      while (step->count <= i) sqlset(gcb, step, -1, nullptr);
      sqlset(gcb, step, i, sqwget(in, i));
    }
    for (int32_t i = n; i < step->count; ++i) sqlset(gcb, step, i, nullptr);
    step->count = n;
    step->kind = in->kind;
    for (sql_node*& j : joins)
      if (j == in) j = step;
  }
};

void reshaper::place_filter_items(sql_node* block) {
  sql_node* list = child(block, 0);
  sql_node* where = child(block, 2);
  int32_t last_early = -1;
  for (int32_t i = 0; list != nullptr && where != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    sql_node* target = item != nullptr && item->kind == NK_ASGN ? sqwget(item, 0) : nullptr;
    if (target == nullptr || target->kind != NK_SYM) continue;
    for (tree_walk w(gcb, where, TRAV_PRE); sql_node* n = w.next();)
      if (n->kind == NK_SYM && as_sym(n)->symbol == as_sym(target)->symbol) last_early = i;
  }
  sql_node* lists[2] = {nullptr, nullptr};
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    if (item == nullptr || item->kind != NK_ASGN) continue;
    sql_node* target = sqwget(item, 0);
    if (target == nullptr || target->kind != NK_SYM) continue;
    sql_node*& into = lists[i <= last_early ? 0 : 1];
    if (into == nullptr) into = sqlaloc(gcb, i <= last_early ? NK_ERLY : NK_ALST);
    sqlset(gcb, into, -1, item);
    sqlset(gcb, list, i, sym_leaf(gcb, as_sym(target)->symbol));
  }
  if (lists[0] == nullptr && lists[1] == nullptr) return;
  while (block->count < 7) sqlset(gcb, block, -1, nullptr);
  if (lists[0] != nullptr) sqlset(gcb, block, 5, lists[0]);
  if (lists[1] != nullptr) sqlset(gcb, block, 6, lists[1]);
}

}  // namespace

int32_t sqldfl_query(SQLGCB* gcb, sql_node* top) {
  if (top == nullptr) return 1;
  reshaper r{gcb, top, {}, 0, {}, {}};
  // Steps that carry a view association say so.
  for (view_association* v = gcb->view_list_head; v != nullptr; v = v->next)
    if (v->skip == 0 && v->node != nullptr && v->node->extra != nullptr) v->node->flags |= 0x80;
  r.collect_columns();
  if (r.refused == 0) {
    // A worklist, outermost step first: every step is reshaped before its inputs.
    std::vector<sql_node*> work{top};
    while (!work.empty() && r.refused == 0) {
      sql_node* step = work.back();
      work.pop_back();
      r.reshape(step, work);
    }
  }
  if (r.refused != 0) {
    xpmlog(288, sqlcode(gcb, r.refused));
    return 0;
  }
  r.finish();
  return 1;
}
