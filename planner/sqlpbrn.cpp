// Pre-plan rewrites (`sqlpbrn`), one post-order walk before join determination: an
// ORDER BY whose order nothing above keeps (inside a set operation, a summary, a FROM
// list, another sort, a duplicate elimination or a subquery) is dropped; constant sort
// keys and GROUP BY items are dropped; inputs of a join none of whose columns are used
// leave the join, and a repeat step (REPS) multiplies the rows by their row counts
// instead; an IN or NOT IN against a bare scan of an indexed table becomes a lookup in
// its index (planner/sqlpbrn_inx.cpp).
#include <cstring>
#include <vector>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "records/sql_node.h"
#include "semantic/sqlrewr.h"

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }

void cut_count(sql_node* n) {
  while (n->count > 1 && kid(n, n->count - 1) == nullptr) --n->count;
}

const sql_symbol* produced_symbol(sql_node* item) {
  if (item != nullptr && item->kind == NK_ASGN) item = kid(item, 0);
  return item != nullptr && item->kind == NK_SYM ? as_sym(item)->symbol : nullptr;
}

// Whether the sort produces exactly its input's columns, each matched once.
bool same_columns(sql_node* sort, sql_node* input) {
  sql_node* a = kid(sort, 0);
  sql_node* b = kid(input, 0);
  const int32_t n = a != nullptr ? a->count : 0;
  if (n != (b != nullptr ? b->count : 0)) return false;
  std::vector<bool> used(static_cast<size_t>(n), false);
  for (int32_t i = 0; i < n; ++i) {
    const sql_symbol* s = produced_symbol(sqwget(a, i));
    bool found = false;
    for (int32_t j = 0; j < n && !found; ++j)
      if (!used[static_cast<size_t>(j)] && s != nullptr && produced_symbol(sqwget(b, j)) == s)
        used[static_cast<size_t>(j)] = found = true;
    if (!found) return false;
  }
  return true;
}

// The sort is no longer needed: under the statement its input takes its place when it
// shows the same columns; anywhere else it becomes a filter.
sql_node* eliminate_sort(SQLGCB* gcb, sql_node* parent, int32_t slot, sql_node* sort) {
  sql_node* input = kid(sort, 1);
  if (parent != nullptr && parent->kind == NK_SSEL && input != nullptr && same_columns(sort, input)) {
    sqlset(gcb, parent, slot, input);
    sqlset(gcb, sort, 1, nullptr);
    sqlfret(gcb, &sort);
    return input;
  }
  sql_node* order = kid(sort, 3);
  if (order != nullptr) {
    sqlset(gcb, sort, 3, nullptr);
    sqlfret(gcb, &order);
  }
  sort->kind = NK_FIL;
  cut_count(sort);
  return sort;
}

bool sort_is_needless(const std::vector<sql_node*>& ancestors) {
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    const sql_node* a = *it;
    const uint16_t k = a->kind;
    if (kind_in(k, NK_SETL, NK_SETH) || k == NK_AGGR || k == NK_FROM || k == NK_SORT || k == NK_UNIQ ||
        k == NK_SUBC)
      return true;
    if (!is_step(a)) return false;
  }
  return false;
}

// Constant sort keys and GROUP BY items: marked and dropped, once noted. A sort of
// constants only disappears; a grouping of constants only keeps one of them, so that an
// empty input still gives no group (dropping the grouping would give one row).
sql_node* constant_keys(SQLGCB* gcb, sql_node* parent, int32_t slot, sql_node* n) {
  const bool sort = n->kind == NK_SORT;
  sql_node* keys = kid(n, 3);
  sql_node* input = kid(n, 1);
  if (keys == nullptr || keys->count == 0 || (input != nullptr && input->kind == NK_OTRU)) return n;
  int32_t constant = 0;
  for (int32_t i = 0; i < keys->count; ++i) {
    sql_node* item = sqwget(keys, i);
    sql_node* key = sort ? kid(item, 0) : item;
    if (key == nullptr || sqlcexp(key) == 0) continue;
    item->flags |= kAscConstantKey;
    if (constant++ == 0) xpmlog(sort ? 764 : 763);
  }
  if (constant == 0) return n;
  if (constant == keys->count) {
    if (sort) return eliminate_sort(gcb, parent, slot, n);
    for (int32_t i = 1; i < keys->count; ++i) {
      sql_node* item = sqwget(keys, i);
      sqlset(gcb, keys, i, nullptr);
      sqlfret(gcb, &item);
    }
    sqlcln(gcb, keys);
    return n;
  }
  for (int32_t i = 0; i < keys->count; ++i) {
    sql_node* item = sqwget(keys, i);
    if (item == nullptr || (item->flags & kAscConstantKey) == 0) continue;
    sqlset(gcb, keys, i, nullptr);
    sqlfret(gcb, &item);
  }
  sqlcln(gcb, keys);
  return n;
}

int32_t table_rows(sql_node* src) {
  sql_node* t = kid(src, 1);
  const ds_ref* r = t != nullptr && t->kind == NK_TABL ? as_tabl(t)->ref : nullptr;
  if (r == nullptr) return -1;
  return r->row_count > 0 ? 1 : 0;
}

