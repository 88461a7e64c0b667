// Special forms in DBMS text: every node kind the operator table does not carry. IN lists
// with value ranges, BETWEEN, LIKE with ESCAPE, CASE, the power operator, aliases and
// assignments, and the dispatch of function calls and joins to their writers.
//
// Where the host's meaning and SQL's differ the text keeps the host's: BETWEEN in the host
// takes its bounds in either order, so literal bounds are ordered and any other pair is
// written both ways round; an IN list holding a missing value becomes comparisons with
// "is null"; CONTAINS stays with the host. An item the writer cannot spell refuses the
// whole tree: nothing is dropped from a list and no marker text reaches the database.
#include <cstring>

#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"

namespace dbtext {

namespace {

constexpr int32_t kNoTextForm = 115, kHostOperator = 116, kMissingCompare = 117;
constexpr int32_t kListItem = 119, kNoStatement = 121, kCharacterOrder = 130;
constexpr int32_t kBackslashPattern = 196;  // reason: a LIKE pattern the database would read otherwise
constexpr uint32_t kPowerNamedPower = 0x83c0000, kPowerNamedPow = 0x04000000;

bool is_range(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_RANB, NK_RANN); }
bool is_literal(const sql_node* n) { return n != nullptr && (n->kind == NK_LITN || n->kind == NK_LITC); }
bool computed(const sql_node* n) { return n != nullptr && (n->kind == NK_FLST || n->kind == NK_CONC); }

// Writes `node` with the frame's concatenation flag set when `on`.
int32_t say_in_concat(SQLGCB* gcb, sql_node* node, bool on) {
  const bool was = (frame_context(gcb) & CTX_CONCAT) != 0;
  if (on) frame_context(gcb) |= CTX_CONCAT;
  const int32_t rc = say_expr(gcb, node, 1);
  if (on && !was) frame_context(gcb) &= ~CTX_CONCAT;
  return rc;
}

// A literal compared with a character value loses its trailing blanks, as for the host.
int32_t say_literal_in_concat(SQLGCB* gcb, sql_node* node, bool on, bool characters) {
  scoped_flag trimmed(txt2_of(gcb)->char_operands, characters);
  return say_in_concat(gcb, node, on);
}

// Literal marks of an operand of a comparison (0x40 a character literal without the
// hexadecimal form, 0x20 a number).
void mark_literal(SQLGCB* gcb, const sql_node* item) {
  txt2_run* r = txt2_of(gcb);
  if (item->kind == NK_LITC && hexq(leaf_text_of(item), leaf_text_length(item), gcb) == 0) r->lit_flags |= LF_PLAIN_CHAR;
  if (item->kind == NK_LITN) r->lit_flags |= LF_NUMBER_OPERAND;
}

int32_t say_in_comparisons(SQLGCB* gcb, sql_node* operand, sql_node* list, bool negated, bool concat) {
  const int32_t n = kid_count(list);
  bool first = true;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = kid(list, i);
    if (!is_literal(item)) continue;
    if (!first) {
      if (int32_t rc = txt_put(gcb, negated ? " and " : " or "); rc < 0) return rc;
    }
    first = false;
    const bool missing = is_missing_literal(item) && !has_cap(gcb, DBCAP_MISSING_LITERALS);
    const bool characters = character_value(operand) && !missing;
    if (int32_t rc = characters ? say_compared(gcb, operand, 1) : say_expr(gcb, operand, 1); rc < 0) return rc;
    const char* op = missing ? (negated ? " is not " : " is ") : (negated ? " <> " : " = ");
    if (int32_t rc = txt_put(gcb, "%s", op); rc < 0) return rc;
    mark_literal(gcb, item);
    if (int32_t rc = say_literal_in_concat(gcb, item, concat, characters); rc < 0) return rc;
  }
  return 0;
}

