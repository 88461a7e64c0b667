// Derived conditions of an inner join and their placement. When the join compares a
// column x of one input with a column y of another (x = y, x < y, ...), a restriction of
// x to constants (x > 5, x IN (1, 2), x IS MISSING) also restricts y: the restriction is
// copied with y in place of x, flagged as derived, and placed in the lowest step of y's
// input that has y and may test it, so that rows are dropped before the join. Derived
// conditions are never a source of further derivations, so restrictions do not travel
// around a cycle of joins. Comparisons with a constant are first brought into a normal
// form, the column on the left. A calculated column takes its conditions in the step
// that calculates it, which then computes it (and the calculated columns it reads)
// before its conditions instead of after them; it never reaches a table scan.
//
// A restriction is looked for in the input itself and, failing that, among the join's own
// conditions on that input: a condition on a table scan input stays at the join until the
// plan is built, and it restricts the column as well there.
//
// Placement never goes into an outer join: its conditions decide which rows are matched,
// not which rows are kept, so a derived condition there could turn a pair into an
// unmatched row. A filter above the outer join takes it instead; nothing is derived into
// the null-supplying side of a full join.
#include <cstring>
#include <vector>

#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "planner/sqlpjd.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltagn.h"
#include "semantic/sqltree.h"
#include "semantic/sqltrav.h"

namespace {

sql_node* kid(sql_node* n, int32_t i) {
  return n != nullptr && holds_children(n) && i >= 0 && i < n->count ? sqwget(n, i) : nullptr;
}

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }
bool is_comparison(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_CLO, NK_CHI); }
bool is_column(const sql_node* n) { return n != nullptr && (n->kind == NK_NAME || n->kind == NK_SYM); }

// The conjuncts of a condition slot, in order.
std::vector<sql_node*> conjuncts_of(sql_node* slot) {
  std::vector<sql_node*> out;
  if (slot == nullptr) return out;
  if (slot->kind != NK_LAND) {
    out.push_back(slot);
    return out;
  }
  for (int32_t i = 0; i < slot->count; ++i)
    if (sql_node* c = sqwget(slot, i)) out.push_back(c);
  return out;
}

const sql_symbol* resolved(const sql_node* sym) {
  const sql_symbol* s = as_sym(sym)->symbol;
  if (s != nullptr && s->kind == SYMK_M && stood_for(s) != nullptr) return stood_for(s);
  return s;
}

// A column whose restrictions may be derived and placed: a table, dictionary-table,
// carried-up or calculated column.
bool derivable_column(const sql_node* n) {
  if (n == nullptr || n->kind != NK_SYM) return false;
  const sql_symbol* s = as_sym(n)->symbol;
  return s != nullptr && (s->kind == SYMK_V || s->kind == SYMK_M || s->kind == SYMK_B || s->kind == SYMK_A);
}

bool calculated(const sql_node* x) { return as_sym(x)->symbol->kind == SYMK_A; }

// The item of a step's assignment list (slot 5 early, 6 per row) that assigns the
// calculated column x, or -1.
int32_t assignment_of(sql_node* step, int32_t slot, const sql_symbol* x) {
  sql_node* list = kid(step, slot);
  if (list == nullptr || !holds_children(list)) return -1;
  for (int32_t i = 0; i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    sql_node* target = item != nullptr && item->kind != NK_SYM ? kid(item, 0) : item;
    if (target != nullptr && target->kind == NK_SYM && as_sym(target)->symbol == x) return i;
  }
  return -1;
}
bool on_earlylist(sql_node* step, const sql_node* x) { return assignment_of(step, 5, as_sym(x)->symbol) >= 0; }
bool on_objeval(sql_node* step, const sql_node* x) { return assignment_of(step, 6, as_sym(x)->symbol) >= 0; }

// Whether the expression reads the calculated column x, directly or through the
// definitions of other calculated columns.
bool depends_on(SQLGCB* gcb, sql_node* e, const sql_symbol* x, int32_t depth = 0) {
  if (e == nullptr || depth > 64) return false;
  for (tree_walk w(gcb, e, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind != NK_SYM) continue;
    const sql_symbol* s = as_sym(n)->symbol;
    if (s == nullptr || s->kind != SYMK_A) continue;
    if (s == x) return true;
    if (s->owner != nullptr && depends_on(gcb, static_cast<sql_node*>(s->owner), x, depth + 1)) return true;
  }
  return false;
}

