// Join forms in DBMS text: inner joins as comma lists or INNER JOIN ... ON, outer joins
// with the ANSI keywords, in the ODBC escape "{oj ...}", or old style with the condition
// left for the WHERE clause and its optional-side operands marked " (+)" or " *= " /
// " =* ". Before an outer join is written, `a_nonstandard_textualization` decides whether
// the dialect can say it at all. A join the writer cannot place refuses the tree rather
// than writing a marker word in its place.
#include <cstring>
#include <initializer_list>

#include "dbmstext/sqlpbu.h"
#include "dbmstext/txt2.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"

namespace dbtext {

namespace {

constexpr int32_t kOjInsideJoin = 100, kOjInsideInner = 101, kNestedInOj = 102, kFullOldStyle = 107;
constexpr int32_t kNotEquality = 109, kNotColumn = 110, kNotBothSides = 111, kNoTextForm = 115;
constexpr uint32_t kOldStyle = DBCAP_OJ_STAR_EQ | DBCAP_OJ_PLUS;
constexpr uint32_t kOuterKeyword = 0x1c, kNoRightOldStyle = 0x8, kNoInnerKeyword = 0xb, kNonstandard = 0x1b;

bool tags_empty(const tagset_bits& t) {
  static const tagset_bits zero{};
  return std::memcmp(&t, &zero, sizeof t) == 0;
}
// `a` holds every member of `b`.
bool tags_hold(const tagset_bits& a, const tagset_bits& b) {
  const auto* pa = reinterpret_cast<const uint8_t*>(&a);
  const auto* pb = reinterpret_cast<const uint8_t*>(&b);
  for (size_t i = 0; i < sizeof a; ++i)
    if ((pa[i] & pb[i]) != pb[i]) return false;
  return true;
}

sql_node* join_tag(sql_node* otrj) {
  for (int32_t slot : {4, 3}) {
    sql_node* t = kid(otrj, slot);
    if (t != nullptr && t->kind == NK_JTAG) return t;
  }
  return nullptr;
}
sql_node* join_condition(sql_node* join, int32_t slot) {
  sql_node* c = kid(join, slot);
  return c != nullptr && c->kind != NK_JTAG ? c : nullptr;
}
int32_t join_type(sql_node* tag) { return tag != nullptr ? as_jtag(tag)->code % 10 : 0; }

// The index (0 or 1) of the side that holds the preserved tables, or -1.
int32_t preserved_side(sql_node* from, sql_node* tag) {
  const int32_t type = join_type(tag);
  if (tag == nullptr || tags_empty(tag->tags)) return type == JT_RIGHT ? 1 : 0;
  for (int32_t i = 0; i < 2; ++i) {
    sql_node* side = kid(from, i);
    if (side != nullptr && tags_hold(side->tags, tag->tags)) return i;
  }
  return -1;
}

bool is_join(const sql_node* n) { return n != nullptr && (n->kind == NK_JOIN || n->kind == NK_OTRJ); }

}  // namespace

// One source in a FROM clause: a table (with its alias), a table scan, a nested join, or
// a query written as a nested block.
int32_t say_from_item(SQLGCB* gcb, sql_node* side) {
  if (side == nullptr) return txt_refuse(gcb, kNoTextForm);
  switch (side->kind) {
    case NK_TABL: return say_table(gcb, side);
    case NK_ALIA: {
      sql_node* alias = kid(side, 1);
      if (alias == nullptr || !is_leaf(alias)) return txt_refuse(gcb, kNoTextForm);
      int32_t rc;
      if ((rc = say_from_item(gcb, kid(side, 0))) < 0 || (rc = txt_put(gcb, " ")) < 0) return rc;
      return say_column_alias(gcb, as_name(alias)->name, as_name(alias)->length);
    }
    case NK_SRC:
      // A scan whose list carries summaries of a lower query is a query of its own.
      if (sqlsha(gcb, side, 0) != 0) return say_query(gcb, side, nullptr, 0, CTX_NESTED | CTX_NEVER_BARE);
      return say_src(gcb, side);
    case NK_FROM: return comma_list(gcb, side, -1, nullptr);
    case NK_ILVW: {
      // An inline view: the nested query, then its alias. A column list after the alias
      // is not taken by every database.
      sql_node* alias = kid(side, 3);
      if (kid_count(kid(side, 4)) > 0 || alias == nullptr || !is_leaf(alias)) return txt_refuse(gcb, kNoTextForm);
      int32_t rc;
      if ((rc = say_query(gcb, kid(side, 1), nullptr, 0, CTX_NESTED | CTX_NEVER_BARE)) < 0 || (rc = txt_put(gcb, " ")) < 0)
        return rc;
      return say_column_alias(gcb, as_name(alias)->name, as_name(alias)->length);
    }
    case NK_FIL:
      // A filter without an inline-view name: its condition goes to the block's WHERE.
      if (side->extra == nullptr && txt2_of(gcb)->frame->query != nullptr) return say_from_item(gcb, kid(side, 1));
      return say_query(gcb, side, nullptr, 0, CTX_NESTED | CTX_NEVER_BARE);
    case NK_JOIN:
    case NK_OTRJ: return say_expr(gcb, side, 0);
    default:
      if (is_query_node(side)) return say_query(gcb, side, nullptr, 0, CTX_NESTED | CTX_NEVER_BARE);
      return txt_refuse(gcb, kNoTextForm);
  }
}

namespace {

bool column_operand(const sql_node* n) {
  return n != nullptr && (n->kind == NK_NAME || n->kind == NK_SYM || n->kind == NK_VDOT || n->kind == NK_TDOT);
}

// The conjuncts of an old-style outer join's condition: each a comparison of a column of
// one side with a column of the other (only equalities for " *= "). Marks the operands.
int32_t mark_old_style(SQLGCB* gcb, sql_node* condition, const tagset_bits& optional, uint16_t depth) {
  if (condition == nullptr) return 0;
  if (condition->kind == NK_LAND) {
    const int32_t n = kid_count(condition);
    for (int32_t i = 0; i < n; ++i)
      if (int32_t rc = mark_old_style(gcb, kid(condition, i), optional, depth + 1); rc < 0) return rc;
    return 0;
  }
  const bool equality = condition->kind == NK_CEQ;
  if (!(equality || kind_in(condition->kind, NK_CLO, NK_CHI)) || kid_count(condition) != 2 ||
      (has_cap(gcb, DBCAP_OJ_STAR_EQ) && !equality))
    return txt_refuse(gcb, kNotEquality);
  sql_node* a = kid(condition, 0);
  sql_node* b = kid(condition, 1);
  if (!column_operand(a) || !column_operand(b)) return txt_refuse(gcb, kNotColumn);
  const bool a_optional = !tags_empty(a->tags) && tags_hold(optional, a->tags);
  const bool b_optional = !tags_empty(b->tags) && tags_hold(optional, b->tags);
  if (a_optional == b_optional) return txt_refuse(gcb, kNotBothSides);
  if (has_cap(gcb, DBCAP_OJ_PLUS)) {
    (a_optional ? a : b)->flags |= NODE_OJ_PLUS;
  } else {
    a->flags |= a_optional ? NODE_OJ_STAR_RIGHT : NODE_OJ_STAR_LEFT;
  }
  (void)depth;
  return 0;
}

int32_t say_on(SQLGCB* gcb, sql_node* otrj, sql_node* tag) {
  sql_node* parts[3] = {join_condition(otrj, 2), join_condition(otrj, 3), tag != nullptr ? as_jtag(tag)->conjuncts : nullptr};
  int32_t written = 0;
  const uint32_t saved = frame_context(gcb) & (CTX_ON | CTX_ON_VIEW);
  frame_context(gcb) |= CTX_ON | CTX_ON_VIEW;
  int32_t rc = 0;
  for (sql_node* part : parts) {
    if (part == nullptr || (part->kind == NK_NULL && kid_count(part) == 0) || (part->flags & NODE_SAID) != 0) continue;
    if ((rc = txt_put(gcb, written == 0 ? " on " : " and ")) < 0) break;
    if ((rc = say_in_position(gcb, part, 1, false)) < 0) break;
    ++written;
  }
  frame_context(gcb) &= ~(CTX_ON | CTX_ON_VIEW);
  frame_context(gcb) |= saved;
  return rc;
}

}  // namespace

int32_t a_nonstandard_textualization(SQLGCB* gcb, sql_node* from, sql_node* otrj) {
  sql_node* tag = join_tag(otrj);
  if (tag == nullptr) return 0;
  const int32_t type = join_type(tag);
  if (has_cap(gcb, kNonstandard)) {
    if (has_cap(gcb, kOldStyle) && type == JT_FULL) return txt_refuse(gcb, kFullOldStyle);
    for (int32_t i = 0; i < 2; ++i) {
      sql_node* side = kid(from, i);
      if (!is_join(side)) continue;
      if (has_cap(gcb, kNoRightOldStyle)) return txt_refuse(gcb, kNestedInOj);
      if (has_cap(gcb, DBCAP_OJ_STAR_EQ)) txt_flags(gcb) |= TXF_OJ_NESTED;
      if (has_cap(gcb, DBCAP_OJ_ESCAPE) && side->kind == NK_JOIN) return txt_refuse(gcb, kNestedInOj);
    }
  }
  if (has_cap(gcb, kOldStyle)) {
    const int32_t keep = preserved_side(from, tag);
    if (keep < 0) return txt_refuse(gcb, kNotBothSides);
    sql_node* optional = kid(from, 1 - keep);
    if (optional == nullptr) return txt_refuse(gcb, kNoTextForm);
    for (sql_node* part : {join_condition(otrj, 2), join_condition(otrj, 3), as_jtag(tag)->conjuncts})
      if (int32_t rc = mark_old_style(gcb, part, optional->tags, 0); rc < 0) return rc;
  }
  if (has_cap(gcb, DBCAP_OJ_ESCAPE) && (frame_context(gcb) & CTX_OJ_ESCAPE) == 0) {
    frame_context(gcb) |= CTX_OJ_ESCAPE;
    return txt_put(gcb, "{oj ");
  }
  return 0;
}

int32_t comma_list(SQLGCB* gcb, sql_node* list, int32_t count, sql_node* from_child) {
  sql_node* owner = from_child != nullptr ? list : nullptr;
  sql_node* items = from_child != nullptr ? from_child : list;
  const bool inner_words = owner != nullptr && (owner->flags & NF_INNER_WRITTEN) != 0 && !has_cap(gcb, kNoInnerKeyword);
  const bool single = from_child != nullptr && from_child->kind != NK_FROM;
  const int32_t n = single ? 1 : count < 0 ? kid_count(items) : count;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = single ? items : kid(items, i);
    if (i > 0) {
      if (int32_t rc = txt_put(gcb, inner_words ? " inner join " : ", "); rc < 0) return rc;
    }
    int32_t rc;
    if (inner_words && item != nullptr && item->kind == NK_JOIN && (item->flags & (NF_INNER_WRITTEN | NF_VIEW_ASSOC)) == 0)
      rc = comma_list(gcb, item, -1, kid(item, 1));
    else
      rc = say_from_item(gcb, item);
    if (rc < 0) return rc;
    if (i > 0 && inner_words && join_condition(owner, 2) != nullptr) {
      const uint32_t saved = frame_context(gcb) & CTX_ON;
      frame_context(gcb) |= CTX_ON;
      if ((rc = txt_put(gcb, " on ")) >= 0) rc = say_in_position(gcb, join_condition(owner, 2), 1, false);
      if (saved == 0) frame_context(gcb) &= ~CTX_ON;
      if (rc < 0) return rc;
      mark_said(gcb, join_condition(owner, 2));
    }
  }
  return 0;
}