int32_t say_range(SQLGCB* gcb, sql_node* operand, sql_node* range, bool negated, int32_t field_type, bool concat) {
  sql_node* low = kid(range, 0);
  sql_node* high = kid(range, 1);
  if (low == nullptr || high == nullptr) return txt_refuse(gcb, kListItem);
  if (is_missing_literal(low) || is_missing_literal(high)) return txt_refuse(gcb, kMissingCompare);
  if (character_value(operand)) return txt_refuse(gcb, kCharacterOrder);
  force_literal_fieldtype(low, field_type);
  force_literal_fieldtype(high, field_type);
  auto put = [&](const char* text) { return txt_put(gcb, "%s", text); };
  auto side = [&](sql_node* n) { return say_in_concat(gcb, n, concat); };
  int32_t rc = 0;
  switch (range->kind) {
    case NK_RANB:
      if ((rc = say_expr(gcb, operand, 1)) < 0 || (rc = put(negated ? " not between " : " between ")) < 0 ||
          (rc = side(low)) < 0 || (rc = put(" and ")) < 0 || (rc = side(high)) < 0)
        return rc;
      return 0;
    case NK_RANL:
    case NK_RANH: {
      const bool l = range->kind == NK_RANL;
      if ((negated && (rc = put(" not (")) < 0) || (rc = say_expr(gcb, operand, 1)) < 0 || (rc = put(l ? " >= " : " > ")) < 0 ||
          (rc = side(low)) < 0 || (rc = put(" and ")) < 0 || (rc = say_expr(gcb, operand, 1)) < 0 ||
          (rc = put(l ? " < " : " <= ")) < 0 || (rc = side(high)) < 0 || (negated && (rc = put(")")) < 0))
        return rc;
      return 0;
    }
    default:  // RANN
      if ((rc = put(" (( ")) < 0 || (rc = say_expr(gcb, operand, 1)) < 0 || (rc = put(negated ? " <= " : " > ")) < 0 ||
          (rc = side(low)) < 0 || (rc = put(negated ? " ) or ( " : " ) and ( ")) < 0 || (rc = say_expr(gcb, operand, 1)) < 0 ||
          (rc = put(negated ? " >= " : " < ")) < 0 || (rc = side(high)) < 0 || (rc = put(" )) ")) < 0)
        return rc;
      return 0;
  }
}

int32_t say_in_set(SQLGCB* gcb, sql_node* node, sql_node* operand, sql_node* list) {
  const bool negated = gcb->negated_list != 0;
  gcb->negated_list = 0;
  const int32_t field_type = get_symbol_fieldtype(gcb, operand);
  const int32_t n = kid_count(list);
  if (n == 0) return txt_refuse(gcb, kListItem);
  // Every item is a literal of one kind or a range: a list the writer would thin out is refused.
  int32_t literal_kind = -1;
  bool any_missing = false;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = kid(list, i);
    if (is_range(item)) continue;
    if (!is_literal(item)) return txt_refuse(gcb, kListItem);
    if (literal_kind >= 0 && item->kind != literal_kind) return txt_refuse(gcb, kListItem);
    literal_kind = item->kind;
    if (is_missing_literal(item)) {
      any_missing = true;
      if (is_special_missing(item) && !has_cap(gcb, DBCAP_MISSING_LITERALS)) return txt_refuse(gcb, kMissingCompare);
    }
  }
  const bool concat = computed(operand);
  const bool several = n > 1;
  if (several) {
    if (int32_t rc = txt_put(gcb, "( "); rc < 0) return rc;
  }
  bool literals_written = false;
  int32_t written = 0;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = kid(list, i);
    if (is_literal(item) && literals_written) continue;
    if (written > 0) {
      if (int32_t rc = txt_put(gcb, negated ? " and " : " or "); rc < 0) return rc;
    }
    ++written;
    const bool wrap = several && (i > 0 || !is_literal(item));
    if (wrap) {
      if (int32_t rc = txt_put(gcb, "("); rc < 0) return rc;
    }
    int32_t rc;
    if (is_literal(item)) {
      literals_written = true;
      for (int32_t k = i; k < n; ++k) force_literal_fieldtype(kid(list, k), field_type);
      if (any_missing) {
        rc = say_in_comparisons(gcb, operand, list, negated, concat);
      } else {
        const bool characters = character_value(operand);
        rc = characters ? say_compared(gcb, operand, 1) : say_expr(gcb, operand, 1);
        if (rc >= 0) rc = txt_put(gcb, negated ? " not in " : " in ");
        if (rc >= 0) {
          const bool was = (frame_context(gcb) & CTX_CONCAT) != 0;
          if (concat) frame_context(gcb) |= CTX_CONCAT;
          {
            scoped_flag trimmed(txt2_of(gcb)->char_operands, characters);
            rc = say_inclause(gcb, list, n, i, field_type);
          }
          if (concat && !was) frame_context(gcb) &= ~CTX_CONCAT;
        }
      }
    } else {
      rc = say_range(gcb, operand, item, negated, field_type, concat);
    }
    if (rc < 0) return rc;
    if (wrap) {
      if (rc = txt_put(gcb, ")"); rc < 0) return rc;
    }
  }
  (void)node;
  return several ? txt_put(gcb, " )") : 0;
}

