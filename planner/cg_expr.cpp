// Clause selection and the representation pass of code generation. For each clause of a
// step (WHERE, ON, the two assignment lists) it first decides whether the emitter handles
// every node of it; a clause it does not keeps no routine and the operators interpret it.
// A kept clause is then prepared: every node records whether its value is character (1),
// numeric (2) or logical (4) in its scratch field, and conversion nodes are inserted where
// an operator needs another form of its operand: LTON turns a condition into 1 or 0, XTOL
// a value into a condition.
#include "host/abi/m037_nodes.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlcg.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/subq_params.h"
#include <initializer_list>

#include "semantic/sqltrav.h"

namespace {

enum : int16_t { REP_CHAR = 1, REP_NUM = 2, REP_LOGIC = 4 };

bool is_char(const sql_node* n) {
  if (n->kind == NK_LITC) return true;
  if (n->kind == NK_LITN) return false;
  if (n->kind == NK_SYM && as_sym(n)->type_code != 0) return as_sym(n)->type_code == 2;
  return n->type > 0;
}

bool literal(const sql_node* n) { return n != nullptr && (n->kind == NK_LITN || n->kind == NK_LITC); }

// The subquery mode of a SUBC or SUBA node whose step plan building made, else 0.
uint32_t subquery_mode(const sql_node* n) {
  if (n == nullptr || (n->kind != NK_SUBC && n->kind != NK_SUBA)) return 0;
  const QxSt* sub = qx_step(n);
  if (sub == nullptr || sub->method_params == nullptr) return 0;
  return static_cast<const subq_params*>(sub->method_params)->mode;
}

// A subquery that compiled code calls: a scalar one as a value (one produced column),
// EXISTS under its test, IN as the list of its IN, and the ANY or ALL step, which
// evaluates its comparison itself, row by row, and answers with its truth.
bool subquery_handled(const sql_node* n, const sql_node* parent, int32_t index) {
  const uint32_t mode = subquery_mode(n);
  const QxSt* sub = qx_step(n);
  if (parent == nullptr || sub == nullptr) return false;
  if (n->kind == NK_SUBA)
    return (mode == SUBQ_ANY || mode == SUBQ_ALL) && sub->produced_count == 1 && sub->produced != nullptr;
  const bool in_list = (parent->kind == NK_IN || parent->kind == NK_NIN) && index == 1;
  const bool exists = parent->kind == NK_EXST || parent->kind == NK_NEXS;
  switch (mode) {
    case SUBQ_SCALAR:
      return !in_list && !exists && sub->produced_count >= 1 && sub->produced != nullptr &&
             (sub->produced[0].type == 1) == (n->type <= 0);
    case SUBQ_EXISTS:
      return exists;
    case SUBQ_IN:
      return in_list;
    default:
      return false;
  }
}

// Whether the emitter handles node n (its own kind and the shape of its children).
bool handled(const QxSt* step, const sql_node* n) {
  const uint16_t k = n->kind;
  if (is_leaf(n)) {
    if (k == NK_LITN || k == NK_LITC) return true;
    if (k == NK_SUBP) {
      // A column of the enclosing query, read from its subquery's correlation row.
      const QxSt* q = step->enclosing_subq;
      const int32_t column = as_subp(n)->column;
      if (q == nullptr || column < 1 || column > q->correlation_count || q->correlation == nullptr) return false;
      const step_column& c = q->correlation[column - 1];
      return c.length > 0 && (c.type == 2) == is_char(n) && (c.type == 2 || c.length <= 8);
    }
    if (k != NK_SYM) return false;
    const leaf_sym* s = as_sym(n);
    return s->row >= 0 && s->row < kStepRows && s->length > 0;
  }
  auto child = [&](int32_t i) { return i < n->count ? sqwget(const_cast<sql_node*>(n), i) : nullptr; };
  auto same_form = [&](int32_t from, int32_t to) {
    const sql_node* first = nullptr;
    for (int32_t i = from; i < to && i < n->count; ++i) {
      const sql_node* c = child(i);
      if (c == nullptr) return false;
      if (c->kind == NK_CMPS) return false;
      if (first != nullptr && is_char(first) != is_char(c)) return false;
      first = c;
    }
    return true;
  };
  switch (k) {
    case NK_LAND: case NK_LOR: case NK_LNOT: case NK_ERLY: case NK_OBJE:
      return true;
    case NK_CEQ: case NK_CNE: case NK_CLT: case NK_CLE: case NK_CGT: case NK_CGE:
      return n->count == 2 && same_form(0, 2);
    case NK_BETW: case NK_NBTW:
      return n->count == 3 && same_form(0, 3);
    case NK_MIN: case NK_MAX:
      return n->count == 2 && same_form(0, 2);
    case NK_ISNL: case NK_NTNL:
      return n->count == 1 && child(0) != nullptr && child(0)->kind != NK_CMPS;
    case NK_AADD: case NK_ASUB: case NK_AMUL: case NK_ADIV: case NK_APOW:
      if (n->count < 2) return false;
      for (int32_t i = 0; i < n->count; ++i)
        if (child(i) == nullptr || is_char(child(i))) return false;
      return true;
    case NK_ANEG:
      return n->count == 1 && child(0) != nullptr && !is_char(child(0));
    case NK_CONC:
      if (n->count < 2) return false;
      for (int32_t i = 0; i < n->count; ++i)
        if (child(i) == nullptr || !is_char(child(i))) return false;
      return true;
    case NK_FCOA:
      if ((n->flags2 & NF2_NULLIF) != 0) return n->count == 2 && same_form(0, 2);
      return n->count >= 1 && same_form(0, n->count);
    case NK_SWIT:
      // The column of a set operation: its value from the left or the right input.
      return n->count == 2 && same_form(0, 2) && is_char(child(0)) == is_char(n);
    case NK_CASE: {
      if (n->count < 2) return false;
      for (int32_t i = 1; i < n->count; ++i)
        if (child(i) == nullptr || child(i)->kind != NK_WHEN) return false;
      // A CASE with an operand compares it with each WHEN value of the same form.
      if (const sql_node* op = child(0); op != nullptr) {
        for (int32_t i = 1; i < n->count; ++i) {
          const sql_node* v = sqwget(child(i), 0);
          if (v != nullptr && is_char(v) != is_char(op)) return false;
        }
      }
      for (int32_t i = 1; i < n->count; ++i)
        if (sqwget(child(i), 1) == nullptr || is_char(sqwget(child(i), 1)) != is_char(n)) return false;
      return true;
    }
    case NK_WHEN:
      return n->count == 2;
    case NK_CONT: case NK_NCON: case NK_SDX: case NK_NSDX:
      return n->count == 2 && child(0) != nullptr && child(1) != nullptr && is_char(child(0)) && is_char(child(1));
    case NK_LIKE: case NK_NLKE: {
      if ((n->count != 2 && n->count != 3) || child(0) == nullptr || child(1) == nullptr || !is_char(child(0)) ||
          !is_char(child(1)))
        return false;
      // An escape of any form: the matching routine checks it (and the pattern's use of
      // it) where neither is a literal settled here.
      return n->count == 2 || (child(2) != nullptr && is_char(child(2)));
    }
    case NK_FLST: {
      // A library function, PUT or INPUT. For PUT and INPUT only the value is an
      // operand; the format and the further arguments are literals the call reads.
      const sql_node* name = child(0);
      if (name == nullptr || name->kind != NK_SYM || (n->flags & 0x10000) != 0) return false;
      const sql_symbol* f = as_sym(name)->symbol;
      if (f == nullptr || f->kind != SYMK_F) return false;
      const uint32_t cls = f->symbol_class;
      if (cls == FCLASS_PUTN || cls == FCLASS_PUTC || cls == FCLASS_INPUTN || cls == FCLASS_INPUTC) {
        if (n->count < 3 || child(1) == nullptr || child(1)->kind == NK_CMPS || child(2) == nullptr ||
            child(2)->kind != NK_FMT)
          return false;
        for (int32_t i = 3; i < n->count; ++i)
          if (child(i) != nullptr && !literal(child(i))) return false;
        return true;
      }
      if ((cls != FCLASS_NUM && cls != FCLASS_CHAR) || f->word3 == nullptr) return false;
      for (int32_t i = 1; i < n->count; ++i)
        if (child(i) == nullptr || child(i)->kind == NK_CMPS) return false;
      return true;
    }
    case NK_ASGN: {
      const sql_node* t = child(0);
      const sql_node* v = child(1);
      if (n->count != 2 || t == nullptr || v == nullptr || t->kind != NK_SYM) return false;
      const leaf_sym* s = as_sym(t);
      if (s->row < 0 || s->row >= kStepRows || s->length == 0) return false;
      if (s->type_code != 2 && s->length > 8) return false;
      return is_char(t) == is_char(v);
    }
    case NK_EXST: case NK_NEXS:
      return n->count == 1 && subquery_mode(child(0)) == SUBQ_EXISTS;
    case NK_INX: case NK_NINX:
      // One tested value looked up in the index the LKUP child holds.
      return n->count == 2 && child(0) != nullptr && child(0)->kind != NK_CMPS && child(1) != nullptr &&
             child(1)->kind == NK_LKUP;
    case NK_IN: case NK_NIN: {
      const sql_node* x = child(0);
      const sql_node* list = child(1);
      if (n->count == 2 && x != nullptr && x->kind != NK_CMPS && subquery_mode(list) == SUBQ_IN) return true;
      if (n->count != 2 || x == nullptr || list == nullptr || list->kind != NK_SET || x->kind == NK_CMPS) return false;
      for (int32_t i = 0; i < list->count; ++i) {
        const sql_node* e = sqwget(const_cast<sql_node*>(list), i);
        if (e == nullptr) return false;
        if (literal(e)) {
          if (is_char(e) != is_char(x)) return false;
          continue;
        }
        if (e->kind < NK_RANB || e->kind > NK_RANN || e->count != 2) return false;
        const sql_node* lo = sqwget(const_cast<sql_node*>(e), 0);
        const sql_node* hi = sqwget(const_cast<sql_node*>(e), 1);
        if (!literal(lo) || !literal(hi) || lo->kind != hi->kind || is_char(lo) != is_char(x)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

// Every node of the clause is handled. The list of an IN is checked by its IN, so a
// SET is taken only below an IN and a range only inside such a SET.
bool compilable(SQLGCB* gcb, const QxSt* step, sql_node* root) {
  for (tree_walk w(gcb, root, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind == NK_SUBC || n->kind == NK_SUBA || n->kind == NK_LKUP) {
      // The subquery's own plan is not part of the clause; a lookup is read by its IN.
      sql_node* parent = nullptr;
      int32_t index = 0;
      sqlup(gcb, &parent, &index);
      const bool looked_up = n->kind == NK_LKUP && parent != nullptr &&
                             (parent->kind == NK_INX || parent->kind == NK_NINX) && index == 1;
      if (!looked_up && (n->kind == NK_LKUP || !subquery_handled(n, parent, index))) return false;
      sqlhold(gcb);
      continue;
    }
    if (n->kind == NK_SET || kind_in(n->kind, NK_RANB, NK_RANN)) {
      sql_node* parent = nullptr;
      int32_t index = 0;
      sqlup(gcb, &parent, &index);
      const bool in_list = parent != nullptr && (parent->kind == NK_IN || parent->kind == NK_NIN || parent->kind == NK_SET);
      if (!in_list) return false;
      sqlhold(gcb);
      continue;
    }
    if (n->kind == NK_FMT) {
      // The format of a PUT or INPUT: read by the call.
      sql_node* parent = nullptr;
      int32_t index = 0;
      sqlup(gcb, &parent, &index);
      if (parent == nullptr || parent->kind != NK_FLST || index != 2) return false;
      continue;
    }
    if (n->kind == NK_SYM && as_sym(n)->symbol != nullptr && as_sym(n)->symbol->kind == SYMK_F) {
      // A function's name: its call was checked.
      sql_node* parent = nullptr;
      int32_t index = 0;
      sqlup(gcb, &parent, &index);
      if (parent == nullptr || parent->kind != NK_FLST || index != 0) return false;
      continue;
    }
    if (!handled(step, n)) return false;
  }
  return true;
}

sql_node* wrap(SQLGCB* gcb, sql_node* child, uint16_t kind, int16_t rep) {
  sql_node* c = sqlaloc(gcb, kind);
  c->type = -8;
  c->scratch = rep;
  sqlset(gcb, c, 0, child);
  c->count = 1;
  c->tags = child->tags;
  // The interpreter climbs through the conversion too, should it ever run the clause. A
  // subquery's link is its step, which stays.
  if (child->kind != NK_SUBC && child->kind != NK_SUBA && child->kind != NK_LKUP) {
    c->link = child->link;
    child->link = c;
  }
  return c;
}

// Wraps children that do not have the wanted form: mode 0 any child without a bit of
// the wanted representation, modes 1 and 2 logical children (mode 1 from child 1 on).
void makesure(SQLGCB* gcb, sql_node* n, uint16_t kind, int16_t wanted, int32_t mode) {
  for (int32_t i = mode == 1 ? 1 : 0; i < n->count; ++i) {
    sql_node* c = sqwget(n, i);
    if (c == nullptr) continue;
    const bool wrap_it = mode == 0 ? (c->scratch & wanted) == 0 : (c->scratch & REP_LOGIC) != 0;
    if (wrap_it) sqlset(gcb, n, i, wrap(gcb, c, kind, wanted));
  }
  if (mode == 0) n->scratch = wanted;
}

int16_t makenum(SQLGCB* gcb, sql_node* n, int32_t i) {
  sql_node* c = i < n->count ? sqwget(n, i) : nullptr;
  if (c == nullptr) return 0;
  if (c->scratch & REP_LOGIC) {
    c = wrap(gcb, c, NK_LTON, REP_NUM);
    sqlset(gcb, n, i, c);
  }
  return c->scratch;
}

void makelog(SQLGCB* gcb, sql_node* n, int32_t i) {
  sql_node* c = i < n->count ? sqwget(n, i) : nullptr;
  if (c != nullptr && (c->scratch & REP_LOGIC) == 0) sqlset(gcb, n, i, wrap(gcb, c, NK_XTOL, REP_LOGIC));
}

int16_t by_type(const sql_node* n) { return is_char(n) ? REP_CHAR : REP_NUM; }

void represent(SQLGCB* gcb, sql_node* root) {
  for (tree_walk w(gcb, root, TRAV_PRE | TRAV_POST); sql_node* n = w.next();) {
    if (w.visit() == TRAV_PRE) {
      n->scratch = 0;
      if (is_leaf(n)) {
        n->scratch = by_type(n);
      } else if (n->kind == NK_SET || n->kind == NK_LKUP) {
        sqlhold(gcb);
      } else if (n->kind == NK_SUBC) {
        n->scratch = by_type(n);
        sqlhold(gcb);
      } else if (n->kind == NK_SUBA) {
        n->scratch = REP_LOGIC;
        sqlhold(gcb);
      }
      continue;
    }
    switch (n->kind) {
      case NK_EXST: case NK_NEXS:
      case NK_LIKE: case NK_NLKE: case NK_CONT: case NK_NCON: case NK_SDX: case NK_NSDX:
        n->scratch = REP_LOGIC;
        break;
      case NK_LOR: case NK_LAND: case NK_LNOT:
        makesure(gcb, n, NK_XTOL, REP_LOGIC, 0);
        break;
      case NK_IN: case NK_NIN: case NK_ISNL: case NK_NTNL: case NK_INX: case NK_NINX:
        makenum(gcb, n, 0);
        n->scratch = REP_LOGIC;
        break;
      case NK_BETW: case NK_NBTW: case NK_CEQ: case NK_CNE: case NK_CLT: case NK_CLE: case NK_CGT: case NK_CGE:
        makesure(gcb, n, NK_LTON, REP_NUM, 2);
        n->scratch = REP_LOGIC;
        break;
      case NK_AADD: case NK_ASUB: case NK_AMUL: case NK_ADIV: case NK_ANEG: case NK_APOW:
        makesure(gcb, n, NK_LTON, REP_NUM, 0);
        break;
      case NK_CONC:
        n->scratch = REP_CHAR;
        break;
      case NK_FLST:
        makesure(gcb, n, NK_LTON, REP_NUM, 1);
        n->scratch = by_type(n);
        break;
      case NK_MIN: case NK_MAX:
        makesure(gcb, n, NK_LTON, REP_NUM, 2);
        n->scratch = by_type(n);
        break;
      case NK_SWIT:
        n->scratch = by_type(n);
        break;
      case NK_CASE: {
        const bool operand = sqwget(n, 0) != nullptr;
        if (operand) makenum(gcb, n, 0);
        for (int32_t i = 1; i < n->count; ++i) {
          sql_node* when = sqwget(n, i);
          if (when == nullptr || sqwget(when, 0) == nullptr) continue;
          if (operand) makenum(gcb, when, 0);
          else makelog(gcb, when, 0);
        }
        n->scratch = sqwget(n, 1)->scratch;
        break;
      }
      case NK_WHEN: case NK_ASGN:
        n->scratch = makenum(gcb, n, 1);
        break;
      case NK_FCOA:
        if (is_char(n)) n->scratch = REP_CHAR;
        else makesure(gcb, n, NK_LTON, REP_NUM, 0);
        break;
      default:
        break;
    }
  }
}

}  // namespace

int32_t cg_expr(cg_step& ctx) {
  SQLGCB* gcb = ctx.gcb;
  sql_node* node = ctx.step->plan_node;
  if (node->kind == NK_SINS || node->kind == NK_EMTY) return 0;
  const bool ansi_join = (ctx.step->join_kind & 0x8) != 0;
  const bool no_on = node->kind == NK_AGGR || node->kind == NK_REPS || node->kind == NK_SORT ||
                     node->kind == NK_UNIQ || kind_in(node->kind, NK_SETL, NK_SETH);
  for (const int32_t clause : {2, 3, 5, 6}) {
    if ((clause == 2 || clause == 3) && ansi_join) continue;
    if (clause == 3 && no_on) continue;
    sql_node* root = clause < node->count ? sqwget(node, clause) : nullptr;
    if (root == nullptr || root->code_thread != nullptr) continue;
    if (!compilable(gcb, ctx.step, root)) continue;
    represent(gcb, root);
    if ((clause == 2 || clause == 3) && (root->scratch & REP_LOGIC) == 0) {
      root = wrap(gcb, root, NK_XTOL, REP_LOGIC);
      sqlset(gcb, node, clause, root);
    }
    cg_emit(ctx, root, clause);
  }
  return 0;
}
