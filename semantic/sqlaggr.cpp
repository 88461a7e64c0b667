// The summary-function pass: every query step, innermost first, is checked for summary
// calls where none may stand (WHERE, GROUP BY), its summary calls are converted (see
// aggr_func.cpp), and the step is reshaped: with summaries it becomes an AGGR step (a
// SELECT DISTINCT a distinct step over one); a GROUP BY without summaries becomes a
// sort of the outermost query or is dropped in an inner one; GROUP BY items naming only
// columns of an enclosing query are removed.
#include "semantic/sqlaggr.h"

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlgroup.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqlsym.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltype.h"

namespace {

constexpr int kMaxDefinitionDepth = 256;  // deeper alias chains are cycles left by an earlier error

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }
bool quiet(const SQLGCB* gcb) { return (gcb->opts.option_bits & OPT_NO_LOOP_NOTE) != 0; }
sql_symbol* sym_of(const sql_node* n) { return n != nullptr && n->kind == NK_SYM ? as_sym(n)->symbol : nullptr; }
sql_node* definition(const sql_symbol* s) { return static_cast<sql_node*>(s->owner); }
int32_t summary_word(sql_node* n) { return n != nullptr && n->kind == NK_FLST ? sqlstat(n) : -1; }

int32_t alias_summary(SQLGCB* gcb, const sql_symbol* alias, sql_node* list, int depth);

// A summary call in the tree, directly or through the definitions of select aliases:
// message 28 and the status word set to the error bit alone.
int32_t summary_in(SQLGCB* gcb, sql_node* tree, sql_node* list, int depth) {
  if (tree == nullptr || depth > kMaxDefinitionDepth) return 0;
  for (tree_walk w(gcb, tree, TRAV_PRE); sql_node* n = w.next();) {
    if (n != tree && is_step(n)) {
      sqlhold(gcb);
      continue;
    }
    if (summary_word(n) >= 0) {
      xpmlog(28);
      gcb->status_flags = SQ_ERROR;
      return 1;
    }
    const sql_symbol* s = sym_of(n);
    if (s != nullptr && s->kind == SYMK_A && alias_summary(gcb, s, list, depth + 1)) return 1;
  }
  return 0;
}

// The select item that defines the alias holds a summary call.
int32_t alias_summary(SQLGCB* gcb, const sql_symbol* alias, sql_node* list, int depth) {
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = type_child(list, i);
    if (item == nullptr || item->kind != NK_ASGN || sym_of(type_child(item, 0)) != alias) continue;
    if (!summary_in(gcb, type_child(item, 1), list, depth)) return 0;
    gcb->status_flags = SQ_ERROR;
    return 1;
  }
  return 0;
}

void mark_item(sql_node* item) {
  if (item == nullptr || item->kind != NK_ASGN) return;
  if (sql_symbol* alias = sym_of(type_child(item, 0))) alias->symbol_class |= kAggrItemHasSummary;
}

// Summary calls of one expression; `parent` and `slot` hold the expression itself.
int32_t convert_in(SQLGCB* gcb, sql_node* step, sql_node* parent, int32_t slot, sql_node* item) {
  sql_node* root = type_child(parent, slot);
  if (root == nullptr) return 0;
  if (const int32_t statistic = summary_word(root); statistic >= 0) {
    mark_item(item);
    aggr_func(gcb, root, statistic, step, parent, slot);
    return 1;
  }
  int32_t found = 0;
  for (tree_walk w(gcb, root, TRAV_PRE); sql_node* n = w.next();) {
    if (is_step(n)) {
      sqlhold(gcb);
      continue;
    }
    const int32_t statistic = summary_word(n);
    if (statistic < 0) continue;
    sql_node* up = nullptr;
    int32_t at = 0;
    sqlup(gcb, &up, &at);
    mark_item(item);
    aggr_func(gcb, n, statistic, step, up, at);
    // The walk goes on from what now stands in the call's place, without entering it.
    if (sql_node* now = type_child(up, at)) sqltrst(gcb, now);
    sqlhold(gcb);
    ++found;
  }
  return found;
}

void trace(SQLGCB* gcb, int32_t message) {
  if ((gcb->opts.debug_bits & DBG_SUMMARY) == 0) return;
  xpselec(0, -1);
  xpmout(message);
  xpselec(0, 0);
  sqltrep(gcb, gcb->current_stmt);
}

// The step's child count ends just after its last non-empty slot.
void trim(sql_node* step) {
  int32_t n = step->count;
  while (n > 0 && type_child(step, n - 1) == nullptr) --n;
  step->count = n;
}

