// Join determination (`sqlpjd`): every step of the statement gets its size estimates,
// bottom-up, and every inner join of several inputs becomes a tree of two-input joins.
// A step over a FROM list of several inputs is the join of those inputs: a filter over
// them becomes the join itself, any other step gets a join put below it. The join order
// is greedy: the best comparison (an equality between columns of two inputs first, then
// the smallest estimate) decides which two inputs are joined next; without one, the two
// smallest inputs are. Each two-input join takes the conditions its inputs cover, and
// the equalities between columns of its two inputs become its join keys. Outer joins
// are normalised so that the preserved input is the right one.
#include "planner/sqlpjd.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "planner/dfr.h"
#include "planner/sqlbld.h"
#include "planner/sqlgph.h"
#include "planner/sqlmagic.h"
#include "planner/sqlpsize.h"
#include "records/sql_node.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltagn.h"
#include "semantic/sqltrav.h"

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

bool is_comparison(const sql_node* c) { return c != nullptr && kind_in(c->kind, NK_CLO, NK_CHI) && c->count >= 2; }

QxSt* record(SQLGCB* gcb, sql_node* n) {
  QxSt* st = qx_step(n);
  if (st != nullptr && std::memcmp(st->tag, "QxSt", 4) == 0) return st;
  st = sqxstep(gcb, n);
  st->plan_node = n;
  return st;
}

double bytes_of(SQLGCB* gcb, sql_node* n) { return n != nullptr ? record(gcb, n)->est_bytes : 0; }
double rows_of(SQLGCB* gcb, sql_node* n) { return n != nullptr ? record(gcb, n)->est_rows : 0; }

// The position of the input whose tag set covers every table of `tags`; -1 for none
// (also for an empty set: a constant belongs to no input).
int32_t covering(const tagset_bits& tags, sql_node* from) { return sqltgff(&tags, from); }

void cleanup_step(sql_node* step) {
  while (step->count > 1 && kid(step, step->count - 1) == nullptr) --step->count;
}

// Compacts and simplifies the AND in slot `slot` of `node`.
void tidy_slot(SQLGCB* gcb, sql_node* node, int32_t slot) {
  sql_node* c = kid(node, slot);
  if (c == nullptr || c->kind != NK_LAND) return;
  sqlset(gcb, node, slot, nullptr);
  sqlset(gcb, node, slot, simp_and(gcb, c));
}

// The conjuncts of a condition slot: the children of its AND, or the single condition.
int32_t conjunct_count(sql_node* w) { return w == nullptr ? 0 : w->kind == NK_LAND ? w->count : 1; }
sql_node* conjunct(sql_node* w, int32_t i) { return w->kind == NK_LAND ? sqwget(w, i) : w; }

// Moves conjunct i of slot `slot` of `from` into slot `to_slot` of `to`.
void move_conjunct(SQLGCB* gcb, sql_node* from, int32_t slot, int32_t i, sql_node* to, int32_t to_slot) {
  sql_node* w = kid(from, slot);
  if (w->kind == NK_LAND) sqlmand(gcb, w, i, to, to_slot);
  else sqlmand(gcb, from, slot, to, to_slot);
}

double estimate_of(SQLGCB* gcb, sql_node* from, sql_node* join, int32_t cls) {
  double e = 1;
  for (int32_t i = 0; i < from->count; ++i) e = careful_mult(e, rows_of(gcb, sqwget(from, i)));
  e = careful_mult(e, guess_lrecl(join));
  if (cls != 0) e = careful_mult(e, cls == 9 ? 0.1 : 0.9);
  return std::ceil(e);
}

}  // namespace

int32_t join_class(SQLGCB* gcb, sql_node* c, sql_node* from, sql_node* join, double* estimate) {
  int32_t cls = 5;
  if (is_comparison(c)) {
    sql_node* l = kid(c, 0);
    sql_node* r = kid(c, 1);
    const int32_t a = l != nullptr ? covering(l->tags, from) : -1;
    const int32_t b = r != nullptr ? covering(r->tags, from) : -1;
    const bool columns = l != nullptr && r != nullptr && l->kind == NK_SYM && r->kind == NK_SYM;
    if (c->kind == NK_CEQ && columns && a >= 0 && b >= 0 && a != b)
      cls = 9;
    else if (c->kind == NK_CEQ && !columns && l != nullptr && r != nullptr && ej_transformable(gcb, c, from, join))
      cls = 9;
    else if (l != nullptr && r != nullptr && xowxtgd(&l->tags, &r->tags))
      cls = 7;
  }
  if (estimate != nullptr) *estimate = estimate_of(gcb, from, join, is_comparison(c) ? cls : 0);
  return cls;
}