// `obje_to_erly`: the step computes x per row, after its conditions; a condition on x
// placed there needs it before them. Its assignment moves to the early list, with every
// earlier per-row assignment that its definition reads.
void obje_to_erly(SQLGCB* gcb, sql_node* step, const sql_node* x) {
  const sql_symbol* column = as_sym(x)->symbol;
  sql_node* objects = kid(step, 6);
  const int32_t at = assignment_of(step, 6, column);
  if (objects == nullptr || at < 0) return;
  while (step->count < 7) sqlset(gcb, step, step->count, nullptr);
  sql_node* early = kid(step, 5);
  if (early == nullptr) {
    early = sqlaloc(gcb, NK_ERLY);
    early->tags = step->tags;
    sqlset(gcb, step, 5, early);
  }
  sql_node* definition = static_cast<sql_node*>(column->owner);
  for (int32_t i = 0; i <= at; ++i) {
    sql_node* item = sqwget(objects, i);
    if (item == nullptr) continue;
    sql_node* target = item->kind != NK_SYM ? kid(item, 0) : item;
    const sql_symbol* assigned = target != nullptr && target->kind == NK_SYM ? as_sym(target)->symbol : nullptr;
    if (i < at && (assigned == nullptr || !depends_on(gcb, definition, assigned))) continue;
    sqlset(gcb, objects, i, nullptr);
    sqlset(gcb, early, -1, item);
    xowxtgu(&early->tags, &item->tags);
  }
  sqlcln(gcb, objects);
  if (objects->count == 0) {
    sqlset(gcb, step, 6, nullptr);
    sqlfree(gcb, &objects);
  } else {
    xowxtgi(&objects->tags);
    for (int32_t i = 0; i < objects->count; ++i)
      if (sql_node* item = sqwget(objects, i)) xowxtgu(&objects->tags, &item->tags);
  }
  while (step->count > 1 && kid(step, step->count - 1) == nullptr) --step->count;
}

bool same_syms(const sql_node* a, const sql_node* b) {
  const sql_symbol* x = resolved(a);
  const sql_symbol* y = resolved(b);
  if (x == nullptr || y == nullptr) return false;
  return x == y || (xowxtge(&x->tags, &y->tags) && x->number == y->number && x->kind == y->kind);
}

bool same_names_vs(const sql_node* name, const sql_node* sym) {
  const sql_symbol* s = resolved(sym);
  return s != nullptr && xowxtge(&name->tags, &s->tags) && as_name(name)->number == s->number;
}

bool same_names_vv(const sql_node* a, const sql_node* b) {
  return xowxtge(&a->tags, &b->tags) && as_name(a)->number == as_name(b)->number;
}

// Whether a column node (NAME or SYM) is the column x (a SYM).
bool is_the_column(const sql_node* n, const sql_node* x) {
  if (n == nullptr) return false;
  if (n->kind == NK_SYM) return same_syms(n, x);
  if (n->kind == NK_NAME) return same_names_vs(n, x);
  return false;
}

bool same_column(const sql_node* a, const sql_node* b) {
  if (a->kind == NK_NAME && b->kind == NK_NAME) return same_names_vv(a, b);
  if (a->kind == NK_SYM && b->kind == NK_SYM) return same_syms(a, b);
  if (a->kind == NK_NAME && b->kind == NK_SYM) return same_names_vs(a, b);
  if (a->kind == NK_SYM && b->kind == NK_NAME) return same_names_vs(b, a);
  return false;
}

uint16_t reverse_kind(uint16_t k) {
  const uint16_t mirrored = mirrored_comparison(k);
  return mirrored != 0 ? mirrored : k;
}

bool is_comparison_kind(uint16_t k) { return kind_in(k, NK_CLO, NK_CHI); }
bool is_restriction_kind(uint16_t k) { return kind_in(k, NK_ISLO, NK_ISHI) || is_comparison_kind(k); }

// Pattern tests read trailing blanks, which equality of blank-padded values ignores: they
// carry over only between character columns of one length.
bool pattern_kind(uint16_t k) {
  return k == NK_LIKE || k == NK_NLKE || k == NK_CONT || k == NK_NCON || k == NK_SDX || k == NK_NSDX;
}