// The outermost query's GROUP BY without summaries: a SORT over the step, the GROUP BY
// items its ascending keys.
void group_to_sort(SQLGCB* gcb, sql_node* step, sql_node* group) {
  sql_node* copy = sqlaloc(gcb, step->kind);
  *copy = *step;
  *step = sql_node{};
  step->kind = NK_SORT;
  sqlset(gcb, step, 0, sqlaloc(gcb, NK_OBJ));
  sqlset(gcb, step, 1, copy);
  group->kind = NK_ORDR;
  for (int32_t i = 0; i < type_child_count(group); ++i) {
    sql_node* key = type_child(group, i);
    if (key == nullptr) continue;
    sql_node* asc = sqlaloc(gcb, NK_ASC);
    sqlset(gcb, asc, 0, key);
    asc->tags = key->tags;
    xowxtgu(&group->tags, &asc->tags);
    sqlset(gcb, group, i, asc);
  }
  sqlset(gcb, step, 3, group);
  step->tags = copy->tags;
  // Decision: an INTO list goes up to the sort, where the select-list pass puts that of
  // an ORDER BY; left on the SELECT below it would be lost.
  if (sql_node* into = type_child(copy, 11)) {
    sqlset(gcb, copy, 11, nullptr);
    trim(copy);
    sqlset(gcb, step, 11, into);
  }
}

void no_summaries(SQLGCB* gcb, sql_node* step, sql_node* parent) {
  sqlmand(gcb, step, 4, step, 2);
  sql_node* group = type_child(step, 3);
  if (group == nullptr) return;
  sqlset(gcb, step, 3, nullptr);
  trim(step);
  if (parent != nullptr && kind_in(parent->kind, NK_STML, NK_STMH)) {
    xpmlog(26);
    if (!quiet(gcb)) gcb->status_flags |= SQ_NOTE;
    group_to_sort(gcb, step, group);
  } else {
    xpmlog(29);
    sqlfret(gcb, &group);
  }
}

// GROUP BY items that name only the enclosing query group nothing here.
void drop_correlated_groups(SQLGCB* gcb, sql_node* step) {
  sql_node* group = type_child(step, 3);
  if (group == nullptr) return;
  int32_t removed = 0;
  for (int32_t i = 0; i < type_child_count(group); ++i) {
    sql_node* item = type_child(group, i);
    if (item == nullptr || refs_corr(gcb, item) != 1) continue;
    sqlfret(gcb, &item);
    sqlset(gcb, group, i, nullptr);
    ++removed;
  }
  if (removed == 0) return;
  gcb->status_flags |= SQ_NOTE;
  if (removed == type_child_count(group)) {
    if (!quiet(gcb)) xpmlog(34);
    sqlfret(gcb, &group);
    sqlset(gcb, step, 3, nullptr);
  } else {
    if (!quiet(gcb)) xpmlog(35);
    sqlcln(gcb, group);
  }
}

// SELECT DISTINCT with summaries: a distinct step over the AGGR.
void split_distinct(SQLGCB* gcb, sql_node* step) {
  sql_node* aggr = sqlaloc(gcb, NK_AGGR);
  *aggr = *step;
  *step = sql_node{};
  step->kind = NK_SELU;
  step->tags = aggr->tags;
  step->type = aggr->type;
  sqlset(gcb, step, 1, aggr);
  copy_uniq_obj(gcb, aggr, step);
  sql_node* list = type_child(aggr, 0);
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = type_child(list, i);
    const sql_symbol* s = sym_of(item);
    if (s != nullptr && s->kind == SYMK_M) as_sym(item)->flags &= ~kAggrModifiedItem;
  }
  if (sql_node* into = type_child(aggr, 11)) {
    sqlset(gcb, aggr, 11, nullptr);
    sqlset(gcb, step, 11, into);
  }
}

void summaries(SQLGCB* gcb, sql_node* step) {
  const bool distinct = step->kind == NK_SELU;
  step->kind = NK_AGGR;
  drop_correlated_groups(gcb, step);
  sqlmand(gcb, step, 4, step, 2);
  aggr_stats(gcb, step);
  if (distinct) split_distinct(gcb, step);
}

// The value of an UPDATE's SET item cannot use a summary result of its own query.
void check_update(SQLGCB* gcb, sql_node* stmt) {
  if (stmt->kind != NK_SUPD) return;
  sql_node* query = type_child(stmt, 0);
  if (query == nullptr || query->kind != NK_AGGR) return;
  sql_node* list = type_child(query, 0);
  for (int32_t i = 1; i < type_child_count(list); ++i) {
    sql_node* value = type_child(type_child(list, i), 1);
    if (value == nullptr || !sqlrsf(gcb, value)) continue;
    xpmlog(37);
    gcb->status_flags |= SQ_ERROR;
  }
}

int32_t corr(SQLGCB* gcb, sql_node* e, int depth) {
  if (e == nullptr || depth > kMaxDefinitionDepth) return 0;
  if (const sql_symbol* s = sym_of(e)) {
    if (s->kind == SYMK_V || s->kind == SYMK_M) return (as_sym(e)->flags & kAggrCorrelated) ? 1 : 0;
    if (s->kind == SYMK_A) return corr(gcb, definition(s), depth + 1);
    return 0;
  }
  for (tree_walk w(gcb, e, TRAV_PRE); sql_node* n = w.next();) {
    if (n != e && is_step(n)) {
      sqlhold(gcb);
      continue;
    }
    const sql_symbol* s = sym_of(n);
    if (s == nullptr) continue;
    if ((s->kind == SYMK_V || s->kind == SYMK_M) && (as_sym(n)->flags & kAggrCorrelated)) return 1;
    if (s->kind == SYMK_A && corr(gcb, definition(s), depth + 1)) return 1;
  }
  return 0;
}