namespace {

bool delivers(sql_node* input, const sql_symbol* s) {
  sql_node* list = kid(input, 0);
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    if (item != nullptr && item->kind == NK_ASGN) item = kid(item, 0);
    if (item == nullptr || item->kind != NK_SYM) continue;
    const sql_symbol* t = as_sym(item)->symbol;
    if (t == s || (t != nullptr && t->kind == SYMK_M && stood_for(t) == s)) return true;
  }
  return false;
}

// Whether a step computes the column in one of its own assignment lists, which it does
// only after (or beside) its WHERE.
bool computes(sql_node* step, const sql_symbol* s) {
  for (int32_t slot : {5, 6, 8}) {
    sql_node* list = kid(step, slot);
    for (int32_t i = 0; list != nullptr && holds_children(list) && i < list->count; ++i) {
      sql_node* item = sqwget(list, i);
      sql_node* target = item != nullptr && item->kind == NK_ASGN ? kid(item, 0) : item;
      if (target != nullptr && target->kind == NK_SYM && as_sym(target)->symbol == s) return true;
    }
  }
  return false;
}

// Whether the condition can be evaluated from the rows of the given inputs alone: every
// column it names is one they deliver (not, say, a CALCULATED column of the step above),
// and it holds no subquery. Moved into an input itself (`y` null), it may not name a
// column that input computes: the input's WHERE comes before those.
// Whether every column the condition names is one that an input of the list delivers
// (and the condition holds no subquery).
bool computable_from_list(sql_node* c, sql_node* from) {
  if (c == nullptr) return true;
  if (c->kind == NK_SUBC) return false;
  if (c->kind == NK_SYM) {
    const sql_symbol* s = as_sym(c)->symbol;
    if (s == nullptr) return true;
    for (int32_t i = 0; i < from->count; ++i)
      if (sql_node* input = sqwget(from, i); input != nullptr && delivers(input, s)) return true;
    return false;
  }
  if (!holds_children(c)) return true;
  for (int32_t i = 0; i < c->count; ++i)
    if (!computable_from_list(sqwget(c, i), from)) return false;
  return true;
}

bool computable(sql_node* c, sql_node* x, sql_node* y) {
  if (c == nullptr) return true;
  if (c->kind == NK_SUBC) return false;
  if (c->kind == NK_SYM) {
    const sql_symbol* s = as_sym(c)->symbol;
    if (s == nullptr) return true;
    if (y == nullptr) return delivers(x, s) && !computes(x, s);
    return delivers(x, s) || delivers(y, s);
  }
  if (!holds_children(c)) return true;
  for (int32_t i = 0; i < c->count; ++i)
    if (!computable(sqwget(c, i), x, y)) return false;
  return true;
}

// The inputs that cannot compute a condition of their own keep it at the join.
bool keeps_conditions_out(const sql_node* input) {
  return input->kind != NK_FIL && input->kind != NK_JOIN;
}

// An equality side that is an expression of one input becomes a computed column of it,
// so that the equality can be a key.
void computed_sides(SQLGCB* gcb, sql_node* join, sql_node* c) {
  sql_node* from = kid(join, 1);
  if (c == nullptr || c->kind != NK_CEQ || (c->flags2 & kKeptAsWritten) != 0 || c->count < 2) return;
  for (int32_t k = 0; k < 2; ++k) {
    sql_node* side = kid(c, k);
    if (side == nullptr || is_leaf(side) || xowxtgm(&side->tags)) continue;
    const int32_t at = covering(side->tags, from);
    if (at < 0) continue;
    sql_node* input = sqwget(from, at);
    if (!computable(side, input, input)) continue;
    make_ass(gcb, c, k, input);
  }
}

