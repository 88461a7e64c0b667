// Whole statements in DBMS text: DELETE, UPDATE, INSERT ... SELECT, CREATE VIEW ... AS and
// CREATE TABLE ... AS, for a statement that goes to the database as it stands. DROP has
// no writer: such a statement is refused and the host runs it.
//
// A DELETE writes every condition of its source chain, ANDed, or is refused: the database
// must never delete rows that the host's statement would have kept. An UPDATE writes
// each SET item as the host would store its value: a missing value or a blank text as
// NULL, a text without its trailing blanks.
#include <cstring>

#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m030_supervisor.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"

namespace dbtext {

namespace {

constexpr int32_t kTableOptions = 93, kTableName = 94, kNoTextForm = 115, kUnknownStep = 122;
constexpr int32_t kDirectOff = 128, kDeleteAlias = 129, kMissingValue = 117, kUpdateAlias = 132, kCutValue = 134;
constexpr uint32_t kPieceOpening = 0x4, kPieceAfterName = 0x8, kPieceClosing = 0x10;

bool present(const sql_node* n) { return n != nullptr && !(n->kind == NK_NULL && kid_count(n) == 0); }

// A statement that changes rows through a WHERE goes to the database only when
// DBIDIRECTEXEC allows it.
int32_t direct_allowed(SQLGCB* gcb) {
  double value = 0;
  if (wyrnget("DBIDIRECTEXEC", 13, 0, 0, 0, &value, 0) == 0 && value == 0) {
    xpsnlog(nullptr,
            "The statement cannot be processed directly by the database because the DBIDIRECTEXEC option was not "
            "specified. This option replaces the DIRECT_EXE option for which support will be dropped in the future.");
    return txt_refuse(gcb, kDirectOff);
  }
  return 0;
}

bool holds_reps(sql_node* n) {
  if (n == nullptr || is_leaf(n)) return false;
  if (n->kind == NK_REPS) return true;
  const int32_t k = kid_count(n);
  for (int32_t i = 0; i < k; ++i)
    if (holds_reps(kid(n, i))) return true;
  return false;
}

// A fixed piece of the CREATE TABLE text from the engine.
int32_t say_piece(SQLGCB* gcb, uint32_t piece) {
  dbms_caps* d = txt2_of(gcb)->dbms;
  d->call_flags |= piece;
  const int32_t rc = txt_ask(gcb, NAMECB_CREATE_PIECE, "", 0);
  d->call_flags &= ~piece;
  if (rc < 0) return txt_refuse(gcb, kNoTextForm);
  return txt_put_answer(gcb);
}

// Walks down a statement's source chain to its target table, gathering every condition
// into `holder`; the target, or null with the refusal in `rc`.
sql_node* source_chain(SQLGCB* gcb, sql_node* source, sql_node* holder, int32_t* rc) {
  *rc = 0;
  for (sql_node* s = source;;) {
    if (s == nullptr) {
      *rc = txt_refuse(gcb, kNoTextForm);
      return nullptr;
    }
    switch (s->kind) {
      case NK_TABL:
      case NK_ALIA: return s;
      case NK_SLCT:
      case NK_FIL:
      case NK_UNIQ:
        hold(gcb, holder, kid(s, 2));
        s = kid(s, 1);
        break;
      case NK_SRC:
        hold(gcb, holder, kid(s, 2));
        if (present(kid(s, 3)) && kid(s, 3)->kind != NK_JTAG) hold(gcb, holder, kid(s, 3));
        s = kid(s, 1);
        break;
      default:
        *rc = txt_refuse(gcb, kUnknownStep);
        return nullptr;
    }
  }
}

// Some databases take no alias on the table a statement changes.
bool aliased(const sql_node* target) {
  if (target->kind == NK_ALIA) return true;
  if (const ds_ref* ref = as_tabl(target)->ref; ref != nullptr) {
    for (int32_t i = 0; i < ref->name.alias_length; ++i)
      if (ref->name.alias[i] != ' ') return true;
  }
  return false;
}

// " where " and the gathered conditions, ANDed.
int32_t say_conditions(SQLGCB* gcb, sql_node* holder) {
  const int32_t n = kid_count(holder);
  const uint32_t kept = frame_context(gcb) & CTX_WHERE;
  frame_context(gcb) |= CTX_WHERE;
  int32_t rc = 0;
  for (int32_t i = 0; i < n && rc >= 0; ++i) {
    if ((rc = txt_put(gcb, i == 0 ? " where " : " and ")) < 0) break;
    rc = say_in_position(gcb, kid(holder, i), n > 1 ? 1 : 0, false);
  }
  frame_context(gcb) = (frame_context(gcb) & ~CTX_WHERE) | kept;
  return rc;
}

}  // namespace

int32_t say_delete(SQLGCB* gcb, sql_node* source) {
  ++gcb->select_level;  // subqueries in the condition are parenthesised
  sql_node* holder = sqlaloc(gcb, NK_LAND);
  auto finish = [&](int32_t rc) {
    sqlfree(gcb, &holder);
    return rc;
  };
  int32_t rc;
  sql_node* target = source_chain(gcb, source, holder, &rc);
  if (target == nullptr) return finish(rc);
  if (aliased(target)) return finish(txt_refuse(gcb, kDeleteAlias));
  if ((rc = txt_put(gcb, "delete from ")) < 0 || (rc = say_expr(gcb, target, 0)) < 0) return finish(rc);
  if (kid_count(holder) == 0) return finish(0);
  if ((rc = direct_allowed(gcb)) < 0) return finish(rc);
  return finish(say_conditions(gcb, holder));
}

namespace {

bool blank_text(const sql_node* n) {
  const char* t = leaf_text_of(n);
  for (int32_t i = 0; i < leaf_text_length(n); ++i)
    if (t[i] != ' ') return false;
  return true;
}

// The value of one SET item, as the host would store it.
int32_t say_set_value(SQLGCB* gcb, sql_node* value) {
  if (!present(value)) return txt_refuse(gcb, kNoTextForm);
  if (is_missing_literal(value)) return is_special_missing(value) ? txt_refuse(gcb, kMissingValue) : txt_put(gcb, "NULL");
  if (value->kind == NK_LITC) {
    if (blank_text(value)) return txt_put(gcb, "NULL");
    scoped_flag trimmed(txt2_of(gcb)->char_operands, true);
    return say_in_position(gcb, value, 0, true);
  }
  return say_in_position(gcb, value, 0, true);
}

// The column a SET item assigns, by its name.
int32_t say_set_target(SQLGCB* gcb, sql_node* target) {
  if (target == nullptr) return txt_refuse(gcb, kNoTextForm);
  if (target->kind == NK_SYM && as_sym(target)->symbol != nullptr)
    return say_column_alias(gcb, as_sym(target)->symbol->name, as_sym(target)->symbol->name_length);
  if (target->kind == NK_NAME || target->kind == NK_UNAM) return say_column_alias(gcb, as_name(target)->name, as_name(target)->length);
  return txt_refuse(gcb, kNoTextForm);
}

// The SET items: of the parsed step, its select list from slot 1 (slot 0 holds the
// record id); of a planned one, the OBJE list among its children.
sql_node* set_items(sql_node* step, int32_t* first) {
  *first = 0;
  if (step->kind == NK_SLCT) {
    *first = 1;
    return kid(step, 0);
  }
  for (int32_t i = 0; i < kid_count(step); ++i)
    if (sql_node* k = kid(step, i); k != nullptr && k->kind == NK_OBJE) return k;
  return nullptr;
}

}  // namespace

int32_t say_update(SQLGCB* gcb, sql_node* step) {
  if (step == nullptr) return txt_refuse(gcb, kNoTextForm);
  int32_t rc = direct_allowed(gcb);
  if (rc < 0) return rc;
  ++gcb->select_level;  // subqueries are parenthesised
  sql_node* holder = sqlaloc(gcb, NK_LAND);
  auto finish = [&](int32_t code) {
    sqlfree(gcb, &holder);
    return code;
  };
  sql_node* target = source_chain(gcb, step, holder, &rc);
  if (target == nullptr) return finish(rc);
  if (aliased(target)) return finish(txt_refuse(gcb, kUpdateAlias));
  int32_t first = 0;
  sql_node* list = set_items(step, &first);
  const int32_t n = kid_count(list);
  if (list == nullptr || n <= first) return finish(txt_refuse(gcb, kNoTextForm));
  if ((rc = txt_put(gcb, "update ")) < 0 || (rc = say_expr(gcb, target, 0)) < 0 || (rc = txt_put(gcb, " set ")) < 0)
    return finish(rc);
  for (int32_t i = first; i < n; ++i) {
    sql_node* item = kid(list, i);
    if (item == nullptr || item->kind != NK_ASGN) return finish(txt_refuse(gcb, kNoTextForm));
    if ((i > first && (rc = txt_put(gcb, ", ")) < 0) || (rc = say_set_target(gcb, kid(item, 0))) < 0 ||
        (rc = txt_put(gcb, " = ")) < 0 || (rc = say_set_value(gcb, kid(item, 1))) < 0)
      return finish(rc);
  }
  return finish(say_conditions(gcb, holder));
}

// INSERT ... SELECT as planned: the step's select list names the target columns, its
// input is the scan of the target and its child 2 the source query (a subquery call).
int32_t say_insert(SQLGCB* gcb, sql_node* step) {
  // Rows of VALUES or SET groups are the host's to insert.
  if (step == nullptr || step->kind != NK_FIL) return txt_refuse(gcb, kNoTextForm);
  sql_node* scan = kid(step, 1);
  sql_node* target = scan != nullptr && scan->kind == NK_SRC ? kid(scan, 1) : nullptr;
  if (target == nullptr || target->kind != NK_TABL || aliased(target)) return txt_refuse(gcb, kNoTextForm);
  sql_node* source = kid(step, 2);
  if (source == nullptr || source->kind != NK_SUBC || kid(source, 0) == nullptr) return txt_refuse(gcb, kNoTextForm);
  int32_t rc = direct_allowed(gcb);
  if (rc < 0) return rc;
  sql_node* columns = kid(step, 0);
  const int32_t n = kid_count(columns);
  sql_node* items = kid(kid(source, 0), 0);
  if (n == 0 || items == nullptr || kid_count(items) != n) return txt_refuse(gcb, kNoTextForm);
  if ((rc = txt_put(gcb, "insert into ")) < 0 || (rc = say_expr(gcb, target, 0)) < 0 || (rc = txt_put(gcb, " (")) < 0)
    return rc;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* c = kid(columns, i);
    const sql_symbol* s = c != nullptr && c->kind == NK_SYM ? as_sym(c)->symbol : nullptr;
    if (s == nullptr || s->kind != SYMK_V) return txt_refuse(gcb, kNoTextForm);
    // The host cuts a text to its column's length, where a database may refuse it or keep
    // it whole; a value of the other type the host converts.
    const sql_node* item = kid(items, i);
    const bool text = item != nullptr && item->type > 0;
    if (item == nullptr || text != (s->type == 2) || (text && item->type > s->length)) return txt_refuse(gcb, kCutValue);
    if ((i > 0 && (rc = txt_put(gcb, ", ")) < 0) || (rc = say_column_alias(gcb, s->name, s->name_length)) < 0) return rc;
  }
  if ((rc = txt_put(gcb, ") ")) < 0) return rc;
  return say_query(gcb, kid(source, 0), nullptr, 0, 0);
}