int32_t say_join(SQLGCB* gcb, sql_node* join) {
  frame_context(gcb) &= ~CTX_QUALIFIED;
  sql_node* from = kid(join, 1);
  if (from == nullptr) return txt_refuse(gcb, kNoTextForm);
  for (int32_t i = 0; i < 2; ++i) {
    sql_node* side = kid(from, i);
    if (side == nullptr || side->kind != NK_OTRJ) continue;
    if ((txt_flags(gcb) & TXF_OJ_WRITTEN) != 0) return txt_refuse(gcb, kOjInsideJoin);
    if (has_cap(gcb, DBCAP_OJ_ESCAPE)) return txt_refuse(gcb, kOjInsideInner);
  }
  if ((join->flags & NF_INNER_WRITTEN) != 0) {
    if (!has_cap(gcb, kNoInnerKeyword)) return comma_list(gcb, join, -1, from);
    // Without the keyword the condition cannot stand in the FROM clause: the query block
    // writes it in its WHERE, and outside a block there is no place for it.
    if (join_condition(join, 2) != nullptr && txt2_of(gcb)->frame->query == nullptr) return txt_refuse(gcb, kNoTextForm);
  }
  if (from->kind != NK_FROM) return say_from_item(gcb, from);
  return comma_list(gcb, from, -1, nullptr);
}