int32_t say_in(SQLGCB* gcb, sql_node* node) {
  if (node->kind == NK_NIN) gcb->negated_list = 1;
  sql_node* operand = kid(node, 0);
  sql_node* right = kid(node, 1);
  if (operand == nullptr || right == nullptr) return txt_refuse(gcb, kNoTextForm);
  if (right->kind == NK_SET) return say_in_set(gcb, node, operand, right);
  const bool negated = gcb->negated_list != 0;
  gcb->negated_list = 0;
  if (int32_t rc = say_expr(gcb, operand, 1); rc < 0) return rc;
  if (int32_t rc = txt_put(gcb, negated ? " not in " : " in "); rc < 0) return rc;
  return say_expr(gcb, right, 1);
}

int32_t say_inot(SQLGCB* gcb, sql_node* node) {
  sql_node* inner = kid(node, 1);
  if (kid(node, 0) == nullptr || inner == nullptr) return txt_refuse(gcb, kNoTextForm);
  gcb->negated_list = 1;
  sql_node* made = sqlaloc(gcb, inner->kind);
  sqlset(gcb, made, 0, kid(node, 0));
  const int32_t n = kid_count(inner);
  for (int32_t i = 0; i < n; ++i) sqlset(gcb, made, i + 1, kid(inner, i));
  const int32_t rc = say_special(gcb, made, nullptr, 0);
  gcb->negated_list = 0;
  sqlfree(gcb, &made);
  return rc;
}

// Whether two numeric literal bounds can be ordered, and whether they must be swapped.
bool ordered_bounds(const sql_node* low, const sql_node* high, bool* swap) {
  *swap = false;
  if (low->kind != NK_LITN || high->kind != NK_LITN) return false;
  *swap = as_litn(low)->value > as_litn(high)->value;
  return true;
}

int32_t say_between(SQLGCB* gcb, sql_node* node) {
  if (node->kind == NK_NBTW) gcb->negated_list = 1;
  const bool negated = gcb->negated_list != 0;
  gcb->negated_list = 0;
  sql_node* operand = kid(node, 0);
  sql_node* low = kid(node, 1);
  sql_node* high = kid(node, 2);
  if (operand == nullptr || low == nullptr || high == nullptr) return txt_refuse(gcb, kNoTextForm);
  if (is_missing_literal(low) || is_missing_literal(high)) return txt_refuse(gcb, kMissingCompare);
  if (character_value(operand)) return txt_refuse(gcb, kCharacterOrder);
  const int32_t field_type = get_symbol_fieldtype(gcb, operand);
  force_literal_fieldtype(low, field_type);
  force_literal_fieldtype(high, field_type);
  auto one = [&](sql_node* a, sql_node* b) {
    int32_t rc;
    if ((rc = say_expr(gcb, operand, 1)) < 0 || (rc = txt_put(gcb, negated ? " not between " : " between ")) < 0 ||
        (rc = say_expr(gcb, a, 1)) < 0 || (rc = txt_put(gcb, " and ")) < 0 || (rc = say_expr(gcb, b, 1)) < 0)
      return rc;
    return 0;
  };
  bool swap = false;
  if (ordered_bounds(low, high, &swap)) return swap ? one(high, low) : one(low, high);
  // The host takes the bounds in either order; SQL only low to high.
  int32_t rc;
  if ((rc = txt_put(gcb, "(")) < 0 || (rc = one(low, high)) < 0 || (rc = txt_put(gcb, negated ? " and " : " or ")) < 0 ||
      (rc = one(high, low)) < 0)
    return rc;
  return txt_put(gcb, ")");
}