int32_t say_creatvw(SQLGCB* gcb, sql_node* cvew) {
  if (present(kid(cvew, 5))) return txt_refuse(gcb, kNoTextForm);  // USING LIBNAME is the host's
  int32_t rc = txt_put(gcb, "create view ");
  if (rc < 0) return rc;
  frame_context(gcb) |= CTX_VIEW_NAME;
  rc = say_expr(gcb, kid(cvew, 2), 0);
  frame_context(gcb) &= ~CTX_VIEW_NAME;
  if (rc < 0) return rc;
  if (sql_node* columns = kid(cvew, 4); present(columns)) {
    if ((rc = txt_put(gcb, "(")) < 0) return rc;
    const int32_t n = kid_count(columns);
    for (int32_t i = 0; i < n; ++i) {
      sql_node* c = kid(columns, i);
      if (c == nullptr || !is_leaf(c) || c->kind == NK_LITN || c->kind == NK_LITC) return txt_refuse(gcb, kNoTextForm);
      if (i > 0 && (rc = txt_put(gcb, ", ")) < 0) return rc;
      if ((rc = say_column_alias(gcb, as_name(c)->name, as_name(c)->length)) < 0) return rc;
    }
    if ((rc = txt_put(gcb, ")")) < 0) return rc;
  }
  if ((rc = txt_put(gcb, " as ")) < 0) return rc;
  sql_node* query = kid(cvew, 1);
  // A view keeps no order of its own.
  if (query != nullptr && query->kind == NK_SORT && kid_count(kid(query, 0)) == 0) query = kid(query, 1);
  return say_query(gcb, query, nullptr, 0, 0);
}

