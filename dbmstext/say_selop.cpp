// Set operations in DBMS text (UNION, EXCEPT, INTERSECT, OUTER UNION with ALL and
// CORRESPONDING) and the gathering of the conditions a query block must write: the WHERE
// conjuncts that the planner left on the scans, filters and inner joins below the block,
// and the ON conditions of outer joins for dialects that write them in the WHERE clause.
//
// A condition on the optional side of an outer join cannot move into the block's WHERE
// (it would remove the rows the join adds), so such a join is refused unless the side is
// written as a query of its own.
#include <strings.h>

#include <cstdio>
#include <initializer_list>
#include <vector>

#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"

namespace dbtext {

namespace {

constexpr int32_t kNoTextForm = 115, kUnknownStep = 122, kNoExcept = 123, kOptionalSideCondition = 127;
constexpr int32_t kCharacterCompare = 130, kNoSetOrder = 150, kNoAllForm = 151;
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
    case NK_OTRJ: {
      // An outer join writes its own ON, but the conditions below its sides would be
      // gathered into the WHERE of the block that holds it.
      sql_node* from = kid(n, 1);
      for (int32_t i = 0; i < 2; ++i)
        if (holds_conditions(kid(from, i))) return true;
      return false;
    }
    default: return false;  // queries write their own WHERE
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

// The output columns of a set operation: its own select list, or, before resolution
// gives it one, that of its first operand.
sql_node* output_columns(sql_node* node) {
  while (node != nullptr && is_setop(node) && kid_count(kid(node, 0)) == 0) node = kid(kid(node, 1), 0);
  return kid(node, 0);
}

// The column an output item stands for (an item may pair the operands' columns).
sql_node* output_item(sql_node* columns, int32_t i) {
  sql_node* column = kid(columns, i);
  return column != nullptr && column->kind == NK_ASGN ? kid(column, 0) : column;
}

bool same_column(const sql_node* column, const sql_node* key) {
  if (column == nullptr || key == nullptr || column->kind != key->kind) return false;
  if (key->kind == NK_SYM) return as_sym(column)->symbol == as_sym(key)->symbol;
  if (key->kind != NK_NAME) return false;
  const leaf_name* a = as_name(column);
  const leaf_name* b = as_name(key);
  return a->length == b->length && strncasecmp(a->name, b->name, static_cast<size_t>(a->length)) == 0;
}

// The output column of a set operation that an ORDER BY key names: its position from 1,
// or 0 when the key names none.
int32_t output_position(sql_node* columns, sql_node* key) {
  const int32_t n = kid_count(columns);
  if (key != nullptr && key->kind == NK_LITN) {
    const double v = as_litn(key)->value;
    return v >= 1 && v <= n && v == static_cast<int32_t>(v) ? static_cast<int32_t>(v) : 0;
  }
  for (int32_t i = 0; i < n; ++i)
    if (same_column(output_item(columns, i), key)) return i + 1;
  return 0;
}

// Whether the host delivers an operand's rows as they come from its tables: a scan, a
// filter over one, a join (whose order is the database's where it runs), or a UNION ALL
// of such. DISTINCT, summaries, sorts and the other set operations give their rows
// sorted, which no ORDER BY inside a UNION ALL can ask of the database.
bool arrival_order(sql_node* n) {
  if (n == nullptr) return false;
  switch (n->kind) {
    case NK_SRC: case NK_JOIN: case NK_OTRJ: return true;
    case NK_SLCT: return !present(kid(n, 3));  // a query as parsed: without GROUP BY
    case NK_FIL: return arrival_order(kid(n, 1)) || !is_query_node(kid(n, 1));
    case NK_UALL: return arrival_order(kid(kid(n, 1), 0)) && arrival_order(kid(kid(n, 1), 1));
    default: return false;
  }
}

// The ORDER BY of a set operation whose rows the host reads back in the host's order: the
// query's own keys, then (unless UNION ALL, which keeps its rows as they come) every other
// column ascending, as the host delivers the rows of a set operation sorted by all their
// columns, missing values first. Keys are written by position, the one form every
// database takes for a set operation's columns. (Character columns that are compared or
// ordered are written by their trimmed bytes: the text is refused where the engine cannot
// say so.) Rows of UNION ALL tied on the keys, whose order the database would choose, and
// a UNION ALL of operands that the host delivers sorted keep the set operation with the
// host.
int32_t say_setop_row_order(SQLGCB* gcb, sql_node* node, sql_node* order_by) {
  sql_node* columns = output_columns(node);
  const int32_t n = kid_count(columns);
  if (n <= 0) return txt_refuse(gcb, kNoTextForm);
  const bool compares = node->kind != NK_UALL;
  std::vector<position_key> keys;
  std::vector<bool> listed(static_cast<size_t>(n) + 1, false);
  if (!order_positions(order_by, columns, &output_position, &keys, &listed)) return txt_refuse(gcb, kNoSetOrder);
  for (int32_t i = 1; i <= n; ++i) {
    if (!listed[static_cast<size_t>(i)] && compares) keys.push_back({i, false});
    if (!listed[static_cast<size_t>(i)] && !compares && !keys.empty()) return txt_refuse(gcb, kNoSetOrder);
  }
  if (keys.empty()) return arrival_order(node) ? 0 : txt_refuse(gcb, kNoSetOrder);
  return say_position_order(gcb, keys, kNoSetOrder);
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

namespace {

// An operand that groups or makes distinct rows with character values: the database
// would group them with their trailing blanks before they are trimmed.
bool groups_characters(sql_node* operand) {
  if (operand == nullptr) return false;
  const bool groups = operand->kind == NK_UNIQ || operand->kind == NK_AGGR || operand->kind == NK_SELU ||
                      (operand->kind == NK_SLCT && present(kid(operand, 3)));
  if (operand->kind == NK_SORT || operand->kind == NK_FIL) return groups_characters(kid(operand, 1));
  if (!groups) return false;
  sql_node* list = kid(operand, 0);
  for (int32_t i = 0; i < kid_count(list); ++i)
    if (character_value(kid(list, i))) return true;
  return false;
}

// Whether every operand delivers each character column in the width of the set
// operation's column: a trimmed value is written in its operand's width, and the database
// would describe a column of mixed widths otherwise than the host holds it.
bool same_character_widths(sql_node* node) {
  sql_node* columns = output_columns(node);
  sql_node* operands = kid(node, 1);
  for (int32_t j = 0; j < kid_count(operands); ++j) {
    sql_node* operand = kid(operands, j);
    sql_node* list = is_setop(operand) ? output_columns(operand) : kid(operand, 0);
    for (int32_t i = 0; i < kid_count(columns); ++i) {
      const sql_node* column = output_item(columns, i);
      const sql_node* item = output_item(list, i);
      if (character_value(column) && (item == nullptr || item->type != column->type)) return false;
    }
  }
  return true;
}

// A set operation; `operand` when it is an operand of another, whose ORDER BY is the
// outer one's. Under rows read back (`rows`), the character columns of a set operation
// that compares or orders them are written by their trimmed bytes (`bytes`).
int32_t write_selop(SQLGCB* gcb, sql_node* node, sql_node* order_by, bool operand, bool rows, bool bytes) {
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
  if (all && node->kind != NK_UALL && has_cap(gcb, DBCAP_PLAIN_COMPOUND)) return txt_refuse(gcb, kNoAllForm);
  // OUTER UNION keeps the columns of both sides apart: no SQL database has it.
  if (node->kind == NK_OTRU) return txt_refuse(gcb, kNoTextForm);
  sql_node* operands = kid(node, 1);
  const int32_t n = kid_count(operands);
  if (n < 2) return txt_refuse(gcb, kNoTextForm);
  for (int32_t i = 0; i < n; ++i)
    if (!is_query_node(kid(operands, i))) return txt_refuse(gcb, kUnknownStep);
  const bool open = gcb->select_level > 0 || (frame_context(gcb) & CTX_FROM) != 0;
  const bool rows_read = (txt_flags(gcb) & TS_ROWS_READ) != 0 && !open && !operand;
  rows = rows || rows_read;
  // Rows read back through a derived table are compared the host's way as well.
  const bool read_back = (txt_flags(gcb) & TS_ROWS_READ) != 0;
  bytes = bytes || ((rows || read_back) && (node->kind != NK_UALL || present(order_by)));
  // Elsewhere (a table the database makes, a statement it runs) the database would keep
  // apart character values the host takes as equal.
  if (bytes && !same_character_widths(node)) return txt_refuse(gcb, kCharacterCompare);
  if (!bytes && node->kind != NK_UALL) {
    sql_node* columns = output_columns(node);
    for (int32_t i = 0; i < kid_count(columns); ++i)
      if (character_value(output_item(columns, i))) return txt_refuse(gcb, kCharacterCompare);
  }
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
      const bool wrap = has_cap(gcb, kSelectStarAround | DBCAP_PLAIN_COMPOUND);
      if ((rc = txt_put(gcb, wrap ? "select * from ( " : "( ")) < 0) return done(rc);
      gcb->select_level = 0;
      if ((rc = write_selop(gcb, operand, nullptr, true, rows, bytes)) < 0) return done(rc);
      if ((rc = txt_put(gcb, wrap ? " ) TXT_0 " : " )")) < 0) return done(rc);
      continue;
    }
    // An operand with an ORDER BY of its own is parenthesised, where the order is kept.
    const bool own_order = operand->kind == NK_SORT;
    if (own_order) {
      if ((rc = txt_put(gcb, "( ")) < 0) return done(rc);
    }
    if (bytes && groups_characters(operand)) return done(txt_refuse(gcb, kCharacterCompare));
    const uint32_t context = CTX_SETOP_OPERAND | CTX_NEVER_BARE | (bytes ? static_cast<uint32_t>(CTX_BYTE_VALUES) : 0u);
    if ((rc = say_query(gcb, operand, nullptr, 0, context)) < 0) return done(rc);
    if (own_order && (rc = txt_put(gcb, " )")) < 0) return done(rc);
  }
  if (rows_read) {
    if ((rc = say_setop_row_order(gcb, node, order_by)) < 0) return done(rc);
  } else if (present(order_by) && level == 0) {
    const uint32_t kept = frame_context(gcb) & CTX_ORDER_BY;
    frame_context(gcb) |= CTX_ORDER_BY;
    rc = txt_put(gcb, " order by ");
    if (rc >= 0) rc = say_expr(gcb, order_by, 0);
    frame_context(gcb) = (frame_context(gcb) & ~CTX_ORDER_BY) | kept;
    if (rc < 0) return done(rc);
  }
  done(0);
  if (open && (rc = txt_put(gcb, ")")) < 0) return rc;
  // A set operation read as a derived table is followed by its alias.
  if (open && !operand && (frame_context(gcb) & CTX_FROM) != 0 && (node->flags & NF_VIEW_ASSOC) != 0 && node->extra != nullptr) {
    const auto* ident = static_cast<const table_ident*>(node->extra);
    int32_t length = ident->alias_length;
    while (length > 0 && ident->alias[length - 1] == ' ') --length;
    if (length > 0 && ((rc = txt_put(gcb, " ")) < 0 || (rc = say_column_alias(gcb, ident->alias, length)) < 0)) return rc;
  }
  mark_said(gcb, node);
  return 0;
}

}  // namespace

int32_t say_selop(SQLGCB* gcb, sql_node* node, sql_node* order_by) {
  return write_selop(gcb, node, order_by, false, false, false);
}

int32_t say_byte_value_piece(SQLGCB* gcb, uint32_t piece, int32_t width) {
  dbms_caps* d = txt2_of(gcb)->dbms;
  if (d == nullptr) return txt_refuse(gcb, kCharacterCompare);
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%d", width);
  d->call_flags |= piece;
  const int32_t rc = txt_ask(gcb, NAMECB_BYTE_VALUE, text, length);
  d->call_flags &= ~piece;
  if (rc < 0) return txt_refuse(gcb, kCharacterCompare);
  return txt_put_answer(gcb);
}

}  // namespace dbtext