// Single-input conditions of an inner join go into that input where it takes them; the
// others get computed columns for their sides of one input.
void move_exp(SQLGCB* gcb, sql_node* join, int32_t slot, bool outer) {
  sql_node* from = kid(join, 1);
  sql_node* w = kid(join, slot);
  if (w == nullptr) return;
  bool moved = false;
  for (int32_t i = conjunct_count(w) - 1; i >= 0; --i) {
    sql_node* c = conjunct(w, i);
    if (c == nullptr) continue;
    const int32_t at = outer || xowxtgm(&c->tags) ? -1 : covering(c->tags, from);
    sql_node* input = at >= 0 ? sqwget(from, at) : nullptr;
    if (input == nullptr || keeps_conditions_out(input) || !computable(c, input, nullptr)) {
      if (at < 0) computed_sides(gcb, join, c);
      continue;
    }
    while (input->count < 3) sqlset(gcb, input, input->count, nullptr);
    move_conjunct(gcb, join, slot, i, input, 2);
    moved = true;
    if (w->kind != NK_LAND) break;
  }
  if (moved) tidy_slot(gcb, join, slot);
}

// The two inputs at `a` and `b` of the list of `join` make one new two-input join that
// takes every condition of the join they cover; it replaces them in the list.
sql_node* push_join(SQLGCB* gcb, int32_t a, int32_t b, sql_node* join) {
  sql_node* from = kid(join, 1);
  if (a > b) std::swap(a, b);
  sql_node* x = sqwget(from, a);
  sql_node* y = sqwget(from, b);
  if (bytes_of(gcb, y) < bytes_of(gcb, x)) std::swap(x, y);
  tagset_bits t = x->tags;
  xowxtgu(&t, &y->tags);
  if (gcb->opts.debug_bits & 0x10) {
    char text[80], first[12], second[12];
    std::snprintf(first, sizeof first, "%d", a);
    std::snprintf(second, sizeof second, "%d", b);
    xpmlog(279, xowxtgp(&t, 256, text, sizeof text), first, second);
  }
  sql_node* pair = sqlaloc(gcb, NK_FROM);
  sqlset(gcb, pair, 0, x);
  sqlset(gcb, pair, 1, y);
  pair->tags = t;
  sql_node* made = sqlaloc(gcb, NK_JOIN);
  made->flags |= join->flags & 0x4;
  made->tags = t;
  sql_node* list = sqlaloc(gcb, NK_OBJ);
  sqlset(gcb, made, 0, list);
  sqlset(gcb, made, 1, pair);
  sqlset(gcb, made, 2, nullptr);
  record(gcb, made);
  sqlset(gcb, from, a, nullptr);
  sqlset(gcb, from, b, made);
  sqlcln(gcb, from);
  // Every condition the pair covers moves in: equalities between the two as keys.
  sql_node* w = kid(join, 2);
  for (int32_t i = conjunct_count(w) - 1; w != nullptr && i >= 0; --i) {
    sql_node* c = conjunct(w, i);
    if (c == nullptr || !xowxtgc(&t, &c->tags) || !computable(c, x, y)) continue;
    const int32_t slot = join_class(gcb, c, pair, made, nullptr) == 9 ? 3 : 2;
    move_conjunct(gcb, join, 2, i, made, slot);
    if (w->kind != NK_LAND) break;
  }
  pjd_flush_written(gcb);
  tidy_slot(gcb, join, 2);
  // The columns of both inputs, once each.
  for (sql_node* input : {x, y}) {
    sql_node* items = kid(input, 0);
    for (int32_t i = 0; items != nullptr && i < items->count; ++i) {
      sql_node* item = sqwget(items, i);
      if (item == nullptr || item->kind != NK_SYM) continue;
      bool listed = false;
      for (int32_t j = 0; j < list->count && !listed; ++j)
        listed = sqwget(list, j) != nullptr && as_sym(sqwget(list, j))->symbol == as_sym(item)->symbol;
      if (listed) continue;
      sql_node* copy = sqlcpy(gcb, item);
      sqlset(gcb, list, -1, copy);
      xowxtgu(&list->tags, &copy->tags);
    }
  }
  pjd_do_join(gcb, made);
  return made;
}

// The two inputs with the smallest estimated bytes.
void push_smallest(SQLGCB* gcb, sql_node* join) {
  sql_node* from = kid(join, 1);
  int32_t first = -1, second = -1;
  for (int32_t i = 0; i < from->count; ++i) {
    const double b = bytes_of(gcb, sqwget(from, i));
    if (first < 0 || b < bytes_of(gcb, sqwget(from, first))) {
      second = first;
      first = i;
    } else if (second < 0 || b < bytes_of(gcb, sqwget(from, second))) {
      second = i;
    }
  }
  push_join(gcb, first, second, join);
}