int32_t say_like(SQLGCB* gcb, sql_node* node) {
  if (node->kind == NK_CONT || node->kind == NK_NCON) return txt_refuse(gcb, kHostOperator);
  if (node->kind == NK_NLKE) gcb->negated_list = 1;
  const bool negated = gcb->negated_list != 0;
  gcb->negated_list = 0;
  sql_node* operand = kid(node, 0);
  sql_node* pattern = kid(node, 1);
  if (operand == nullptr || pattern == nullptr) return txt_refuse(gcb, kNoTextForm);
  int32_t rc;
  if (has_cap(gcb, DBCAP_CASE_BLIND_LIKE)) return txt_refuse(gcb, kCharacterOrder);
  // Without ESCAPE the host's pattern has no escape character, while the databases take a
  // backslash as one: a pattern that holds one, or that is not a literal, stays with the host.
  if (kid_count(node) < 3 || kid(node, 2) == nullptr) {
    if (pattern->kind != NK_LITC || std::memchr(leaf_text_of(pattern), '\\', static_cast<size_t>(leaf_text_length(pattern))) != nullptr)
      return txt_refuse(gcb, kBackslashPattern);
  }
  // The host matches the value and the pattern without their trailing blanks.
  if ((rc = say_compared(gcb, operand, 1)) < 0 || (rc = txt_put(gcb, negated ? " not like " : " like ")) < 0) return rc;
  mark_literal(gcb, pattern);
  if ((rc = say_literal_in_concat(gcb, pattern, computed(operand), true)) < 0) return rc;
  if (kid_count(node) >= 3 && kid(node, 2) != nullptr) {
    if ((rc = txt_put(gcb, " escape ")) < 0) return rc;
    mark_literal(gcb, kid(node, 2));
    return say_expr(gcb, kid(node, 2), 1);
  }
  return 0;
}

int32_t say_case(SQLGCB* gcb, sql_node* node) {
  const uint32_t kept = frame_context(gcb) & (CTX_CASE | CTX_SEARCHED_CASE | CTX_CASE_RESULT);
  frame_context(gcb) &= ~(CTX_CASE | CTX_SEARCHED_CASE | CTX_CASE_RESULT);
  frame_context(gcb) |= CTX_CASE;
  auto finish = [&](int32_t rc) {
    frame_context(gcb) &= ~(CTX_CASE | CTX_SEARCHED_CASE | CTX_CASE_RESULT);
    frame_context(gcb) |= kept;
    return rc;
  };
  int32_t rc = txt_put(gcb, "case ");
  if (rc < 0) return finish(rc);
  sql_node* operand = kid(node, 0);
  if (operand != nullptr) {
    if ((rc = say_expr(gcb, operand, 1)) < 0) return finish(rc);
  } else {
    frame_context(gcb) |= CTX_SEARCHED_CASE;
  }
  const int32_t n = kid_count(node);
  for (int32_t i = 1; i < n; ++i) {
    sql_node* when = kid(node, i);
    if (when == nullptr || when->kind != NK_WHEN) return finish(txt_refuse(gcb, kNoTextForm));
    sql_node* condition = kid(when, 0);
    const bool otherwise = condition == nullptr || (condition->kind == NK_NULL && kid_count(condition) == 0);
    if (!otherwise) {
      if ((rc = txt_put(gcb, " when ")) < 0 || (rc = say_in_position(gcb, condition, 1, operand != nullptr)) < 0 ||
          (rc = txt_put(gcb, " then ")) < 0)
        return finish(rc);
    } else if ((rc = txt_put(gcb, " else ")) < 0) {
      return finish(rc);
    }
    if (operand == nullptr) frame_context(gcb) |= CTX_CASE_RESULT;
    if ((rc = say_expr(gcb, kid(when, 1), 1)) < 0) return finish(rc);
  }
  return finish(txt_put(gcb, " end"));
}