// A restriction of a column to constants: the column alone, or the column first and a
// constant expression second.
bool restricts(SQLGCB* gcb, sql_node* d, const sql_node* x) {
  if (d == nullptr || (d->flags2 & kDerived) != 0) return false;
  if (is_column(d)) return is_the_column(d, x);
  if (!is_restriction_kind(d->kind) || d->count < 1) return false;
  if (!is_the_column(kid(d, 0), x)) return false;
  if (d->count < 2) return d->kind == NK_ISNL || d->kind == NK_NTNL;
  for (int32_t i = 1; i < d->count; ++i)
    if (isa_const_expr(gcb, kid(d, i)) == 0) return false;
  return true;
}

// `search_where`: the step's condition slot when one of its conjuncts restricts x.
sql_node* search_where(SQLGCB* gcb, sql_node* step, const sql_node* x) {
  sql_node* slot = kid(step, 2);
  for (sql_node* d : conjuncts_of(slot))
    if (restricts(gcb, d, x)) return slot;
  return nullptr;
}

bool covers(const sql_node* n, const tagset_bits& t) { return n != nullptr && xowxtgc(&n->tags, &t) != 0; }

sql_node* first_covering(sql_node* list, const tagset_bits& t) {
  if (list == nullptr) return nullptr;
  if (list->kind != NK_FROM) return covers(list, t) ? list : nullptr;
  for (int32_t i = 0; i < list->count; ++i)
    if (sql_node* m = sqwget(list, i); is_step(m) && covers(m, t)) return m;
  return nullptr;
}

// `find_static_wh`: the condition slot of the step, at or below s, where x is restricted.
sql_node* find_static_wh(SQLGCB* gcb, sql_node* s, const sql_node* x) {
  if (!derivable_column(x) || !is_step(s)) return nullptr;
  const tagset_bits& t = resolved(x)->tags;
  switch (s->kind) {
    case NK_SRC:
    case NK_SOB:
      return search_where(gcb, s, x);
    case NK_FIL:
    case NK_UNIQ:
    case NK_SORT:
    case NK_STJ: {
      // A column the step calculates is restricted here or nowhere.
      if (calculated(x) && (on_objeval(s, x) || on_earlylist(s, x))) return search_where(gcb, s, x);
      if (sql_node* w = search_where(gcb, s, x)) return w;
      sql_node* in = kid(s, 1);
      return is_step(in) && covers(in, t) ? find_static_wh(gcb, in, x) : nullptr;
    }
    case NK_OTRU:
    case NK_JOIN: {
      if (sql_node* w = search_where(gcb, s, x)) return w;
      sql_node* m = first_covering(kid(s, 1), t);
      return m != nullptr ? find_static_wh(gcb, m, x) : nullptr;
    }
    case NK_REPS: {
      if (sql_node* w = search_where(gcb, s, x)) return w;
      for (int32_t slot : {1, 3})
        if (sql_node* in = kid(s, slot); is_step(in) && covers(in, t)) return find_static_wh(gcb, in, x);
      return nullptr;
    }
    default:
      return nullptr;
  }
}

bool has_case(SQLGCB* gcb, sql_node* condition) {
  for (tree_walk w(gcb, condition, TRAV_PRE); sql_node* n = w.next();)
    if (n->kind == NK_CASE || n->kind == NK_WHEN) return true;
  return false;
}

// `find_dqc`: the step at or below s where a condition on column x (tag set t) goes;
// `fallback` when the walk must stop above s.
sql_node* find_dqc(SQLGCB* gcb, const tagset_bits& t, sql_node* fallback, sql_node* s, const sql_node* x,
                   sql_node* condition, bool move) {
  if (!derivable_column(x)) return s;
  switch (s->kind) {
    case NK_EXTR:
    case NK_AGGR:
    case NK_OTRJ:
      return fallback;
    case NK_UNIO: case NK_UALL: case NK_XCPT: case NK_XALL:
      return fallback == nullptr || kind_in(fallback->kind, NK_SETL, NK_SETH) ? nullptr : fallback;
    case NK_NSCT: case NK_NALL: case NK_OTRU: case NK_JOIN: {
      sql_node* m = first_covering(kid(s, 1), t);
      return m != nullptr ? find_dqc(gcb, t, s, m, x, condition, move) : s;
    }
    case NK_SRC:
    case NK_SOB:
      // A scan has stored columns only: a calculated one is computed above it.
      return has_case(gcb, condition) || calculated(x) ? fallback : s;
    case NK_FIL: case NK_UNIQ: case NK_SORT: case NK_STJ: {
      if (calculated(x)) {
        // The step that calculates the column tests the condition, once the column is
        // computed before its conditions.
        if (on_objeval(s, x)) {
          if (!move) return s;
          obje_to_erly(gcb, s, x);
          return s;
        }
        if (on_earlylist(s, x)) return s;
      }
      sql_node* in = kid(s, 1);
      return is_step(in) && covers(in, t) ? find_dqc(gcb, t, s, in, x, condition, move) : s;
    }
    case NK_REPS:
      for (int32_t slot : {1, 3})
        if (sql_node* in = kid(s, slot); is_step(in) && covers(in, t))
          return find_dqc(gcb, t, fallback, in, x, condition, move);
      return fallback;
    default:
      return s;
  }
}