// A clause item that names a select alias as a one-node copy of the item's ASGN becomes
// a copy of the alias reference; false when the item is something else.
bool alias_reference(SQLGCB* gcb, sql_node* holder, int32_t at) {
  sql_node* item = type_child(holder, at);
  sql_node* name = item != nullptr && item->kind == NK_ASGN ? type_child(item, 0) : nullptr;
  if (name == nullptr || name->kind != NK_SYM) return false;
  sqlset(gcb, holder, at, sqlcpy(gcb, name));
  sqlfree(gcb, &item);  // its children are the select item's
  return true;
}

// Decision: resolution hands a GROUP BY or ORDER BY name of a select alias over as a
// one-node copy of the select item's ASGN, sharing its children. Such items become
// references to the alias before the step is looked at: freeing or rewriting the clause
// then leaves the select list alone, the summary the alias names is not taken for one
// standing in the clause, and the grouping tests see the alias.
void alias_clauses(SQLGCB* gcb, sql_node* step) {
  sql_node* clause = type_child(step, 3);
  if (clause == nullptr) return;
  for (int32_t i = 0; i < type_child_count(clause); ++i) {
    if (step->kind != NK_SORT) {
      alias_reference(gcb, clause, i);
      continue;
    }
    sql_node* key = type_child(clause, i);
    if (key != nullptr && (key->kind == NK_ASC || key->kind == NK_DESC)) alias_reference(gcb, key, 0);
  }
}

}  // namespace

int32_t aggr_err(SQLGCB* gcb, sql_node* step, int32_t slot, sql_node* list) {
  return summary_in(gcb, type_child(step, slot), list, 0);
}

int32_t aggr_err_obj(SQLGCB* gcb, sql_node* sym, sql_node* list) {
  const sql_symbol* s = sym_of(sym);
  return s != nullptr && s->kind == SYMK_A ? alias_summary(gcb, s, list, 0) : 0;
}

int32_t aggr_ok(SQLGCB* gcb, sql_node* step, int32_t slot) {
  if (slot == 4) return convert_in(gcb, step, step, 4, nullptr);
  sql_node* list = type_child(step, 0);
  int32_t found = 0;
  for (int32_t i = 0; i < type_child_count(list); ++i) {
    sql_node* item = type_child(list, i);
    found += convert_in(gcb, step, list, i, item);
  }
  return found;
}

int32_t refs_corr(SQLGCB* gcb, sql_node* expression) { return corr(gcb, expression, 0); }

void copy_uniq_obj(SQLGCB* gcb, sql_node* aggr, sql_node* selu) {
  sql_node* from = type_child(aggr, 0);
  sql_node* list = sqlaloc(gcb, NK_OBJ);
  if (from != nullptr) list->type = from->type;
  sqlset(gcb, selu, 0, list);
  for (int32_t i = 0; i < type_child_count(from); ++i) {
    sql_node* item = type_child(from, i);
    if (item == nullptr) continue;
    sql_node* shown = item;
    if (item->kind == NK_ASGN) shown = type_child(item, 0);
    else if (!is_leaf(item)) shown = sqltmxa(gcb, item, nullptr, 0, from, i);
    if (shown != nullptr) sqlset(gcb, list, -1, sqlcpy(gcb, shown));
  }
}

void sqlaggr(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  if (stmt == nullptr) return;
  trace(gcb, 32);
  for (tree_walk w(gcb, stmt, TRAV_POST); sql_node* n = w.next();) {
    if (!is_step(n)) continue;
    sql_node* parent = nullptr;
    int32_t at = 0;
    sqlup(gcb, &parent, &at);
    alias_clauses(gcb, n);
    sql_node* list = type_child(n, 0);
    // Decision: every step is held once handled, also those left unchanged: a step whose
    // calls were converted has new slots the walk must not enter.
    if (aggr_err(gcb, n, 2, list) || aggr_err(gcb, n, 3, list)) {
      sqltrst(gcb, nullptr);
      continue;
    }
    const int32_t found = aggr_ok(gcb, n, 0) + aggr_ok(gcb, n, 4);
    const bool query = n->kind == NK_SLCT || n->kind == NK_SELU;
    if (found > 0 && !query) xpmlog(30);
    else if (found == 0 && query) no_summaries(gcb, n, parent);
    else if (found > 0) summaries(gcb, n);
    sqltrst(gcb, nullptr);
  }
  check_update(gcb, stmt);
  trace(gcb, 33);
}