int32_t say_power(SQLGCB* gcb, sql_node* node) {
  sql_node* value = kid(node, 0);
  sql_node* exponent = kid(node, 1);
  if (value == nullptr || exponent == nullptr) return txt_refuse(gcb, kNoTextForm);
  const char* open = has_cap(gcb, kPowerNamedPower) ? "(POWER(" : has_cap(gcb, kPowerNamedPow) ? "(POW(" : "(";
  const char* middle = has_cap(gcb, kPowerNamedPower | kPowerNamedPow) ? "," : ")**(";
  const char* close = has_cap(gcb, kPowerNamedPower | kPowerNamedPow) ? "))" : ")";
  int32_t rc;
  if ((rc = txt_put(gcb, "%s", open)) < 0 || (rc = say_expr(gcb, value, 0)) < 0 || (rc = txt_put(gcb, "%s", middle)) < 0 ||
      (rc = say_expr(gcb, exponent, 0)) < 0)
    return rc;
  return txt_put(gcb, "%s", close);
}

int32_t say_asgn(SQLGCB* gcb, sql_node* node) {
  if (int32_t rc = say_expr(gcb, kid(node, 1), 0); rc < 0) return rc;
  sql_node* alias = kid(node, 0);
  if (alias == nullptr || alias->kind == NK_NULL) return 0;
  if (alias->kind == NK_SYM) {
    const sql_symbol* s = as_sym(alias)->symbol;
    if (s == nullptr || s->name_length == 0 || s->name[0] == '#') return 0;
    if (int32_t rc = txt_put(gcb, " as "); rc < 0) return rc;
    return say_column_alias(gcb, s->name, s->name_length);
  }
  if (!is_leaf(alias)) return txt_refuse(gcb, kNoTextForm);
  if (as_name(alias)->length > 0 && as_name(alias)->name[0] == '#') return 0;
  if (int32_t rc = txt_put(gcb, " as "); rc < 0) return rc;
  return say_column_alias(gcb, as_name(alias)->name, as_name(alias)->length);
}

// A statement that changes rows, written by `writer` from its step in a frame of its own.
int32_t say_changing(SQLGCB* gcb, sql_node* step, int32_t (*writer)(SQLGCB*, sql_node*)) {
  select_frame frame{};
  push_frame(gcb, &frame, step, CTX_STATEMENT | CTX_DELETE);
  const int32_t level = gcb->select_level;
  const int32_t rc = writer(gcb, step);
  gcb->select_level = level;
  pop_frame(gcb, &frame);
  return rc;
}

// A whole statement, or a query met where an expression or a source is written.
int32_t say_statement_or_query(SQLGCB* gcb, sql_node* node, sql_node* order_by, int32_t distinct) {
  switch (node->kind) {
    case NK_SSEL: return say_query(gcb, kid(node, 0), order_by, distinct, 0);
    case NK_SCRE: return say_special(gcb, kid(node, 0) != nullptr ? kid(node, 0) : node, order_by, distinct);
    case NK_SDEL: {
      if (!has_cap(gcb, DBCAP_DELETE)) return txt_refuse(gcb, kNoStatement);
      sql_node* source = kid(node, 0);
      if (source != nullptr && source->kind == NK_UNIQ) source = kid(source, 1);
      return say_changing(gcb, source, &say_delete);
    }
    case NK_SINS:
    case NK_SUPD:
      if (!has_cap(gcb, DBCAP_UPDATE)) return txt_refuse(gcb, kNoStatement);
      return say_changing(gcb, kid(node, 0), node->kind == NK_SINS ? &say_insert : &say_update);
    case NK_CTBL: {
      if (!has_cap(gcb, DBCAP_CREATE)) return txt_refuse(gcb, kNoStatement);
      sql_node* cas = kid(node, 1);
      if (cas == nullptr || cas->kind != NK_CAS) return txt_refuse(gcb, kNoStatement);
      select_frame frame{};
      push_frame(gcb, &frame, node, CTX_STATEMENT | CTX_CREATE_TABLE);
      const int32_t rc = say_creattb(gcb, node, kid(cas, 0));
      pop_frame(gcb, &frame);
      return rc;
    }
    case NK_CVEW: {
      select_frame frame{};
      push_frame(gcb, &frame, node, CTX_STATEMENT);
      const int32_t rc = say_creatvw(gcb, node);
      pop_frame(gcb, &frame);
      return rc;
    }
    case NK_SRC:
      if ((frame_context(gcb) & CTX_FROM) != 0) return say_src(gcb, node);
      [[fallthrough]];
    default:
      if (is_query_node(node)) {
        // A query inside another block (a subquery, a source) is a nested block.
        const bool inside = txt2_of(gcb)->frame->query != nullptr || node != txt2_of(gcb)->say_root;
        const uint32_t nested = inside ? static_cast<uint32_t>(CTX_NESTED) : 0u;
        return say_query(gcb, node, order_by, distinct, nested);
      }
      // INSERT, DROP and the other statements have no writer: the host runs them.
      return txt_refuse(gcb, kind_in(node->kind, NK_STML, NK_STMH) ? kNoStatement : kNoTextForm);
  }
}