// A comparison with a side over several inputs: two of those inputs are joined first,
// so that the side can be computed by that join.
void push_complex(SQLGCB* gcb, sql_node* join, const tagset_bits& side) {
  sql_node* from = kid(join, 1);
  int32_t a = -1, b = -1;
  for (int32_t i = 0; i < from->count && b < 0; ++i) {
    sql_node* input = sqwget(from, i);
    if (xowxtgd(&input->tags, &side)) continue;
    if (a < 0) a = i;
    else b = i;
  }
  if (b < 0) push_smallest(gcb, join);
  else push_join(gcb, a, b, join);
}

void mk0_smaller(SQLGCB* gcb, sql_node* from) {
  if (from->count == 2 && bytes_of(gcb, sqwget(from, 1)) < bytes_of(gcb, sqwget(from, 0)))
    std::swap(from->child[0], from->child[1]);
}

// Greedy ordering of a join's inputs down to two, then the join itself.
void categorize(SQLGCB* gcb, sql_node* join) {
  sql_node* from = kid(join, 1);
  while (from->count > 2) {
    int32_t best_class = 0;
    double best_estimate = 0;
    sql_node* best = nullptr;
    sql_node* w = kid(join, 2);
    for (int32_t i = 0; i < conjunct_count(w); ++i) {
      sql_node* c = conjunct(w, i);
      if (!is_comparison(c)) continue;
      sql_node* l = kid(c, 0);
      sql_node* r = kid(c, 1);
      // A comparison with a constant, or with both sides in one input, joins nothing.
      if (l == nullptr || r == nullptr || xowxtgm(&l->tags) || xowxtgm(&r->tags)) continue;
      const int32_t a = covering(l->tags, from), b = covering(r->tags, from);
      if (a >= 0 && a == b) continue;
      if (!xowxtgd(&l->tags, &r->tags)) continue;
      double e = 0;
      const int32_t cls = join_class(gcb, c, from, join, &e);
      if (cls > best_class || (cls == best_class && e < best_estimate)) {
        best_class = cls;
        best_estimate = e;
        best = c;
      }
    }
    pjd_flush_written(gcb);
    if (best == nullptr) {
      push_smallest(gcb, join);
      continue;
    }
    sql_node* l = kid(best, 0);
    sql_node* r = kid(best, 1);
    const int32_t a = covering(l->tags, from), b = covering(r->tags, from);
    if (a < 0) push_complex(gcb, join, l->tags);
    else if (b < 0) push_complex(gcb, join, r->tags);
    else push_join(gcb, a, b, join);
  }
  mk0_smaller(gcb, from);
  pjd_do_join(gcb, join);
}

// The join kind of the step from its join-type leaf (slot 4): 0 inner, 1 one side
// preserved, 2 both, plus 0x8 for the standard's missing-value rules. A one-sided outer
// join keeps its preserved input on the right: the leaf's tag set names that input's
// tables (where both or neither input has them, the code says which side it was).
void set_join_kind(sql_node* join, QxSt* st) {
  sql_node* tag = kid(join, 4);
  if (tag == nullptr || tag->kind != NK_JTAG) return;
  const int32_t code = as_jtag(tag)->code % 100;
  uint32_t kind = 0;
  if (join->kind == NK_OTRJ && code % 10 == 3) kind = 2;
  if (join->kind == NK_OTRJ && (code % 10 == 1 || code % 10 == 2)) {
    kind = 1;
    sql_node* inputs = kid(join, 1);
    if (inputs != nullptr && inputs->kind == NK_FROM && inputs->count == 2) {
      sql_node* left = sqwget(inputs, 0);
      sql_node* right = sqwget(inputs, 1);
      bool left_kept = code % 10 == 1;
      const bool l = left != nullptr && xowxtgc(&left->tags, &tag->tags);
      const bool r = right != nullptr && xowxtgc(&right->tags, &tag->tags);
      if (l != r) left_kept = l;
      if (left_kept) std::swap(inputs->child[0], inputs->child[1]);
    }
  }
  if (code >= 10) kind |= 0x8;
  st->join_kind = kind;
}