int32_t say_outer_join(SQLGCB* gcb, sql_node* otrj) {
  sql_node* from = kid(otrj, 1);
  if (from == nullptr || kid(from, 0) == nullptr || kid(from, 1) == nullptr) return txt_refuse(gcb, kNoTextForm);
  if (has_cap(gcb, DBCAP_NO_NESTED_OJ)) {
    txt_flags(gcb) |= TXF_OJ_WRITTEN;
    if (kid(from, 0)->kind == NK_OTRJ || kid(from, 1)->kind == NK_OTRJ) return txt_refuse(gcb, kOjInsideJoin);
  }
  const bool escape_open = (frame_context(gcb) & CTX_OJ_ESCAPE) != 0;
  if (int32_t rc = a_nonstandard_textualization(gcb, from, otrj); rc < 0) return rc;
  // The escape this join opened is closed after it.
  const bool close_escape = !escape_open && (frame_context(gcb) & CTX_OJ_ESCAPE) != 0;
  sql_node* tag = join_tag(otrj);
  const int32_t type = join_type(tag);
  int32_t first = 0;
  if (tag != nullptr) {
    const int32_t keep = preserved_side(from, tag);
    if (keep < 0) return txt_refuse(gcb, kNotBothSides);
    first = type == JT_LEFT ? keep : type == JT_RIGHT ? 1 - keep : 0;
  }
  if (int32_t rc = say_from_item(gcb, kid(from, first)); rc < 0) return rc;
  const int32_t written_type = type;
  // Old style first: its condition goes into the WHERE clause, so no keyword may be
  // written that would want an ON after it.
  const char* word = nullptr;
  if (has_cap(gcb, kOldStyle)) {
    if (written_type == JT_RIGHT && has_cap(gcb, kNoRightOldStyle)) return kRefused;
    word = written_type >= JT_LEFT && written_type <= JT_FULL ? ", " : nullptr;
  } else if (has_cap(gcb, kOuterKeyword)) {
    word = written_type == JT_LEFT ? " left outer join " : written_type == JT_RIGHT ? " right outer join "
         : written_type == JT_FULL ? " full outer join " : nullptr;
  } else {
    word = written_type == JT_LEFT ? " left join " : written_type == JT_RIGHT ? " right join "
         : written_type == JT_FULL ? " full join " : nullptr;
  }
  if (word == nullptr) return txt_refuse(gcb, kNoTextForm);  // no join word for this kind
  if (int32_t rc = txt_put(gcb, "%s", word); rc < 0) return rc;
  if (int32_t rc = say_from_item(gcb, kid(from, 1 - first)); rc < 0) return rc;
  if (has_cap(gcb, kOldStyle)) return 0;  // the condition goes into the WHERE clause
  if (int32_t rc = say_on(gcb, otrj, tag); rc < 0) return rc;
  if (!close_escape) return 0;
  frame_context(gcb) &= ~CTX_OJ_ESCAPE;
  return txt_put(gcb, "}");
}

}  // namespace dbtext
