// Leaves in DBMS text: table names, column names with their qualifiers, carried-up and
// aliased columns, numeric, date, time and character literals, NULL and missing values.
//
// Every identifier (table, column, alias, qualifier) is spelled by the engine's name
// callback, so it comes out quoted the database's way; when the callback has no form for
// it the tree is refused and the host's spelling is never written. Numbers that are not
// 32-bit integers are written as the shortest text that reads back as the same double.
// Character literals double their apostrophes; a literal that would need the host's
// hexadecimal form ('..'x) is refused, since no database takes that syntax.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbmstext/txt2.h"
#include "records/global.h"
#include "host/abi/binding.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"
#include "records/view_assoc.h"

namespace dbtext {

namespace {

constexpr int32_t kTableOptions = 93, kTableName = 94, kColumnName = 98, kCharLiteral = 105;
constexpr int32_t kColumnAlias = 108, kNoTextForm = 115, kNumber = 120;
constexpr int32_t kUnknownName = 198;  // reason: a name SQLite would read as a text
constexpr int32_t kDateEntries[] = {95, 96, 97};  // date, time, datetime literal
constexpr uint32_t kTypedNullNullif = 0x308000 | 0x12, kTypedNullCast = 0x8080000;
constexpr uint32_t kTypedNullDoubleColon = 0x04000000;
constexpr uint32_t kRefNoQualifier = 0x40;  // ds_ref flag: never qualify its columns
constexpr uint32_t kAliasFlag = 0x1;        // symbol class: carried-up column with an alias
const char kMissingLetters[] = " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool blank(const char* text, int32_t length) {
  for (int32_t i = 0; i < length; ++i)
    if (text[i] != ' ') return false;
  return true;
}
int32_t trimmed(const char* text, int32_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

sql_node* parent_in(sql_node* root, const sql_node* target) {
  const int32_t n = kid_count(root);
  for (int32_t i = 0; i < n; ++i) {
    sql_node* c = kid(root, i);
    if (c == target) return root;
    if (c != nullptr && !is_leaf(c)) {
      if (sql_node* p = parent_in(c, target)) return p;
    }
  }
  return nullptr;
}

bool logical(const sql_node* p) { return p != nullptr && kind_in(p->kind, NK_LGLO, NK_LGHI); }

// A numeric literal standing where a condition is expected is a truth value.
bool truth_value(SQLGCB* gcb, sql_node* literal) {
  const uint32_t ctx = frame_context(gcb);
  sql_node* query = txt2_of(gcb)->frame->query;
  if ((ctx & (CTX_WHERE | CTX_HAVING)) != 0) {
    // A select item's definition written in the item's place stands where the item
    // stands: a literal definition of an item that is a function's argument is a value.
    const sql_node* target = literal;
    sql_node* p = query != nullptr ? parent_in(query, target) : nullptr;
    for (const definition_scope* s = txt2_of(gcb)->frame->definitions; p == nullptr && s != nullptr; s = s->previous) {
      if (s->definition != target) {
        p = parent_in(const_cast<sql_node*>(s->definition), target);
        continue;
      }
      if (s->used_for == nullptr) return false;
      target = s->used_for;
      p = query != nullptr ? parent_in(query, target) : nullptr;
    }
    return p == nullptr || logical(p) || kind_in(p->kind, NK_STLO, NK_STHI) ||
           (p->kind == NK_AGGR && (ctx & CTX_HAVING) != 0);
  }
  if ((ctx & CTX_CASE) != 0 && (ctx & (CTX_SEARCHED_CASE | CTX_CASE_RESULT)) == CTX_SEARCHED_CASE &&
      !is_missing(as_litn(literal)->value)) {
    sql_node* p = query != nullptr ? parent_in(query, literal) : nullptr;
    return p != nullptr && (logical(p) || (p->kind == NK_WHEN && kid(p, 0) == literal));
  }
  return false;
}

int32_t say_missing(SQLGCB* gcb, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int8_t which = static_cast<int8_t>((bits >> 40) & 0xFF);
  const bool ordinary = which == -2;
  if (has_cap(gcb, DBCAP_MISSING_LITERALS)) {
    if (ordinary) return txt_put(gcb, " . ");
    if (which > -1 || which < -28) return kRefused;
    return txt_put(gcb, " .%c", kMissingLetters[-which]);
  }
  if (!ordinary) return kRefused;
  const uint32_t ctx = frame_context(gcb);
  if ((ctx & CTX_SELECT_LIST) != 0 && (ctx & CTX_CASE) == 0) {
    if (has_cap(gcb, kTypedNullNullif)) return txt_put(gcb, " NULLIF(0,0) ");
    if (has_cap(gcb, kTypedNullDoubleColon)) return txt_put(gcb, " NULL::INT ");
    if (has_cap(gcb, kTypedNullCast)) return txt_put(gcb, " CAST(NULL AS INTEGER) ");
  }
  return txt_put(gcb, " NULL ");
}

// The callback's spelling of a date, time, datetime or interval value.
int32_t say_callback_literal(SQLGCB* gcb, int32_t mode, double value, int32_t entry) {
  txt2_run* r = txt2_of(gcb);
  r->dbms->literal_value = value;
  if (txt_ask(gcb, mode, "", 0) < 0) return txt_refuse(gcb, entry);
  return txt_put_answer(gcb);
}

// The shortest decimal text that reads back as the same double.
int32_t say_plain_number(SQLGCB* gcb, double value) {
  if (!std::isfinite(value)) return txt_refuse(gcb, kNumber);
  if (std::fabs(value) <= 2147483647.0 && value == std::trunc(value))
    return txt_put(gcb, "%d", static_cast<int32_t>(value));
  char text[40];
  for (int digits = 15; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return txt_put(gcb, "%s", text);
}

int32_t say_alias_of(SQLGCB* gcb, const ds_ref* ref) {
  if (ref == nullptr || ref->name.alias_length <= 0 || blank(ref->name.alias, ref->name.alias_length)) return 0;
  if (int32_t rc = txt_put(gcb, " "); rc < 0) return rc;
  return say_column_alias(gcb, ref->name.alias, trimmed(ref->name.alias, ref->name.alias_length));
}

// The qualifier of a column of `ref`: its alias, else its table name; then ".".
int32_t say_qualifier(SQLGCB* gcb, ds_ref* ref) {
  txt2_run* r = txt2_of(gcb);
  const bool alias = ref->name.alias_length > 0 && !blank(ref->name.alias, ref->name.alias_length) &&
                     (ref->flags & kRefNoQualifier) == 0;
  int32_t rc;
  if (alias) {
    rc = say_column_alias(gcb, ref->name.alias, trimmed(ref->name.alias, ref->name.alias_length));
  } else {
    r->dbms->table_handle = ref->handle;
    r->dbms->call_flags |= 0x1;
    rc = txt_ask(gcb, has_cap(gcb, DBCAP_MISSING_LITERALS) ? NAMECB_TABLE_MISSING : NAMECB_TABLE, ref->name.name,
                 ref->name.name_length);
    r->dbms->call_flags &= ~0x1u;
    if (rc >= 0) rc = txt_put_answer(gcb);
  }
  return rc < 0 ? rc : txt_put(gcb, ".");
}

int32_t say_column(SQLGCB* gcb, const char* name, int32_t length, ds_ref* ref) {
  txt2_run* r = txt2_of(gcb);
  r->dbms->callback_word = r->field_type;
  r->dbms->table_handle = ref != nullptr ? ref->handle : nullptr;
  if (txt_ask(gcb, NAMECB_COLUMN, name, length) < 0) return txt_refuse(gcb, kColumnName);
  r->lit_flags = static_cast<uint32_t>(r->dbms->callback_word);
  return txt_put_answer(gcb);
}

ds_ref* ref_by_tags(SQLGCB* gcb, const sql_node* node) {
  for (ds_ref* d = gcb->ds_list_head; d != nullptr; d = d->next)
    if (std::memcmp(&d->tags, &node->tags, sizeof d->tags) == 0) return d;
  return nullptr;
}

int32_t say_var(SQLGCB* gcb, sql_node* sym) {
  const sql_symbol* s = as_sym(sym)->symbol;
  txt2_of(gcb)->field_type = s->attribute;
  const int32_t rc = say_name(gcb, s->name, s->name_length, static_cast<ds_ref*>(s->owner), sym->flags, sym);
  sym->flags |= NODE_SAID;
  return rc;
}

int32_t say_modvar(SQLGCB* gcb, sql_node* sym) {
  sql_symbol* s = as_sym(sym)->symbol;
  const sql_symbol* lower = stood_for(s);
  int32_t rc;
  // An item of a view written into this query, not as a derived table of its own, has a
  // name that no block defines: it stands for the definition behind it.
  const bool unlinked = (sym->flags & NF_VIEW_ASSOC) == 0;
  if (lower != nullptr && ((as_sym(sym)->flags & kSymExpressionMark) != 0 || (s->symbol_class & kAliasFlag) == 0)) {
    txt2_of(gcb)->field_type = lower->attribute;
    rc = say_name(gcb, lower->name, lower->name_length, static_cast<ds_ref*>(lower->owner), sym->flags, sym);
  } else if (lower != nullptr && lower->kind == SYMK_A && unlinked && (lower->name_length == 0 || lower->name[0] != '#') &&
             alias_definition(lower) != nullptr) {
    definition_scope scope(gcb, alias_definition(lower), sym);
    ++txt2_of(gcb)->frame->nesting;
    rc = say_expr(gcb, alias_definition(lower), 1);
    --txt2_of(gcb)->frame->nesting;
  } else if (has_cap(gcb, DBCAP_UNTYPED_COMPUTED)) {
    // SQLite reads a quoted name that no table or derived table of the query has as a
    // text, so a name it may not find is never written there.
    return txt_refuse(gcb, kUnknownName);
  } else {
    rc = say_column_alias(gcb, s->name, s->name_length);
  }
  sym->flags |= NODE_SAID;
  return rc;
}

}  // namespace

int32_t hexq(const char* text, int32_t length, SQLGCB* gcb) {
  if (length <= 0 || has_cap(gcb, DBCAP_NO_HEX_LITERALS)) return 0;
  const qen::host_global* g = qen::binding::g_global;
  for (int32_t i = 0; i < length; ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte >= 170 && (g == nullptr || (g->char_class[byte] & 0x37) == 0)) return 1;
  }
  return 0;
}

int32_t say_char(SQLGCB* gcb, const char* text, int32_t length) {
  txt2_run* r = txt2_of(gcb);
  r->lit_context = 2;
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  const uint32_t ctx = frame_context(gcb);
  if ((ctx & (CTX_WHERE | CTX_HAVING | CTX_CASE)) != 0 && (ctx & CTX_STATEMENT) == 0 &&
      ((ctx & CTX_CONCAT) == 0 || (r->lit_flags & NAMECB_LIT_NONE) != 0)) {
    if ((r->lit_flags & NAMECB_LIT_TRIM) != 0) {
      if (!blank(text, length)) length = trimmed(text, length);
    } else if ((r->lit_flags & LF_PLAIN_CHAR) == 0 &&
               ((ctx & CTX_CASE) == 0 || (r->lit_flags & NAMECB_LIT_NONE) != 0)) {
      return txt_refuse(gcb, kCharLiteral);
    }
  }
  if (hexq(text, length, gcb) != 0) return txt_refuse(gcb, kCharLiteral);
  if (int32_t rc = txt_put(gcb, "'"); rc < 0) return rc;
  for (int32_t i = 0; i < length; ++i) {
    if (text[i] == 0) return txt_refuse(gcb, kCharLiteral);  // no database keeps a NUL in a literal
    if (int32_t rc = txt_raw(gcb, text[i] == '\'' ? "''" : &text[i], text[i] == '\'' ? 2 : 1); rc < 0) return rc;
  }
  return txt_put(gcb, "'");
}

int32_t say_number(SQLGCB* gcb, sql_node* literal) {
  txt2_run* r = txt2_of(gcb);
  const double value = as_litn(literal)->value;
  if (truth_value(gcb, literal)) return txt_put(gcb, value != 0 ? " 1 = 1 " : " 0 = 1 ");
  if (is_missing(value)) return say_missing(gcb, value);
  if ((r->lit_flags & LF_INTERVAL) != 0) {
    if ((r->lit_flags & LF_DAYS) != 0) return say_callback_literal(gcb, NAMECB_DAYS, value, 95);
    if ((r->lit_flags & LF_TIMES) != 0) return say_callback_literal(gcb, NAMECB_TIMES, value, 96);
    if ((r->lit_flags & LF_DATETIMES) != 0) return say_callback_literal(gcb, NAMECB_DATETIMES, value, 97);
  }
  const int32_t kind = as_litn(literal)->datetime;
  if (kind >= LITN_DATE && kind <= LITN_DATETIME) {
    r->lit_context = 3;
    return say_callback_literal(gcb, NAMECB_DATE + kind - 1, value, kDateEntries[kind - 1]);
  }
  r->lit_context = 1;
  return say_plain_number(gcb, value);
}

int32_t say_column_alias(SQLGCB* gcb, const char* name, int32_t length) {
  if (txt_ask(gcb, NAMECB_ALIAS, name, length) < 0) return txt_refuse(gcb, kColumnAlias);
  return txt_put_answer(gcb);
}

int32_t say_table(SQLGCB* gcb, sql_node* tabl) {
  txt2_run* r = txt2_of(gcb);
  const leaf_tabl* t = as_tabl(tabl);
  if (t->options_length > 0 || t->passwords != nullptr) return txt_refuse(gcb, kTableOptions);
  ds_ref* ref = t->ref;
  std::memcpy(r->dbms->libref, t->libref, sizeof r->dbms->libref);
  const uint32_t ctx = frame_context(gcb);
  int32_t rc;
  if (ref != nullptr && (ctx & (CTX_STATEMENT | CTX_DELETE)) != (CTX_STATEMENT | CTX_DELETE)) {
    r->dbms->table_handle = ref->handle;
    rc = txt_ask(gcb, NAMECB_TABLE, ref->name.name, ref->name.name_length);
  } else {
    r->dbms->table_handle = ref != nullptr ? ref->handle : nullptr;
    rc = txt_ask(gcb, NAMECB_TABLE_LIBREF, t->member, t->member_length);
  }
  if (rc < 0) return txt_refuse(gcb, kTableName);
  if (rc = txt_put_answer(gcb); rc < 0) return rc;
  return say_alias_of(gcb, ref);
}

// A link to the association of a table scan: the scan is written as its table (by name,
// with the table's own alias), so a column of the table is qualified as the table is.
static bool table_scan_link(SQLGCB* gcb, const void* link, const ds_ref* ref) {
  if (ref == nullptr) return false;
  for (const view_association* v = gcb->view_list_head; v != nullptr; v = v->next)
    if (&v->name == link) return v->step != nullptr && v->step->kind == NK_SRC;
  return false;
}

int32_t say_name(SQLGCB* gcb, const char* name, int32_t length, ds_ref* ref, uint32_t node_flags, sql_node* node) {
  txt2_run* r = txt2_of(gcb);
  const uint32_t ctx = frame_context(gcb);
  if ((ctx & CTX_FUNCTION_NAME) != 0 && ref == nullptr) return say_function_name(gcb, name, length);
  r->lit_context = 2;
  const bool unqualified = has_cap(gcb, DBCAP_UNQUALIFIED) || (ref != nullptr && (ref->flags & kRefNoQualifier) != 0);
  if ((node_flags & NF_VIEW_ASSOC) != 0 && node != nullptr && node->extra != nullptr && !unqualified &&
      !table_scan_link(gcb, node->extra, ref)) {
    const auto* view = static_cast<const table_ident*>(node->extra);
    if (view->alias_length > 0 || (ctx & 0x1480) != 0) {
      if (int32_t rc = say_column_alias(gcb, view->alias, trimmed(view->alias, view->alias_length)); rc < 0) return rc;
      if (int32_t rc = txt_put(gcb, "."); rc < 0) return rc;
      frame_context(gcb) |= CTX_QUALIFIED;
      return ref != nullptr ? say_column(gcb, name, length, ref) : say_column_alias(gcb, name, length);
    }
  }
  if (ref != nullptr) {
    if (!has_cap(gcb, DBCAP_UNQUALIFIED) || (ref->flags & kRefNoQualifier) != 0) {
      if ((ref->flags & kRefNoQualifier) == 0) {
        if (int32_t rc = say_qualifier(gcb, ref); rc < 0) return rc;
      }
    }
    return say_column(gcb, name, length, ref);
  }
  const sql_symbol* s = node != nullptr && node->kind == NK_SYM ? as_sym(node)->symbol : nullptr;
  if (s != nullptr && (s->kind == SYMK_A || (s->kind == SYMK_M && (s->symbol_class & kAliasFlag) != 0)))
    return say_column_alias(gcb, name, length);
  return say_column(gcb, name, length, nullptr);
}

int32_t say_sym(SQLGCB* gcb, sql_node* sym, sql_node*) {
  sql_symbol* s = as_sym(sym)->symbol;
  if (s == nullptr) return txt_refuse(gcb, kNoTextForm);
  switch (s->kind) {
    case SYMK_V: return say_var(gcb, sym);
    case SYMK_A: {
      sql_node* definition = alias_definition(s);
      const bool temporary = s->name_length > 3 && std::strncmp(s->name, "#TEM", 4) == 0;
      // A column of a table the database makes would be named the database's way, not
      // the host's; rows read back keep the host's name.
      if (temporary && gcb->select_level == 0 && (frame_context(gcb) & CTX_SELECT_LIST) != 0 &&
          (txt_flags(gcb) & TS_ROWS_READ) == 0)
        return txt_refuse(gcb, kNoTextForm);
      // A WHERE clause sees no select item's name (`calculated` is the host's): there the
      // item stands for its computation.
      const bool in_where = (frame_context(gcb) & CTX_WHERE) != 0;
      if (definition != nullptr && (temporary || in_where || (as_sym(sym)->flags & kSymExpressionMark) != 0)) {
        definition_scope scope(gcb, definition, sym);
        ++txt2_of(gcb)->frame->nesting;
        const int32_t rc = say_expr(gcb, definition, 0);
        --txt2_of(gcb)->frame->nesting;
        return rc;
      }
      // A temporary name is the host's own: no database has a column of that name.
      if (temporary) return txt_refuse(gcb, kNoTextForm);
      // A select item's name is known to the database only where the block that defines it
      // lets it be used, and SQLite reads a quoted name it does not know as a text: a use
      // of the item outside a derived table stands for its definition.
      if (definition != nullptr && (sym->flags & NF_VIEW_ASSOC) == 0) {
        definition_scope scope(gcb, definition, sym);
        ++txt2_of(gcb)->frame->nesting;
        const int32_t rc = say_expr(gcb, definition, 1);
        --txt2_of(gcb)->frame->nesting;
        return rc;
      }
      if (has_cap(gcb, DBCAP_UNTYPED_COMPUTED)) return txt_refuse(gcb, kUnknownName);
      return say_column_alias(gcb, s->name, s->name_length);
    }
    case SYMK_G: return say_agfun(gcb, sym);
    case SYMK_F: return say_function_name(gcb, s->name, s->name_length);
    case SYMK_M: return say_modvar(gcb, sym);
    default: return txt_refuse(gcb, kNoTextForm);
  }
}

int32_t say_leaf(SQLGCB* gcb, sql_node* node) {
  txt2_run* r = txt2_of(gcb);
  switch (node->kind) {
    case NK_NULL: return (frame_context(gcb) & CTX_NULL_LEAF) != 0 ? txt_put(gcb, "NULL ") : 0;
    case NK_NAME: {
      auto* ref = static_cast<ds_ref*>(as_name(node)->value);
      if (ref == nullptr) ref = ref_by_tags(gcb, node);
      r->field_type = as_name(node)->number;
      return say_name(gcb, as_name(node)->name, as_name(node)->length, ref, node->flags, node);
    }
    case NK_LITN: return say_number(gcb, node);
    case NK_LITC: {
      // Compared with character values, a literal's trailing blanks do not count.
      int32_t length = leaf_text_length(node);
      if (r->char_operands)
        while (length > 0 && leaf_text_of(node)[length - 1] == ' ') --length;
      return say_char(gcb, leaf_text_of(node), length);
    }
    case NK_LABL: return say_char(gcb, leaf_text_of(node), leaf_text_length(node));
    case NK_WNAM:
    case NK_ANAM: return say_column_alias(gcb, as_name(node)->name, as_name(node)->length);
    case NK_FNAM: return say_function_name(gcb, as_name(node)->name, as_name(node)->length);
    case NK_STAR: return txt_put(gcb, "*");
    case NK_USER: return txt_put(gcb, "USER");
    case NK_TABL: return say_table(gcb, node);
    case NK_SYM: return say_sym(gcb, node, r->frame->query);
    case NK_FMT: return say_format(gcb, node);
    case NK_FUNC: return say_function_name(gcb, as_name(node)->name, as_name(node)->length);
    case NK_SUBP: return say_subc(gcb, node);
    default: return txt_refuse(gcb, kNoTextForm);  // dictionary tables, CALCULATED, subquery parameters
  }
}

}  // namespace dbtext