// An early-evaluated assignment moves to the nested join that covers its column.
void fix_earlylist(SQLGCB* gcb, sql_node* join) {
  sql_node* early = kid(join, 5);
  sql_node* from = kid(join, 1);
  if (early == nullptr || from == nullptr) return;
  bool moved = false;
  for (int32_t i = 0; i < early->count; ++i) {
    sql_node* item = sqwget(early, i);
    if (item == nullptr) continue;
    if (item->kind != NK_ASGN) {
      xebug("sqlpjd: expecting ASGN.");
      gcb->status_flags |= SQ_RESOLVE;
      continue;
    }
    sql_node* target = kid(item, 0);
    for (int32_t k = 0; target != nullptr && k < from->count; ++k) {
      sql_node* input = sqwget(from, k);
      if (input == nullptr || input->kind != NK_JOIN || !xowxtgc(&input->tags, &target->tags)) continue;
      while (input->count < 6) sqlset(gcb, input, input->count, nullptr);
      if (kid(input, 5) == nullptr) sqlset(gcb, input, 5, sqlaloc(gcb, NK_ERLY));
      sqlset(gcb, kid(input, 5), -1, item);
      sql_node* list = kid(input, 0);
      if (list != nullptr) sqlset(gcb, list, -1, sqlcpy(gcb, target));
      sqlset(gcb, early, i, nullptr);
      moved = true;
      break;
    }
  }
  if (!moved) return;
  sqlcln(gcb, early);
  if (early->count == 0) {
    sqlset(gcb, join, 5, nullptr);
    sqlfree(gcb, &early);
    cleanup_step(join);
  }
  for (int32_t k = 0; k < from->count; ++k)
    if (sql_node* input = sqwget(from, k); input != nullptr && input->kind == NK_JOIN) fix_earlylist(gcb, input);
}

// A step over a FROM list of several inputs reads their join: a filter becomes that join,
// any other step reads a new join of them. A list of one input is replaced by it.
void make_join(SQLGCB* gcb, sql_node* step) {
  sql_node* from = kid(step, 1);
  if (from->count == 1) {
    sql_node* only = sqwget(from, 0);
    sqlset(gcb, from, 0, nullptr);
    from->count = 0;
    sqlset(gcb, step, 1, only);
    sqlfree(gcb, &from);
    return;
  }
  if (step->kind == NK_FIL) {
    // The filter itself is the join: its WHERE, its computed columns and its select
    // list (which a WHERE may refer to by CALCULATED) stay where they are.
    step->kind = NK_JOIN;
    return;
  }
  sql_node* join = sqlaloc(gcb, NK_JOIN);
  sql_node* list = sqlaloc(gcb, NK_OBJ);
  for (int32_t m = 0; m < from->count; ++m) {
    sql_node* items = kid(sqwget(from, m), 0);
    for (int32_t i = 0; items != nullptr && i < items->count; ++i) {
      sql_node* item = sqwget(items, i);
      if (item == nullptr || item->kind != NK_SYM) continue;
      sql_node* copy = sqlcpy(gcb, item);
      sqlset(gcb, list, -1, copy);
      xowxtgu(&list->tags, &copy->tags);
    }
  }
  sqlset(gcb, join, 0, list);
  sqlset(gcb, join, 1, from);
  sqlset(gcb, join, 2, nullptr);
  join->tags = from->tags;
  sqlset(gcb, step, 1, join);
  // The step's WHERE is tested on the joined rows: the conjuncts that name only columns
  // of the inputs go to the join, where its comparisons join the inputs instead of
  // filtering every combination of their rows.
  sql_node* w = kid(step, 2);
  for (int32_t i = conjunct_count(w) - 1; w != nullptr && i >= 0; --i) {
    sql_node* c = conjunct(w, i);
    if (c == nullptr || !computable_from_list(c, from)) continue;
    move_conjunct(gcb, step, 2, i, join, 2);
    if (w->kind != NK_LAND) break;
  }
  tidy_slot(gcb, step, 2);
  cleanup_step(step);
  pjd_join(gcb, join);
}

bool reads_a_list(const sql_node* n) {
  if (n->kind == NK_JOIN || n->kind == NK_OTRJ || n->kind == NK_REPS || kind_in(n->kind, NK_SETL, NK_SETH)) return false;
  sql_node* in = node_child(n, 1);
  return in != nullptr && in->kind == NK_FROM && in->count > 0;
}

}  // namespace

