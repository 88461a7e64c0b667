// Set operations in DBMS text (UNION, EXCEPT, INTERSECT, OUTER UNION with ALL and
// CORRESPONDING) and the gathering of the conditions a query block must write: the WHERE
// conjuncts that the planner left on the scans, filters and inner joins below the block,
// and the ON conditions of outer joins for dialects that write them in the WHERE clause.
//
// A condition on the optional side of an outer join cannot move into the block's WHERE
// (it would remove the rows the join adds), so such a join is refused unless the side is
// written as a query of its own.
#include <initializer_list>

#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"

namespace dbtext {

namespace {

constexpr int32_t kNoTextForm = 115, kUnknownStep = 122, kNoExcept = 123, kOptionalSideCondition = 127;
constexpr uint32_t kExceptRefused = 0x08000000, kExceptMinus = 0x80002, kSelectStarAround = 0x448000;
constexpr uint32_t kOldStyle = DBCAP_OJ_STAR_EQ | DBCAP_OJ_PLUS;
constexpr uint32_t kMovedOutOfOn = 0x1000;

bool present(const sql_node* n) { return n != nullptr && !(n->kind == NK_NULL && kid_count(n) == 0); }
bool is_setop(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_SETL, NK_SETH); }

// Appends a condition, or the conjuncts of a LAND, to the holder unless already said.
void hold_conjuncts(SQLGCB* gcb, sql_node* holder, sql_node* c) {
  if (!present(c) || c->kind == NK_JTAG || is_said(c)) return;
  if (c->kind == NK_LAND) {
    const int32_t n = kid_count(c);
    for (int32_t i = 0; i < n; ++i) hold_conjuncts(gcb, holder, kid(c, i));
    return;
  }
  sqlset(gcb, holder, -1, c);
}

// Whether a subtree still holds a condition of its own that no block would write.
bool holds_conditions(sql_node* n) {
  if (n == nullptr || is_leaf(n)) return false;
  switch (n->kind) {
    case NK_SRC: return present(kid(n, 2)) || (present(kid(n, 3)) && kid(n, 3)->kind != NK_JTAG);
    case NK_FIL: return present(kid(n, 2)) || holds_conditions(kid(n, 1));
    case NK_JOIN: return present(kid(n, 2)) || holds_conditions(kid(n, 1));
    case NK_FROM: {
      const int32_t k = kid_count(n);
      for (int32_t i = 0; i < k; ++i)
        if (holds_conditions(kid(n, i))) return true;
      return false;
    }
    default: return false;  // outer joins write their own ON; queries their own WHERE
  }
}

// The preserved side of an outer join (0 or 1), or -1 for a full join.
int32_t preserved(sql_node* otrj) {
  sql_node* tag = join_tag_of(otrj);
  const int32_t type = tag != nullptr ? as_jtag(tag)->code % 10 : JT_LEFT;
  if (type == JT_FULL) return -1;
  sql_node* from = kid(otrj, 1);
  if (tag != nullptr) {
    for (int32_t i = 0; i < 2; ++i) {
      sql_node* side = kid(from, i);
      if (side == nullptr) continue;
      bool holds = true;
      const auto* a = reinterpret_cast<const uint8_t*>(&side->tags);
      const auto* b = reinterpret_cast<const uint8_t*>(&tag->tags);
      bool any = false;
      for (size_t k = 0; k < sizeof side->tags; ++k) {
        holds = holds && (a[k] & b[k]) == b[k];
        any = any || b[k] != 0;
      }
      if (any && holds) return i;
    }
  }
  return type == JT_RIGHT ? 1 : 0;
}

}  // namespace

sql_node* join_tag_of(sql_node* otrj) {
  for (int32_t slot : {4, 3}) {
    sql_node* t = kid(otrj, slot);
    if (t != nullptr && t->kind == NK_JTAG) return t;
  }
  return nullptr;
}

bool is_said(const sql_node* node) { return node != nullptr && (node->flags & NODE_SAID) != 0; }

void hold(SQLGCB* gcb, sql_node* holder, sql_node* condition) { hold_conjuncts(gcb, holder, condition); }

int32_t synthesize_where_clause(SQLGCB* gcb, sql_node* step, sql_node* holder, bool skip_said) {
  if (step == nullptr || step->kind == NK_NULL || is_leaf(step)) return 0;
  if (skip_said && is_said(step) && step->kind != NK_FROM) return 0;
  const bool old_style = has_cap(gcb, kOldStyle);
  auto take = [&](sql_node* c) {
    if (!present(c) || c->kind == NK_JTAG) return;
    // A conjunct moved out of an outer join's ON returns there in ANSI form.
    if ((c->flags & kMovedOutOfOn) != 0 && !old_style) return;
    hold_conjuncts(gcb, holder, c);
  };
  switch (step->kind) {
    case NK_FROM: {
      const int32_t n = kid_count(step);
      for (int32_t i = 0; i < n; ++i) {
        sql_node* item = kid(step, i);
        // A filter in a FROM list has no clause of its own to write its condition in.
        if (item != nullptr && item->kind == NK_FIL && present(kid(item, 2))) return txt_refuse(gcb, kUnknownStep);
        if (int32_t rc = synthesize_where_clause(gcb, item, holder, skip_said); rc < 0) return rc;
      }
      return 0;
    }
    case NK_ALIA: return synthesize_where_clause(gcb, kid(step, 0), holder, skip_said);
    case NK_SRC:
      take(kid(step, 2));
      take(kid(step, 3));
      return 0;
    case NK_FIL:
      take(kid(step, 2));
      return synthesize_where_clause(gcb, kid(step, 1), holder, skip_said);
    case NK_JOIN:
      take(kid(step, 2));
      take(kid(step, 3));
      return synthesize_where_clause(gcb, kid(step, 1), holder, skip_said);
    case NK_OTRJ: {
      sql_node* from = kid(step, 1);
      const int32_t keep = preserved(step);
      for (int32_t i = 0; i < 2; ++i) {
        sql_node* side = kid(from, i);
        if (i == keep) {
          if (int32_t rc = synthesize_where_clause(gcb, side, holder, skip_said); rc < 0) return rc;
        } else if (holds_conditions(side)) {
          return txt_refuse(gcb, kOptionalSideCondition);
        } else if (side != nullptr && side->kind == NK_OTRJ) {
          if (int32_t rc = synthesize_where_clause(gcb, side, holder, skip_said); rc < 0) return rc;
        }
      }
      // Old style writes the join's own condition in the WHERE clause.
      if (old_style) return synthesize_on_clause(gcb, step, holder, skip_said);
      return 0;
    }
    default: return 0;  // tables, and queries nested in the FROM (they write their own)
  }
}