int32_t say_creattb(SQLGCB* gcb, sql_node* ctbl, sql_node* query) {
  txt2_run* r = txt2_of(gcb);
  if (ctbl == nullptr || ctbl->kind != NK_CTBL || holds_reps(ctbl) || query == nullptr) return txt_refuse(gcb, kNoTextForm);
  sql_node* target = kid(ctbl, 0);
  if (target == nullptr || target->kind != NK_TABL) return txt_refuse(gcb, kNoTextForm);
  const leaf_tabl* t = as_tabl(target);
  if (t->options_length > 0 || t->passwords != nullptr) return txt_refuse(gcb, kTableOptions);
  int32_t rc;
  if ((rc = say_piece(gcb, kPieceOpening)) < 0) return rc;
  std::memcpy(r->dbms->libref, t->libref, sizeof r->dbms->libref);
  r->dbms->table_handle = nullptr;
  if (txt_ask(gcb, NAMECB_TABLE_LIBREF, t->member, t->member_length) < 0) return txt_refuse(gcb, kTableName);
  std::memcpy(r->dbms->saved_name, r->dbms->name_out, static_cast<size_t>(r->dbms->name_out_len));
  r->dbms->saved_name_len = r->dbms->name_out_len;
  if ((rc = txt_put_answer(gcb)) < 0) return rc;
  if ((rc = say_piece(gcb, kPieceAfterName)) < 0) return rc;
  if ((rc = txt_put(gcb, has_cap(gcb, DBCAP_BARE_CREATE_AS) ? " as " : " as ( ")) < 0) return rc;
  if ((rc = say_query(gcb, query, nullptr, 0, 0)) < 0) return rc;
  return say_piece(gcb, kPieceClosing);
}

}  // namespace dbtext