// Inputs of the step that deliver no column leave it for a repeat step that counts
// their rows; -1 for an internal inconsistency.
int32_t repeat_step(SQLGCB* gcb, sql_node* parent, int32_t slot, sql_node* step, sql_node** out) {
  *out = step;
  sql_node* in = kid(step, 1);
  if (in == nullptr) return 0;
  const bool list = in->kind == NK_FROM;
  const int32_t n = list ? in->count : 1;
  sql_node* reps = nullptr;
  sql_node* moved = nullptr;
  int32_t remaining = n;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* input = list ? sqwget(in, i) : in;
    if (!is_step(input)) continue;
    sql_node* items = kid(input, 0);
    if (items == nullptr || items->count > 0) continue;
    if (input->kind == NK_SRC) {
      sql_node* t = kid(input, 1);
      const ds_ref* r = t != nullptr && t->kind == NK_TABL ? as_tabl(t)->ref : nullptr;
      if (r == nullptr || r->handle == nullptr) {
        xpmlog(264, i);
        gcb->status_flags |= SQ_INTERNAL;
        return -1;
      }
      if (step->kind == NK_FIL && (table_rows(input) <= 0 || kid(input, 2) != nullptr || kid(input, 3) != nullptr))
        continue;
    }
    if (reps == nullptr) {
      reps = sqlaloc(gcb, NK_REPS);
      reps->tags = step->tags;
      moved = sqlaloc(gcb, NK_FROM);
    }
    if (input->kind == NK_SORT && input->count == 4) {
      sql_node* order = kid(input, 3);
      sqlset(gcb, input, 3, nullptr);
      if (order != nullptr) sqlfret(gcb, &order);
      input->kind = NK_FIL;
      cut_count(input);
    }
    sqlset(gcb, moved, -1, input);
    xowxtgu(&moved->tags, &input->tags);
    if (list) sqlset(gcb, in, i, nullptr);
    else sqlset(gcb, step, 1, nullptr);
    --remaining;
  }
  if (reps == nullptr) return 0;
  if (list) sqlcln(gcb, in);
  for (int32_t i = 0; i < 12; ++i) sqlset(gcb, reps, i, nullptr);
  sqlset(gcb, reps, 0, kid(step, 0) != nullptr ? sqlcpy(gcb, kid(step, 0)) : sqlaloc(gcb, NK_OBJ));
  if (moved->count == 1) {
    sql_node* only = sqwget(moved, 0);
    sqlset(gcb, moved, 0, nullptr);
    moved->count = 0;
    sqlfree(gcb, &moved);
    sqlset(gcb, reps, 3, only);
  } else {
    sqlset(gcb, reps, 3, moved);
  }
  if (remaining > 0) {
    if (step->kind == NK_JOIN && list && in->count == 1) {
      // A join of one input: a filter over it, or nothing when it has no condition.
      if (kid(step, 2) != nullptr || kid(step, 3) != nullptr) {
        if (kid(step, 3) != nullptr) sqlmand(gcb, step, 3, step, 2);
        sql_node* only = sqwget(in, 0);
        sqlset(gcb, in, 0, nullptr);
        in->count = 0;
        sqlfree(gcb, &in);
        sqlset(gcb, step, 1, only);
        step->kind = NK_FIL;
        sqlset(gcb, reps, 1, step);
      } else {
        for (int32_t k : {5, 6}) {
          sqlset(gcb, reps, k, kid(step, k));
          if (step->count > k) sqlset(gcb, step, k, nullptr);
        }
        sql_node* only = sqwget(in, 0);
        sqlset(gcb, in, 0, nullptr);
        sqlset(gcb, reps, 1, only);
      }
    } else {
      sqlset(gcb, reps, 1, step);
    }
  } else {
    for (int32_t k : {5, 6}) {
      sqlset(gcb, reps, k, kid(step, k));
      if (step->count > k) sqlset(gcb, step, k, nullptr);
    }
  }
  if (step->count > 11 && kid(step, 11) != nullptr) {
    sqlset(gcb, reps, 11, kid(step, 11));
    sqlset(gcb, step, 11, nullptr);
  }
  cut_count(reps);
  sqlset(gcb, parent, slot, reps);
  *out = reps;
  return 0;
}

struct walker {
  SQLGCB* gcb;
  std::vector<sql_node*> ancestors;
  int32_t result = 0;
  int32_t notes = 0;

  void visit(sql_node* parent, int32_t slot, sql_node* n) {
    if (n == nullptr || result != 0) return;
    if (holds_children(n) && !literal_rows_marked(n)) {
      ancestors.push_back(n);
      for (int32_t i = 0; i < n->count && result == 0; ++i) visit(n, i, sqwget(n, i));
      ancestors.pop_back();
    }
    if (result != 0 || parent == nullptr) return;
    if (n->kind == NK_IN || n->kind == NK_NIN) {
      if (do_transform(gcb, n, notes) != 0) result = -1;
      return;
    }
    if (n->kind == NK_SORT && sort_is_needless(ancestors)) {
      n = eliminate_sort(gcb, parent, slot, n);
    }
    if ((n->kind == NK_SORT || (n->kind == NK_AGGR && kid(n, 3) != nullptr)) && kid(n, 3) != nullptr)
      n = constant_keys(gcb, parent, slot, n);
    if ((n->kind == NK_FIL && kid(n, 2) == nullptr && kid(n, 3) == nullptr) || n->kind == NK_JOIN) {
      sql_node* made = nullptr;
      if (repeat_step(gcb, parent, slot, n, &made) != 0) result = -1;
    }
  }
};

}  // namespace

int32_t sqlpbrn(SQLGCB* gcb) {
  walker w{gcb, {}, 0, planner_notes() ? 1 : 0};
  w.visit(nullptr, 0, gcb->current_stmt);
  return w.result;
}
