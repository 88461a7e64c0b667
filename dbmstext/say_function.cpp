// Function calls, COALESCE, summary functions and formats in DBMS text. A host function is
// written under the database's name from the engine's function map, or handed whole to
// the engine's function handler (name callback mode 8); a function the map does not know
// refuses the tree, and nothing of the host's spelling reaches the text.
//
// PUT becomes a CAST of a database function: the one the site names in SYS_SQL_MAPPUTTO
// when that is a plain function name (anything else there is ignored), else the map's.
// A handler writes into the run's scratch; its text replaces the call's arguments in the
// text buffer, which grows first when the handler's text is longer.
#include <strings.h>

#include <cstring>

#include "dbmstext/txt2.h"
#include "host/abi/m040_macro.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"
#include "records/stat_entry.h"

namespace dbtext {

namespace {

constexpr int32_t kNoFunction = 99, kHandlerFailed = 113, kNoTextForm = 115, kCharacterOrder = 130;
constexpr int32_t kTemporalExtreme = 195;  // reason: MIN or MAX of dates read back as text
constexpr uint32_t kEntryNoParens = 0x1, kEntryWhereOnly = 0x8;
constexpr int32_t kMaxFunctionName = 32;

// The record a function handler gets: the call's arguments as written.
struct handler_argument {
  int32_t start;
  int32_t lit_context;
  const char* text;
  int32_t length;
};
struct handler_call_args {
  int32_t count;
  int32_t fn_index;
  char* scratch;
  int32_t result_length;
  int32_t scratch_size;
  handler_argument args[1];
};

bool same_name(const char* a, int32_t alen, const char* b, int32_t blen) {
  return alen == blen && strncasecmp(a, b, static_cast<size_t>(alen)) == 0;
}

const fnmap_entry* find_entry(SQLGCB* gcb, const char* name, int32_t length, int32_t* index) {
  const dbms_caps* d = txt2_of(gcb)->dbms;
  const dbms_capabilities* c = d != nullptr ? d->capabilities : nullptr;
  if (c == nullptr || c->functions == nullptr) return nullptr;
  const bool where = (frame_context(gcb) & (CTX_WHERE | CTX_HAVING)) != 0;
  for (int32_t i = 0; i < c->function_count; ++i) {
    const fnmap_entry& e = c->functions[i];
    if ((e.flags & kEntryWhereOnly) != 0 && !where) continue;
    if (same_name(e.host_name, e.host_name_len, name, length)) {
      *index = i;
      return &e;
    }
  }
  return nullptr;
}

// A plain function name: a letter or underscore, then letters, digits and underscores.
bool plain_function_name(const char* text, int32_t length) {
  if (length <= 0 || length > kMaxFunctionName) return false;
  for (int32_t i = 0; i < length; ++i) {
    const char c = text[i];
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    if (!alpha && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return true;
}

// SYS_SQL_MAPPUTTO, when it names a plain function; length 0 otherwise.
int32_t mapputto(SQLGCB* gcb, char* out) {
  const char* value = nullptr;
  int32_t length = 0;
  if (xjsymgc(gcb->source_track, "SYS_SQL_MAPPUTTO", 16, &value, &length, 78, 0) < 0 || value == nullptr) return 0;
  while (length > 0 && value[length - 1] == ' ') --length;
  int32_t start = 0;
  while (start < length && value[start] == ' ') ++start;
  const bool plain = plain_function_name(value + start, length - start);
  if (plain) std::memcpy(out, value + start, static_cast<size_t>(length - start));
  xjsymfr(gcb->source_track, value);
  return plain ? length - start : 0;
}

bool is_put(const char* name, int32_t length) {
  return (length == 3 && strncasecmp(name, "PUT", 3) == 0) || (length == 4 && (strncasecmp(name, "PUTN", 4) == 0 || strncasecmp(name, "PUTC", 4) == 0));
}

int32_t call_handler(SQLGCB* gcb, handler_call_args* record) {
  txt2_run* r = txt2_of(gcb);
  dbms_caps* d = r->dbms;
  for (int32_t i = 0; i < record->count; ++i) record->args[i].text = r->text_start + record->args[i].start;
  record->scratch = r->scratch;
  record->scratch_size = r->scratch_size;
  d->handler_record = record;
  int32_t rc = d->name_callback != nullptr ? d->name_callback(NAMECB_HANDLER, d) : -1;
  while ((static_cast<uint32_t>(rc) & 0x803FFFFFu) == 1) {
    // The handler asks for a larger scratch.
    const int32_t bigger = r->scratch_size + kScratchSize;
    auto* scratch = static_cast<char*>(r->pool->methods->allocate(r->pool, static_cast<size_t>(bigger), 0x2002));
    if (scratch == nullptr) {
      d->handler_record = nullptr;
      return kRefused;
    }
    r->pool->methods->release(r->pool, r->scratch, static_cast<size_t>(r->scratch_size), 0);
    r->scratch = scratch;
    r->scratch_size = bigger;
    record->scratch = scratch;
    record->scratch_size = bigger;
    rc = d->name_callback(NAMECB_HANDLER, d);
  }
  d->handler_record = nullptr;
  if (rc < 0 || (static_cast<uint32_t>(rc) & 0x803FFFFFu) == 0x200) return txt_refuse(gcb, kHandlerFailed);
  const int32_t length = record->result_length;
  if (length < 0 || length > r->scratch_size) return txt_refuse(gcb, kHandlerFailed);
  // The handler's text replaces what was written from the call's start; room first.
  const int32_t written = text_written(gcb);
  const int32_t needed = r->rewind_at + length - written;
  if (needed > r->text_room) {
    if (int32_t grow = realloc_text_buf(gcb, needed); grow < 0) return grow;
  }
  std::memmove(r->text_start + r->rewind_at, r->scratch, static_cast<size_t>(length));
  r->text_pos = r->text_start + r->rewind_at + length;
  r->text_room = r->text_cap - (r->rewind_at + length) - 1;
  return 0;
}

int32_t say_arguments(SQLGCB* gcb, sql_node* call, int32_t first, bool cast_form, handler_call_args* record) {
  txt2_run* r = txt2_of(gcb);
  const int32_t n = kid_count(call);
  int32_t k = 0;
  for (int32_t i = first; i < n; ++i) {
    if (cast_form && i - first >= 2) break;  // the CAST form leaves arguments 3 and 4 out
    sql_node* argument = kid(call, i);
    if (argument == nullptr) return txt_refuse(gcb, kNoTextForm);
    if (record == nullptr && i > first) {
      if (int32_t rc = txt_put(gcb, ", "); rc < 0) return rc;
    }
    const int32_t start = text_written(gcb);
    const bool was = (frame_context(gcb) & CTX_CONCAT) != 0;
    frame_context(gcb) |= CTX_CONCAT;
    int32_t rc;
    if (argument->kind == NK_FALL || argument->kind == NK_FDIS) {
      rc = txt_put(gcb, argument->kind == NK_FALL ? "all " : "distinct ");
      if (rc >= 0) rc = say_expr(gcb, kid(argument, 0), 0);
    } else {
      rc = say_expr(gcb, argument, 0);
    }
    if (!was) frame_context(gcb) &= ~CTX_CONCAT;
    if (rc < 0) return rc;
    if (record != nullptr) record->args[k] = {start, r->lit_context, nullptr, text_written(gcb) - start};
    ++k;
  }
  if (record != nullptr) record->count = k;
  return 0;
}

}  // namespace

int32_t say_function_name(SQLGCB* gcb, const char* name, int32_t length) {
  txt2_run* r = txt2_of(gcb);
  char mapped[kMaxFunctionName];
  if (is_put(name, length)) {
    if (const int32_t n = mapputto(gcb, mapped); n > 0) {
      r->fn_index = -1;
      return txt_put(gcb, "cast(%.*s", n, mapped);
    }
  }
  int32_t index = -1;
  const fnmap_entry* e = find_entry(gcb, name, length, &index);
  if (e == nullptr) return txt_refuse(gcb, kNoFunction);
  if (same_name(name, length, "BYTE", 4)) r->lit_flags |= LF_BYTE;
  static const char* const kDateParts[] = {"MONTH", "YEAR", "DAY", "HOUR", "MINUTE", "SECOND"};
  for (const char* part : kDateParts)
    if (same_name(name, length, part, static_cast<int32_t>(std::strlen(part)))) r->lit_flags |= LF_DATE_PART;
  const bool put = is_put(name, length);
  if (e->special_handler != 0) {
    r->fn_index = index;
    return put ? txt_put(gcb, "cast(") : 0;
  }
  if ((e->flags & kEntryNoParens) != 0) r->fn_index = -2;
  if (e->dbms_name_len <= 0 || e->dbms_name_len > static_cast<int32_t>(sizeof e->dbms_name)) return txt_refuse(gcb, kNoFunction);
  return txt_put(gcb, "%s%.*s", put ? "cast(" : "", e->dbms_name_len, e->dbms_name);
}

int32_t say_function(SQLGCB* gcb, sql_node* flst) {
  txt2_run* r = txt2_of(gcb);
  if (has_cap(gcb, DBCAP_NO_FUNCTIONS)) return txt_refuse(gcb, kNoFunction);
  // The function's name: a FUNC or FNAM leaf as parsed, or, once resolved, the SYM of its
  // function-result symbol.
  sql_node* name = kid(flst, 0);
  const char* fname = nullptr;
  int32_t flength = 0;
  if (name != nullptr && (name->kind == NK_FUNC || name->kind == NK_FNAM)) {
    fname = as_name(name)->name;
    flength = as_name(name)->length;
  } else if (name != nullptr && name->kind == NK_SYM && as_sym(name)->symbol != nullptr &&
             as_sym(name)->symbol->kind == SYMK_F) {
    fname = as_sym(name)->symbol->name;
    flength = as_sym(name)->symbol->name_length;
  }
  if (fname == nullptr) return txt_refuse(gcb, kNoTextForm);
  const bool put = is_put(fname, flength);
  const uint32_t saved_ctx = frame_context(gcb) & CTX_FUNCTION_NAME;
  frame_context(gcb) |= CTX_FUNCTION_NAME;
  r->fn_index = -1;
  int32_t rc = say_function_name(gcb, fname, flength);
  if (saved_ctx == 0) frame_context(gcb) &= ~CTX_FUNCTION_NAME;
  if (rc < 0) return rc;
  const uint32_t taken = r->lit_flags & (LF_DATE_PART | LF_BYTE);
  r->lit_flags &= ~(LF_DATE_PART | LF_BYTE);
  const int32_t fn_index = r->fn_index;
  if (fn_index == -1) {
    if ((rc = txt_put(gcb, "(")) < 0) return rc;
  }
  handler_call_args* record = nullptr;
  const int32_t arguments = kid_count(flst) - 1;
  size_t record_size = 0;
  if (fn_index >= 0) {
    r->rewind_at = text_written(gcb);
    record_size = sizeof(handler_call_args) + sizeof(handler_argument) * static_cast<size_t>(arguments > 0 ? arguments : 0);
    record = static_cast<handler_call_args*>(r->pool->methods->allocate(r->pool, record_size, 0x2002));
    if (record == nullptr) return kTextOutOfMemory;
    std::memset(record, 0, record_size);
    record->fn_index = fn_index;
  }
  if (put) {
    // The CAST form: the format argument closes the cast before the call's parenthesis.
    sql_node* format = kid(flst, 2);
    if (format == nullptr || format->kind != NK_FMT) rc = txt_refuse(gcb, kNoTextForm);
    else format->flags |= NODE_CAST_FORM;
  }
  if (rc < 0) {
  } else if (arguments <= 0) {
    if (flength == 5 && strncasecmp(fname, "COUNT", 5) == 0) rc = txt_put(gcb, "*");
  } else {
    rc = say_arguments(gcb, flst, 1, put, record);
  }
  r->fn_index = fn_index;
  if (rc >= 0 && record != nullptr) {
    const int32_t rewind_at = r->rewind_at;
    rc = call_handler(gcb, record);
    r->rewind_at = rewind_at;
  }
  if (record != nullptr) r->pool->methods->release(r->pool, record, record_size, 0);
  if (rc < 0) return rc;
  if (fn_index == -1) {
    if ((rc = txt_put(gcb, ")")) < 0) return rc;
  }
  r->lit_context = 4;
  if ((taken & LF_BYTE) != 0 && (r->lit_flags & LF_NUMBER_OPERAND) != 0) r->lit_flags = LF_PLAIN_CHAR;
  else if ((taken & LF_DATE_PART) != 0 && (r->lit_flags & 0x380) != 0) r->lit_flags = LF_NUMBER_OPERAND;
  r->lit_flags |= 0x10000;
  return 0;
}

int32_t say_coalesce(SQLGCB* gcb, sql_node* fcoa) {
  txt2_run* r = txt2_of(gcb);
  if (kid_count(fcoa) == 0) return txt_refuse(gcb, kNoTextForm);
  r->fn_index = -1;
  int32_t rc;
  if (character_value(fcoa)) {
    // A blank value is missing for the host, so COALESCE passes over it; the database
    // passes over NULL alone: each value is written trimmed, an empty one as NULL.
    if ((rc = txt_put(gcb, "COALESCE(")) < 0) return rc;
    for (int32_t i = 0; i < kid_count(fcoa) && rc >= 0; ++i) {
      if (kid(fcoa, i) == nullptr) return txt_refuse(gcb, kNoTextForm);
      if ((rc = txt_put(gcb, i > 0 ? ", nullif(" : "nullif(")) >= 0 && (rc = say_compared(gcb, kid(fcoa, i), 0)) >= 0)
        rc = txt_put(gcb, ", '')");
    }
    if (rc < 0) return rc;
  } else if ((rc = txt_put(gcb, "COALESCE(")) < 0 || (rc = say_arguments(gcb, fcoa, 0, false, nullptr)) < 0) {
    return rc;
  }
  r->fn_index = -1;
  r->lit_context = 4;
  return txt_put(gcb, ")");
}

namespace {

// A summary's argument that is a date, time or datetime: a column (through the argument
// symbol and carried-up columns) or a computed item that holds one.
bool temporal_argument(const sql_symbol* argument) {
  const sql_symbol* s = argument;
  for (int guard = 0; s != nullptr && (s->kind == SYMK_S || s->kind == SYMK_M) && guard < 64; ++guard)
    s = s->kind == SYMK_S ? static_cast<const sql_symbol*>(s->owner) : stood_for(s);
  if (s == nullptr) return false;
  if (sql_node* defined = alias_definition(s)) return temporal_value(defined);
  return s->kind == SYMK_V && temporal_symbol(s);
}

}  // namespace

int32_t say_agfun(SQLGCB* gcb, sql_node* sym) {
  txt2_run* r = txt2_of(gcb);
  const sql_symbol* summary = as_sym(sym)->symbol;
  int32_t code = static_cast<int32_t>(reinterpret_cast<intptr_t>(summary->word1));
  if (code == 1) code = 257;
  else if (code == 3) code = 1283;
  const stat_entry* e = sqlstnm(code);
  if (e == nullptr) return txt_refuse(gcb, kNoFunction);
  int32_t length = 8;
  while (length > 0 && e->name[length - 1] == ' ') --length;
  int32_t index = -1;
  const auto* argument = static_cast<const sql_symbol*>(summary->owner);
  // Character values: for the host a blank value is missing and trailing blanks do not
  // count, so COUNT counts the trimmed values that are not empty (byte by byte where the
  // database ignores case), and MIN and MAX take the least and greatest trimmed value
  // that is not empty by its bytes (the engine's byte value of a column); a computed
  // value stays with the host. Where the summary of such a value loses its width
  // (PostgreSQL's text), it is cast back to the column's width.
  const sql_node* defined = argument != nullptr ? alias_definition(argument) : nullptr;
  const bool characters = argument != nullptr && (argument->type == 2 || (defined != nullptr && defined->type > 0));
  const bool counted = characters && same_name(e->name, length, "COUNT", 5);
  // A database whose computed columns have no type (SQLite) delivers the smallest or
  // largest date as its date text, which the host would read as a plain number.
  const bool extreme = same_name(e->name, length, "MIN", 3) || same_name(e->name, length, "MAX", 3);
  if (extreme && has_cap(gcb, DBCAP_UNTYPED_COMPUTED) && temporal_argument(argument)) return txt_refuse(gcb, kTemporalExtreme);
  const bool ordered = characters && defined == nullptr && extreme;
  if (characters && !counted && !ordered) return txt_refuse(gcb, kCharacterOrder);
  if (characters && has_cap(gcb, DBCAP_NO_FUNCTIONS)) return txt_refuse(gcb, kCharacterOrder);
  const int32_t width = argument != nullptr ? static_cast<int32_t>(argument->length) : 0;
  const dbms_caps* dialect = r->dbms;
  const bool cast_back = ordered && dialect != nullptr && dialect->capabilities != nullptr &&
                         dialect->capabilities->character_keys == DBKEYS_COLLATE_C;
  int32_t rc = cast_back ? txt_put(gcb, "cast(") : 0;
  const fnmap_entry* count = same_name(e->name, length, "COUNT", 5) ? find_entry(gcb, "COUNT", 5, &index) : nullptr;
  if (rc >= 0)
    rc = count != nullptr ? txt_put(gcb, "%.*s(", count->dbms_name_len, count->dbms_name)
                          : txt_put(gcb, "%.*s(", length, e->name);
  if (rc < 0) return rc;
  if (summary->word3 != nullptr && (rc = txt_put(gcb, "distinct ")) < 0) return rc;
  if (counted && (rc = txt_put(gcb, has_cap(gcb, DBCAP_BYTE_COMPARE) ? "nullif(binary rtrim(" : "nullif(rtrim(")) < 0)
    return rc;
  if (ordered && (width <= 0 || (rc = say_byte_value_piece(gcb, 0x4, width)) < 0)) return width <= 0 ? txt_refuse(gcb, kCharacterOrder) : rc;
  if (argument == nullptr) {
    rc = txt_put(gcb, "*");
  } else if (alias_definition(argument) != nullptr && alias_definition(argument)->kind == NK_SWIT) {
    rc = say_column_alias(gcb, argument->name, argument->name_length);  // a set operation's column
  } else if (alias_definition(argument) != nullptr) {
    definition_scope scope(gcb, alias_definition(argument), nullptr);
    rc = say_expr(gcb, alias_definition(argument), 0);
  } else if (argument->kind == SYMK_A && argument->name_length > 0 && argument->name[0] == '#') {
    rc = txt_refuse(gcb, kNoFunction);  // the host's own name for it names no column there
  } else if (argument->kind == SYMK_V) {
    r->field_type = argument->attribute;
    rc = say_name(gcb, argument->name, argument->name_length, static_cast<ds_ref*>(argument->owner), 0, nullptr);
  } else if (argument->kind == SYMK_M && stood_for(argument) != nullptr) {
    const sql_symbol* lower = stood_for(argument);
    r->field_type = lower->attribute;
    rc = say_name(gcb, lower->name, lower->name_length, static_cast<ds_ref*>(lower->owner), 0, nullptr);
  } else {
    rc = say_column_alias(gcb, argument->name, argument->name_length);
  }
  if (rc < 0) return rc;
  if (counted && (rc = txt_put(gcb, "), '')")) < 0) return rc;
  if (ordered && (rc = say_byte_value_piece(gcb, 0x10, width)) < 0) return rc;
  if ((rc = txt_put(gcb, ")")) < 0) return rc;
  return cast_back ? txt_put(gcb, " as varchar(%d))", static_cast<int>(width)) : 0;
}

int32_t say_format(SQLGCB* gcb, sql_node* fmt) {
  const format_spec& f = as_fmt(fmt)->spec;
  int32_t length = f.name_length;
  if (length > static_cast<int32_t>(sizeof f.name)) return txt_refuse(gcb, kNoTextForm);
  for (int32_t i = 0; i < length; ++i) {
    const char c = f.name[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$'))
      return txt_refuse(gcb, kNoTextForm);
  }
  int32_t rc;
  if ((rc = txt_put(gcb, "'%.*s", length, f.name)) < 0) return rc;
  if (f.width > 0 && (rc = txt_put(gcb, "%d", f.width)) < 0) return rc;
  if ((rc = txt_put(gcb, ".")) < 0) return rc;
  // Decimals are written when given: the parser keeps 0 for none.
  if (f.decimals > 0 && (rc = txt_put(gcb, "%d", f.decimals)) < 0) return rc;
  const uint32_t align = fmt->flags;
  const char* side = (align & 0x200) != 0 ? "-L" : (align & 0x400) != 0 ? "-R" : (align & 0x800) != 0 ? "-C" : "";
  if ((rc = txt_put(gcb, "%s'", side)) < 0) return rc;
  if ((fmt->flags & NODE_CAST_FORM) != 0) return txt_put(gcb, ") as char(%d)", f.width > 0 ? f.width : 32);
  return 0;
}

}  // namespace dbtext