int32_t synthesize_on_clause(SQLGCB* gcb, sql_node* otrj, sql_node* holder, bool skip_said) {
  if (otrj == nullptr || otrj->kind != NK_OTRJ) return 0;
  for (int32_t slot : {2, 3}) {
    sql_node* c = kid(otrj, slot);
    if (!present(c) || c->kind == NK_JTAG || (skip_said && is_said(c))) continue;
    hold_conjuncts(gcb, holder, c);
  }
  sql_node* tag = join_tag_of(otrj);
  if (tag != nullptr && !has_cap(gcb, kOldStyle)) hold_conjuncts(gcb, holder, as_jtag(tag)->conjuncts);
  return 0;
}

int32_t say_selop(SQLGCB* gcb, sql_node* node, sql_node* order_by) {
  const char* word = nullptr;
  bool all = false;
  switch (node->kind) {
    case NK_UNIO: word = "union"; break;
    case NK_UALL: word = "union"; all = true; break;
    case NK_NSCT: word = "intersect"; break;
    case NK_NALL: word = "intersect"; all = true; break;
    case NK_OTRU: word = "outer union"; break;
    case NK_XCPT:
    case NK_XALL:
      if (has_cap(gcb, kExceptRefused)) return txt_refuse(gcb, kNoExcept);
      word = has_cap(gcb, kExceptMinus) ? "minus" : "except";
      all = node->kind == NK_XALL;
      break;
    default: return txt_refuse(gcb, kUnknownStep);
  }
  // OUTER UNION keeps the columns of both sides apart: no SQL database has it.
  if (node->kind == NK_OTRU) return txt_refuse(gcb, kNoTextForm);
  sql_node* operands = kid(node, 1);
  const int32_t n = kid_count(operands);
  if (n < 2) return txt_refuse(gcb, kNoTextForm);
  for (int32_t i = 0; i < n; ++i)
    if (!is_query_node(kid(operands, i))) return txt_refuse(gcb, kUnknownStep);
  const bool open = gcb->select_level > 0 || (frame_context(gcb) & CTX_FROM) != 0;
  int32_t rc;
  if (open && (rc = txt_put(gcb, "(")) < 0) return rc;
  // The operands are written as blocks of this level; the parenthesis above encloses them.
  const int32_t level = gcb->select_level;
  gcb->select_level = 0;
  const uint32_t from_bit = frame_context(gcb) & CTX_FROM;
  frame_context(gcb) &= ~CTX_FROM;
  auto done = [&](int32_t code) {
    gcb->select_level = level;
    frame_context(gcb) |= from_bit;
    return code;
  };
  for (int32_t i = 0; i < n; ++i) {
    sql_node* operand = kid(operands, i);
    if (i > 0) {
      if ((rc = txt_put(gcb, " %s ", word)) < 0) return done(rc);
      if (all && (rc = txt_put(gcb, "all ")) < 0) return done(rc);
      if (present(kid(node, 3)) && (rc = txt_put(gcb, "corresponding ")) < 0) return done(rc);
    }
    if (is_setop(operand)) {
      const bool wrap = has_cap(gcb, kSelectStarAround);
      if ((rc = txt_put(gcb, wrap ? "select * from ( " : "( ")) < 0) return done(rc);
      gcb->select_level = 0;
      if ((rc = say_selop(gcb, operand, nullptr)) < 0) return done(rc);
      if ((rc = txt_put(gcb, wrap ? " ) TXT_0 " : " )")) < 0) return done(rc);
      continue;
    }
    // An operand with an ORDER BY of its own is parenthesised, where the order is kept.
    const bool own_order = operand->kind == NK_SORT;
    if (own_order) {
      if ((rc = txt_put(gcb, "( ")) < 0) return done(rc);
    }
    if ((rc = say_query(gcb, operand, nullptr, 0, CTX_SETOP_OPERAND | CTX_NEVER_BARE)) < 0) return done(rc);
    if (own_order && (rc = txt_put(gcb, " )")) < 0) return done(rc);
  }
  if (present(order_by) && level == 0) {
    const uint32_t kept = frame_context(gcb) & CTX_ORDER_BY;
    frame_context(gcb) |= CTX_ORDER_BY;
    rc = txt_put(gcb, " order by ");
    if (rc >= 0) rc = say_expr(gcb, order_by, 0);
    frame_context(gcb) = (frame_context(gcb) & ~CTX_ORDER_BY) | kept;
    if (rc < 0) return done(rc);
  }
  done(0);
  if (open && (rc = txt_put(gcb, ")")) < 0) return rc;
  mark_said(gcb, node);
  return 0;
}

}  // namespace dbtext