// A table scan tests its conditions on the stored columns by name, through the table
// services: only table columns, literals and outer references may go there (a condition
// with an outer reference goes into the slot that is installed again for every outer
// row). The slot, or 0 when the scan cannot take it.
int32_t scan_slot(SQLGCB* gcb, sql_node* d, const sql_node* x, const sql_node* y) {
  const sql_symbol* ys = resolved(y);
  if (ys == nullptr || ys->kind != SYMK_V) return 0;
  int32_t slot = 2;
  for (tree_walk w(gcb, d, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind == NK_SUBP) slot = 3;
    else if (n->kind == NK_SYM && !is_the_column(n, x)) return 0;
    else if (n->kind == NK_FUNC || n->kind == NK_FLST || n->kind == NK_SWIT || n->kind == NK_FCOA ||
             kind_in(n->kind, NK_FTRN, NK_BOTH))
      return 0;
  }
  return slot;
}

// `replace`: every occurrence of x in the copy d becomes a copy of y (a name of a stored
// column in a table scan); every node that depends on a table gets y's tags.
void replace(SQLGCB* gcb, sql_node* parent, const sql_node* x, sql_node* y, bool scan) {
  for (int32_t i = 0; i < parent->count; ++i) {
    sql_node* c = sqwget(parent, i);
    if (c == nullptr) continue;
    if (is_the_column(c, x)) {
      sql_node* copy = sqlcpy(gcb, y);
      if (scan) sqws2w(gcb, copy);
      sqlset(gcb, parent, i, copy);
      sqlfret(gcb, &c);
      continue;
    }
    if (!xowxtgm(&c->tags)) c->tags = y->tags;
    if (holds_children(c)) replace(gcb, c, x, y, scan);
  }
  parent->tags = y->tags;
}

bool same_literal(const sql_node* a, const sql_node* b) {
  if (a == nullptr || b == nullptr || a->kind != b->kind) return false;
  if (a->kind == NK_LITN) return std::memcmp(&as_litn(a)->value, &as_litn(b)->value, sizeof(double)) == 0;
  if (a->kind == NK_LITC) {
    const int32_t n = leaf_text_length(a);
    return n == leaf_text_length(b) && std::memcmp(leaf_text_of(a), leaf_text_of(b), static_cast<size_t>(n)) == 0;
  }
  return false;
}

// `same_operands`: the same column, or the same comparison of a column with an equal
// literal (character literals with their own lengths: 'AB' is not 'ABC').
bool same_operands(const sql_node* x, const sql_node* y) {
  if (x->kind != y->kind) return false;
  if (is_column(x)) return same_column(x, y);
  if (holds_children(x) && x->count == 2 && y->count == 2) {
    const sql_node* xl = x->child[0];
    const sql_node* yl = y->child[0];
    return xl != nullptr && yl != nullptr && is_column(xl) && is_column(yl) && same_column(xl, yl) &&
           same_literal(x->child[1], y->child[1]);
  }
  return false;
}

bool isa_duplicate(sql_node* step, int32_t slot, const sql_node* condition) {
  for (sql_node* c : conjuncts_of(kid(step, slot)))
    if (same_operands(c, condition)) return true;
  return false;
}

// The step where a condition of input b is placed, or null: through filters down to the
// first other step, never below an outer join that may supply missing rows for it.
bool may_receive(sql_node* b, int32_t position) {
  if (b == nullptr || b->kind == NK_EXTR) return false;
  sql_node* s = b;
  while (s != nullptr && s->kind == NK_FIL) s = kid(s, 1);
  if (s != nullptr && s->kind == NK_OTRJ) {
    sql_node* tag = kid(s, 4);
    const int32_t code = tag != nullptr && tag->kind == NK_JTAG ? as_jtag(tag)->code % 10 : JT_INNER;
    if (code == JT_FULL || position == 0) return false;
  }
  return true;
}