// What the host answers for a missing operand of IN, BETWEEN or LIKE in its positive form:
// 0 false, 1 true, -1 when it cannot be told from the tree. A missing number is smaller
// than every number; a missing character value is blanks.
int32_t blank_against(const sql_node* literal) {
  const char* t = leaf_text_of(literal);
  const int32_t n = leaf_text_length(literal);
  for (int32_t i = 0; i < n; ++i)
    if (t[i] != ' ') return static_cast<unsigned char>(t[i]) > ' ' ? -1 : 1;
  return 0;
}
int32_t missing_answer(const sql_node* node) {
  sql_node* right = kid(const_cast<sql_node*>(node), 1);
  switch (node->kind) {
    case NK_IN:
    case NK_NIN: {
      if (right == nullptr || right->kind != NK_SET) return -1;  // a subquery may return a missing value
      const int32_t n = kid_count(right);
      for (int32_t i = 0; i < n; ++i) {
        const sql_node* item = kid(right, i);
        if (item == nullptr || is_range(item)) return -1;
        if (is_missing_literal(item) || (item->kind == NK_LITC && blank_against(item) == 0)) return -1;
      }
      return 0;
    }
    case NK_BETW:
    case NK_NBTW: {
      const sql_node* low = kid(const_cast<sql_node*>(node), 1);
      const sql_node* high = kid(const_cast<sql_node*>(node), 2);
      if (low == nullptr || high == nullptr || low->kind != high->kind) return -1;
      if (low->kind == NK_LITN) return is_missing_literal(low) || is_missing_literal(high) ? -1 : 0;
      if (low->kind != NK_LITC) return -1;
      // Blanks lie between the bounds (in either order) only when one bound is blanks.
      return blank_against(low) == 0 || blank_against(high) == 0 || blank_against(low) != blank_against(high) ? -1 : 0;
    }
    default: {  // LIKE: a pattern with a character other than '%', '_', blanks and its escape never matches blanks
      if (right == nullptr || right->kind != NK_LITC) return -1;
      const sql_node* escape = kid(const_cast<sql_node*>(node), 2);
      if (escape != nullptr && (escape->kind != NK_LITC || leaf_text_length(escape) != 1)) return -1;
      const char e = escape != nullptr ? leaf_text_of(escape)[0] : '%';
      const char* t = leaf_text_of(right);
      const int32_t n = leaf_text_length(right);
      for (int32_t i = 0; i < n; ++i)
        if (t[i] != '%' && t[i] != '_' && t[i] != ' ' && t[i] != e) return 0;
      return -1;
    }
  }
}

bool guardable_column(const sql_node* n) {
  if (n == nullptr) return false;
  if (n->kind == NK_NAME || n->kind == NK_VDOT) return true;
  if (n->kind != NK_SYM || as_sym(n)->symbol == nullptr) return false;
  const sql_symbol* s = as_sym(n)->symbol;
  return s->kind == SYMK_V || (s->kind == SYMK_M && stood_for(s) != nullptr);
}