void pjd_do_join(SQLGCB* gcb, sql_node* join) {
  const bool outer = join->kind == NK_OTRJ;
  move_exp(gcb, join, 2, outer);
  sql_node* from = kid(join, 1);
  sql_node* w = kid(join, 2);
  for (int32_t i = conjunct_count(w) - 1; w != nullptr && from != nullptr && i >= 0; --i) {
    sql_node* c = conjunct(w, i);
    if (c == nullptr || join_class(gcb, c, from, join, nullptr) != 9) continue;
    while (join->count < 4) sqlset(gcb, join, join->count, nullptr);
    move_conjunct(gcb, join, 2, i, join, 3);
    if (w->kind != NK_LAND) break;
  }
  pjd_flush_written(gcb);
  tidy_slot(gcb, join, 2);
  move_exp(gcb, join, 3, outer);
  tidy_slot(gcb, join, 3);
  cleanup_step(join);
  guess_size(gcb, join, record(gcb, join));
}

sql_node* pjd_push_join(SQLGCB* gcb, int32_t a, int32_t b, sql_node* join) { return push_join(gcb, a, b, join); }

void pjd_categorize(SQLGCB* gcb, sql_node* join) { categorize(gcb, join); }

// The inputs of an inner join of several tables are sized before the join is ordered,
// and a condition on one table written among the join's conditions would otherwise be
// tested on every joined pair of rows, after the join. Each one that the table's scan can
// test by itself moves into that scan before the join is ordered (so the estimates, the
// order and the join methods see the rows that pass it), and the scan is sized again.
// Not under the missing-value rules of an ANSI join, whose comparisons differ from the
// scan's.
namespace {
void place_in_scans(SQLGCB* gcb, sql_node* join, const QxSt* st) {
  sql_node* from = kid(join, 1);
  if (join->kind != NK_JOIN || (st->join_kind & 0x8) != 0 || kid(join, 2) == nullptr) return;
  for (int32_t i = 0; i < from->count; ++i) {
    sql_node* input = sqwget(from, i);
    if (input == nullptr || input->kind != NK_SRC || kid(join, 2) == nullptr) continue;
    if (dfr_src_of_join(gcb, join, input) > 0) guess_size(gcb, input, record(gcb, input));
  }
}
}  // namespace

void pjd_join(SQLGCB* gcb, sql_node* join) {
  QxSt* st = record(gcb, join);
  set_join_kind(join, st);
  sql_node* from = kid(join, 1);
  if (join->kind == NK_OTRJ || from == nullptr || from->kind != NK_FROM || from->count < 2) {
    if (join->kind == NK_OTRJ) pjd_do_join(gcb, join);
    else guess_size(gcb, join, st);
    return;
  }
  place_in_scans(gcb, join, st);
  graph_ops ops{};
  list_ops lists{};
  sqlgphi(&ops, &lists);
  graph* g = nullptr;
  int32_t equality = 0;
  pjd_construct_graph(gcb, &ops, &g, join, &equality);
  int32_t finished = 0;
  if (g != nullptr) {
    if (from->count >= 3 && equality && pjd_analyze_graph(gcb, &ops, g, join, &finished) != 0)
      xebug("%nsqlpjd: analyze_graph() failed.");
    ops.destroy_graph(gcb, &ops, &g, &pjd_free_predicates);
  }
  if (!finished) categorize(gcb, join);
  if (kid(join, 5) != nullptr) fix_earlylist(gcb, join);
}

void sqlpjd(SQLGCB* gcb) {
  plan_magic magic;
  fishmagic(gcb, &magic);
  std::vector<sql_node*> steps;
  for (tree_walk w(gcb, gcb->current_stmt, TRAV_POST); sql_node* n = w.next();)
    if (kind_in(n->kind, NK_STLO, NK_STHI)) steps.push_back(n);
  for (sql_node* n : steps) {
    if (reads_a_list(n)) make_join(gcb, n);
    QxSt* st = record(gcb, n);
    switch (n->kind) {
      case NK_REPS: {
        sql_node* inputs = kid(n, 3);
        if (inputs == nullptr) {
          xpmlog(275);
          gcb->plan_magic_factors = nullptr;
          return;
        }
        const int32_t count = inputs->kind == NK_FROM ? inputs->count : 1;
        for (int32_t i = 0; i < count; ++i) {
          sql_node* input = inputs->kind == NK_FROM ? sqwget(inputs, i) : inputs;
          if (input != nullptr && kind_in(input->kind, NK_STLO, NK_STHI)) record(gcb, input)->planner_flags |= 0x4;
        }
        guess_size(gcb, n, st);
        break;
      }
      case NK_JOIN:
      case NK_OTRJ:
        pjd_join(gcb, n);
        break;
      default:
        guess_size(gcb, n, st);
        break;
    }
  }
  gcb->plan_magic_factors = nullptr;
}