// The kind of a condition derived from the restriction d (not a column alone) through a
// comparison of kind q (x q y), or 0 when none follows.
uint16_t derived_kind(SQLGCB* gcb, sql_node* d, uint16_t q) {
  if (q == NK_CEQ && kind_in(d->kind, NK_ISLO, NK_ISHI)) return d->kind;
  if (is_comparison_kind(d->kind) && d->count == 2 && isa_const_expr(gcb, kid(d, 1))) {
    const int32_t r = inferred_comp(reverse_kind(d->kind), q);
    return r < 0 ? 0 : reverse_kind(static_cast<uint16_t>(r));
  }
  return 0;
}

// `inv_static_wh`: the restrictions of x (in input a) carried over to y (in input b).
int32_t inv_static_wh(SQLGCB* gcb, sql_node* join, int32_t a, int32_t b, sql_node* x, sql_node* y, uint16_t q) {
  sql_node* from = kid(join, 1);
  sql_node* in_a = kid(from, a);
  sql_node* in_b = kid(from, b);
  if (!is_step(in_a) || !may_receive(in_b, b) || !derivable_column(x) || !derivable_column(y)) return 0;
  sql_node* source = find_static_wh(gcb, in_a, x);
  if (source == nullptr) source = search_where(gcb, join, x);
  if (source == nullptr) return 0;
  const bool character = resolved(x)->type == 2;
  const bool same_length = resolved(x)->length == resolved(y)->length;
  int32_t made = 0;
  for (sql_node* d : conjuncts_of(source)) {
    if (!restricts(gcb, d, x)) continue;
    if (character && !same_length && pattern_kind(d->kind)) continue;
    // A column alone (a truth value) carries over through an equality only.
    const uint16_t kind = is_column(d) ? (q == NK_CEQ ? d->kind : 0) : derived_kind(gcb, d, q);
    if (kind == 0) continue;
    sql_node* target = find_dqc(gcb, resolved(y)->tags, nullptr, in_b, y, d, true);
    if (target == nullptr) continue;
    const bool scan = target->kind == NK_SRC;
    const int32_t slot = scan ? scan_slot(gcb, d, x, y) : 2;
    // A dictionary-object step evaluates its own conditions; none is derived into it.
    if (slot == 0 || target->kind == NK_SOB) continue;
    sql_node* made_condition;
    if (is_column(d)) {
      made_condition = sqlcpy(gcb, y);
      if (scan) sqws2w(gcb, made_condition);
    } else {
      made_condition = sqlcpy(gcb, d);
      made_condition->kind = kind;
      replace(gcb, made_condition, x, y, scan);
    }
    made_condition->flags2 |= kDerived;
    if (isa_duplicate(target, slot, made_condition)) {
      sqlfret(gcb, &made_condition);
      continue;
    }
    while (target->count < slot) sqlset(gcb, target, target->count, nullptr);
    sqlmand(gcb, made_condition, -1, target, slot);
    ++made;
  }
  return made;
}

}  // namespace

int32_t inferred_comp(int32_t p, int32_t q) {
  if (!kind_in(static_cast<uint16_t>(p), NK_CLO, NK_CHI) || !kind_in(static_cast<uint16_t>(q), NK_CLO, NK_CHI)) return -1;
  if (p == NK_CEQ) return q;
  if (q == NK_CEQ) return p;
  const bool less = p == NK_CLT || p == NK_CLE;
  const bool greater = p == NK_CGT || p == NK_CGE;
  if (less && (q == NK_CLT || q == NK_CLE)) return p == NK_CLE && q == NK_CLE ? NK_CLE : NK_CLT;
  if (greater && (q == NK_CGT || q == NK_CGE)) return p == NK_CGE && q == NK_CGE ? NK_CGE : NK_CGT;
  return -1;
}