// IN, BETWEEN and LIKE written so that the database keeps the rows the host keeps when the
// operand is missing: the database's NULL answers neither true nor false.
int32_t say_null_aware_form(SQLGCB* gcb, sql_node* node, int32_t (*writer)(SQLGCB*, sql_node*)) {
  if (has_cap(gcb, DBCAP_MISSING_LITERALS)) return writer(gcb, node);
  const bool own_negation = node->kind == NK_NIN || node->kind == NK_NBTW || node->kind == NK_NLKE || gcb->negated_list != 0;
  const bool outer_negation = (txt2_of(gcb)->negations & 1) != 0;
  const int32_t positive = missing_answer(node);
  sql_node* operand = kid(node, 0);
  // A list holding the missing value says "is null" for it itself (and keeps its other
  // items plain numbers or texts).
  bool in_list_with_missing = false;
  if ((node->kind == NK_IN || node->kind == NK_NIN) && positive < 0 && kid(node, 1) != nullptr && kid(node, 1)->kind == NK_SET) {
    sql_node* list = kid(node, 1);
    bool plain = true;
    for (int32_t i = 0; i < kid_count(list); ++i) {
      const sql_node* item = kid(list, i);
      in_list_with_missing = in_list_with_missing || is_missing_literal(item);
      plain = plain && item != nullptr && !is_range(item) && !(item->kind == NK_LITC && blank_against(item) == 0);
    }
    in_list_with_missing = in_list_with_missing && plain;
  }
  if (positive < 0 && !in_list_with_missing) return txt_refuse(gcb, kMissingCompare);
  if (in_list_with_missing) return writer(gcb, node);  // the list's own "is null" comparisons say it
  const bool host_true = (positive == 1) != own_negation;
  if (host_true == outer_negation) return writer(gcb, node);
  if (!guardable_column(operand)) return txt_refuse(gcb, kMissingCompare);
  int32_t rc;
  if ((rc = txt_put(gcb, "(")) < 0 || (rc = writer(gcb, node)) < 0) return rc;
  if ((rc = txt_put(gcb, host_true ? " or " : " and ")) < 0 || (rc = say_expr(gcb, operand, 1)) < 0) return rc;
  return txt_put(gcb, host_true ? " is null)" : " is not null)");
}

}  // namespace

int32_t say_inclause(SQLGCB* gcb, sql_node* list, int32_t count, int32_t start, int32_t field_type) {
  sql_node* first = kid(list, start);
  if (int32_t rc = txt_put(gcb, "("); rc < 0) return rc;
  bool any = false;
  for (int32_t i = start; i < count; ++i) {
    sql_node* item = kid(list, i);
    if (item == nullptr || item->kind != first->kind) continue;
    if (any) {
      if (int32_t rc = txt_put(gcb, ", "); rc < 0) return rc;
    }
    any = true;
    force_literal_fieldtype(item, field_type);
    mark_literal(gcb, item);
    if (int32_t rc = say_expr(gcb, item, 0); rc < 0) return rc;
  }
  return txt_put(gcb, ")");
}

int32_t say_special(SQLGCB* gcb, sql_node* node, sql_node* order_by, int32_t distinct) {
  switch (node->kind) {
    case NK_IN:
    case NK_NIN:
      if (kid(node, 1) != nullptr && kid(node, 1)->kind == NK_SUBC) return say_in_subquery(gcb, node);
      return say_null_aware_form(gcb, node, &say_in);
    case NK_INOT: return say_inot(gcb, node);
    case NK_BETW:
    case NK_NBTW: return say_null_aware_form(gcb, node, &say_between);
    case NK_LIKE:
    case NK_NLKE: return say_null_aware_form(gcb, node, &say_like);
    case NK_CONT:
    case NK_NCON: return say_like(gcb, node);
    case NK_APOW: return say_power(gcb, node);
    case NK_CASE: return say_case(gcb, node);
    case NK_FLST: return say_function(gcb, node);
    case NK_FCOA: return say_coalesce(gcb, node);
    case NK_LTON:
    case NK_XTOC:
    case NK_XTOL: return say_expr(gcb, kid(node, 0), 0);
    case NK_ALIA: return say_from_item(gcb, node);  // the alias is spelled as an alias
    case NK_ASGN: return say_asgn(gcb, node);
    case NK_SALL:
    case NK_SANY:
      if (int32_t rc = txt_put(gcb, node->kind == NK_SALL ? " all" : " any"); rc < 0) return rc;
      return say_expr(gcb, kid(node, 0), 0);
    case NK_SUBC: return say_subcall(gcb, node);
    case NK_JOIN: return say_join(gcb, node);
    case NK_OTRJ: return say_outer_join(gcb, node);
    default: return say_statement_or_query(gcb, node, order_by, distinct);
  }
}

}  // namespace dbtext
