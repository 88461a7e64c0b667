// Whole statements in DBMS text: DELETE, CREATE VIEW ... AS and CREATE TABLE ... AS, for
// a statement that goes to the database as it stands. UPDATE, INSERT and DROP have no
// writer: such a statement is refused and the host runs it.
//
// A DELETE writes every condition of its source chain, ANDed, or is refused: the database
// must never delete rows that the host's statement would have kept.
#include <cstring>

#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m030_supervisor.h"
#include "records/sql_node.h"
#include "records/sqlgcb.h"

namespace dbtext {

namespace {

constexpr int32_t kTableOptions = 93, kTableName = 94, kNoTextForm = 115, kUnknownStep = 122;
constexpr int32_t kDirectOff = 128, kDeleteAlias = 129;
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

}  // namespace

int32_t say_delete(SQLGCB* gcb, sql_node* source) {
  ++gcb->select_level;  // subqueries in the condition are parenthesised
  // Walk down the source chain to the target table, gathering every condition.
  sql_node* holder = sqlaloc(gcb, NK_LAND);
  auto finish = [&](int32_t rc) {
    sqlfree(gcb, &holder);
    return rc;
  };
  sql_node* target = nullptr;
  for (sql_node* s = source; target == nullptr;) {
    if (s == nullptr) return finish(txt_refuse(gcb, kNoTextForm));
    switch (s->kind) {
      case NK_TABL:
      case NK_ALIA: target = s; break;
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
      default: return finish(txt_refuse(gcb, kUnknownStep));
    }
  }
  // Not every database takes an alias on the table of a DELETE.
  if (target->kind == NK_ALIA) return finish(txt_refuse(gcb, kDeleteAlias));
  if (const ds_ref* ref = as_tabl(target)->ref; ref != nullptr) {
    for (int32_t i = 0; i < ref->name.alias_length; ++i)
      if (ref->name.alias[i] != ' ') return finish(txt_refuse(gcb, kDeleteAlias));
  }
  int32_t rc;
  if ((rc = txt_put(gcb, "delete from ")) < 0 || (rc = say_expr(gcb, target, 0)) < 0) return finish(rc);
  const int32_t n = kid_count(holder);
  if (n == 0) return finish(0);
  if ((rc = direct_allowed(gcb)) < 0) return finish(rc);
  const uint32_t kept = frame_context(gcb) & CTX_WHERE;
  frame_context(gcb) |= CTX_WHERE;
  for (int32_t i = 0; i < n && rc >= 0; ++i) {
    if ((rc = txt_put(gcb, i == 0 ? " where " : " and ")) < 0) break;
    rc = say_in_position(gcb, kid(holder, i), n > 1 ? 1 : 0, false);
  }
  frame_context(gcb) = (frame_context(gcb) & ~CTX_WHERE) | kept;
  return finish(rc);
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