int32_t isa_const_expr(SQLGCB* gcb, sql_node* e) {
  if (e == nullptr) return 0;
  for (tree_walk w(gcb, e, TRAV_PRE); sql_node* n = w.next();) {
    switch (n->kind) {
      case NK_NAME:
      case NK_SUBC:
        return 0;
      case NK_SYM: {
        const sql_symbol* s = as_sym(n)->symbol;
        if (s == nullptr || s->kind != SYMK_F) return 0;
        break;
      }
      case NK_FUNC: {
        int32_t code = 0;
        if (sqlsafe(gcb, n, &code) == 0) return 0;
        break;
      }
      default:
        break;
    }
  }
  return 1;
}

void place_in_cf(SQLGCB* gcb, sql_node* s) {
  if (!is_step(s)) return;
  sql_node* slot = kid(s, 2);
  if (slot != nullptr && (is_comparison(slot) || slot->kind == NK_LAND)) {
    for (sql_node* c : conjuncts_of(slot)) {
      if (!is_comparison(c) || c->count != 2) continue;
      sql_node* l = kid(c, 0);
      sql_node* r = kid(c, 1);
      if (is_column(l) && isa_const_expr(gcb, r)) {
        l->tags = s->tags;
      } else if (is_column(r) && isa_const_expr(gcb, l)) {
        r->tags = s->tags;
        c->child[0] = r;
        c->child[1] = l;
        c->kind = reverse_kind(c->kind);
      }
    }
  }
  sql_node* in = kid(s, 1);
  if (in != nullptr && in->kind == NK_FROM) {
    for (int32_t i = 0; i < in->count; ++i) place_in_cf(gcb, sqwget(in, i));
  } else {
    place_in_cf(gcb, in);
  }
  if (s->kind == NK_REPS) place_in_cf(gcb, kid(s, 3));
}

int32_t propagate_str(SQLGCB* gcb, sql_node* join, int32_t a, int32_t b, sql_node* comparison) {
  if (!is_comparison(comparison) || comparison->count != 2) return 0;
  sql_node* x = kid(comparison, 0);
  sql_node* y = kid(comparison, 1);
  const auto q = comparison->kind;
  return inv_static_wh(gcb, join, a, b, x, y, q) + inv_static_wh(gcb, join, b, a, y, x, reverse_kind(q));
}

void pjd_derive_conditions(SQLGCB* gcb, sql_node* join) {
  place_in_cf(gcb, join);
  sql_node* from = kid(join, 1);
  if (from == nullptr || from->kind != NK_FROM) return;
  for (sql_node* c : conjuncts_of(kid(join, 2))) {
    if (!is_comparison(c) || c->count != 2 || (c->flags2 & kDerived) != 0) continue;
    sql_node* l = kid(c, 0);
    sql_node* r = kid(c, 1);
    if (l == nullptr || r == nullptr || l->kind != NK_SYM || r->kind != NK_SYM) continue;
    int32_t a = sqltgff(&l->tags, from);
    int32_t b = sqltgff(&r->tags, from);
    if (a < 0 || b < 0 || a == b) continue;
    // The side of the lower input comes first.
    if (a > b) {
      c->child[0] = r;
      c->child[1] = l;
      c->kind = reverse_kind(c->kind);
      std::swap(a, b);
    }
    propagate_str(gcb, join, a, b, c);
  }
}

bool pjd_place_implied(SQLGCB* gcb, sql_node* join, sql_node* comparison) {
  sql_node* l = kid(comparison, 0);
  sql_node* r = kid(comparison, 1);
  if (!derivable_column(l) || !derivable_column(r) || !xowxtge(&resolved(l)->tags, &resolved(r)->tags)) return false;
  // `inv_cc`: the step where each side can be tested; both must be the same step below
  // the join.
  sql_node* t0 = find_dqc(gcb, resolved(l)->tags, nullptr, join, l, comparison, false);
  sql_node* t1 = find_dqc(gcb, resolved(r)->tags, nullptr, join, r, comparison, false);
  if (t0 == nullptr || t0 == join || t0 != t1 || t0->kind == NK_SOB) return false;
  // `finalize_symA`: a calculated side is computed there before the conditions.
  for (sql_node* side : {l, r})
    if (calculated(side)) find_dqc(gcb, resolved(side)->tags, nullptr, join, side, comparison, true);
  if (t0->kind == NK_SRC) {
    if (resolved(l)->kind != SYMK_V || resolved(r)->kind != SYMK_V) return false;
    sqws2w(gcb, l);
    sqws2w(gcb, r);
  }
  if (isa_duplicate(t0, 2, comparison)) return false;
  sqlmand(gcb, comparison, -1, t0, 2);
  return true;
}
