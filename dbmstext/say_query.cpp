// Query blocks in DBMS text: a query as the parser leaves it (SLCT, SELU, a SORT over a
// query) or as the planner leaves it (a chain of SRC, FIL, JOIN, OTRJ, UNIQ, AGGR and SORT
// steps) written back as one SELECT statement, with nested blocks in parentheses for
// subqueries and inline views.
//
// A chain of steps is flattened into one block: a SORT gives the ORDER BY, the first UNIQ
// the DISTINCT, filters give their conditions, and the WHERE of the block gathers every
// condition left on the steps below (say_selop.cpp). While it is written the block is a
// temporary SLCT node of its own (block_node.cpp), marked again for itself. A derived
// table that only filters is read as its tables, its carried-up columns written as the
// tables' columns (`flattened_scan`, `flattened_filter`). Every condition of the chain is
// written or the whole query is refused: nothing the database would need is dropped, and
// a step the writer does not know refuses the query instead of leaving a marker text.
#include <strings.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "dbmstext/block_node.h"
#include "dbmstext/sqlpbu.h"
#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"
#include "records/view_assoc.h"

namespace dbtext {

namespace {

constexpr int32_t kNoTextForm = 115, kUnknownStep = 122, kNoWhere = 124, kUnsaidCondition = 125;
constexpr int32_t kNoSubquery = 126, kCharacterCompare = 130, kUnnamedColumn = 131, kCharacterKey = 164;
constexpr int32_t kSetopDigits = 197;  // reason: exact digits of a set operation operand compared as text
constexpr uint32_t kOneForEmpty = 0x87c0000;

// What one query block holds. The conditions are the block's own (detached from the steps
// that were flattened into it); the conditions of its sources are gathered when it is written.
struct query_block {
  sql_node* query = nullptr;  // the node the block's frame names
  sql_node* select_list = nullptr;
  sql_node* from = nullptr;
  sql_node* conditions = nullptr;  // a holder of the block's own conditions, or null
  sql_node* group_by = nullptr;
  sql_node* having = nullptr;
  const table_ident* ident = nullptr;  // the alias of a nested inline view
  // The derived table whose tables the block reads itself (`flattened_filter`, a join
  // under a derived table's alias): links to its alias are not written, the block names
  // the tables inside it.
  const table_ident* flattened = nullptr;
  // The block is a scan's own query: its FROM is the scan's table. (Written through the
  // FROM writer, a scan carrying columns of a lower query would be a block again.)
  bool own_scan = false;
};

bool present(const sql_node* n) { return n != nullptr && !(n->kind == NK_NULL && kid_count(n) == 0); }

// The inline-view identity of a step, or null.
const table_ident* ident_of(const sql_node* step) {
  if (step == nullptr || step->extra == nullptr) return nullptr;
  // Both an inline view's own name block and a view association's hang here as the
  // association's name block.
  if ((step->flags & NF_VIEW_ASSOC) != 0) return static_cast<const table_ident*>(step->extra);
  return step->kind == NK_ILVW ? static_cast<const table_ident*>(step->extra) : nullptr;
}

bool is_setop(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_SETL, NK_SETH); }

bool row_counter(const sql_node* item) {
  if (item == nullptr || item->kind != NK_SYM) return false;
  const sql_symbol* s = as_sym(item)->symbol;
  return s != nullptr && s->kind == SYMK_N;
}
bool temporary_name(const sql_node* item) {
  if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) return false;
  const sql_symbol* s = as_sym(item)->symbol;
  return s->name_length > 3 && std::strncmp(s->name, "#TEM", 4) == 0;
}

// A select item that names a column the query computes (`expr as name`), as a chain of
// steps leaves it: the name alone would read a column of that name from the tables. With
// the expression mark as without it the item is written as its computation and its name:
// the mark asks for the computation where the item is used (GROUP BY, WHERE, HAVING).
bool computed_column(const sql_node* item) {
  if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) return false;
  return as_sym(item)->symbol->kind == SYMK_A;
}

// A select item the host names itself (a temporary name).
bool unnamed_item(const sql_symbol* s) {
  return s != nullptr && s->kind == SYMK_A && (s->name_length == 0 || s->name[0] == '#');
}

// The computation with its name (a temporary name is not written): a name without its
// computation is refused.
// A number the database computes for rows read back, where the database describes
// computed columns without a type (SQLite hands them over as text of 15 digits): it is
// written as text that gives back the number exactly.
bool exact_number(SQLGCB* gcb, const sql_symbol* s) {
  return s->type == 1 && has_cap(gcb, DBCAP_UNTYPED_COMPUTED) && (txt_flags(gcb) & TS_ROWS_READ) != 0 && gcb->select_level == 0;
}

}  // namespace

bool temporal_symbol(const sql_symbol* s) {
  const format_spec& f = s->format;
  return f.name_length >= 4 && (strncasecmp(f.name, "DATE", 4) == 0 || strncasecmp(f.name, "TIME", 4) == 0);
}

// A date, time or datetime value under `n`: such a number arrives as the database's date
// text, never as digits. A table column of the database shows its kind by its format; a
// column named otherwise is taken for one.
bool temporal_value(sql_node* n, int32_t depth) {
  if (n == nullptr || depth > 64) return false;
  if (n->kind == NK_LITN) return as_litn(n)->datetime != LITN_NUMBER;
  if (n->kind == NK_NAME) return true;
  if (n->kind == NK_SYM) {
    const sql_symbol* s = as_sym(n)->symbol;
    for (int guard = 0; s != nullptr && s->kind == SYMK_M && guard < 64; ++guard) s = stood_for(s);
    if (s == nullptr) return true;
    if (s->kind == SYMK_A) return temporal_value(alias_definition(s), depth + 1);
    if (s->kind == SYMK_G) {
      const auto* argument = static_cast<const sql_symbol*>(s->owner);
      if (argument == nullptr) return false;
      if (alias_definition(argument) != nullptr) return temporal_value(alias_definition(argument), depth + 1);
      return argument->kind != SYMK_V || temporal_symbol(argument);
    }
    return s->kind != SYMK_V || temporal_symbol(s);
  }
  if (is_leaf(n)) return false;
  // A function call's first child names the function, whatever leaf holds the name.
  for (int32_t i = n->kind == NK_FLST ? 1 : 0; i < kid_count(n); ++i)
    if (temporal_value(kid(n, i), depth + 1)) return true;
  return false;
}

namespace {

// "case when x is null then null else printf('%!.17g', x) end": seventeen digits, and a
// missing value stays NULL (printf would make it 0).
int32_t say_exact_number(SQLGCB* gcb, sql_node* definition) {
  txt2_run* r = txt2_of(gcb);
  const int32_t said_from = r->said_count;
  int32_t rc = txt_put(gcb, "case when ");
  if (rc >= 0) rc = say_expr(gcb, definition, 1);
  unsay_since(gcb, said_from, definition);
  if (rc >= 0) rc = txt_put(gcb, " is null then null else printf('%%!.17g', ");
  if (rc >= 0) rc = say_expr(gcb, definition, 0);
  return rc < 0 ? rc : txt_put(gcb, ") end");
}

int32_t say_computed(SQLGCB* gcb, sql_node* item) {
  const sql_symbol* s = as_sym(item)->symbol;
  sql_node* definition = alias_definition(s);
  if (definition == nullptr) return txt_refuse(gcb, kNoTextForm);
  // A column the host names itself: a table made by the database would name it its own
  // way. Rows read back keep the host's name, whatever the database calls the column.
  const bool unnamed = s->name_length == 0 || s->name[0] == '#';
  if (unnamed && (txt_flags(gcb) & TS_ROWS_READ) == 0) return txt_refuse(gcb, kNoTextForm);
  if (definition->kind == NK_ASGN) return say_expr(gcb, definition, 0);
  const bool exact = exact_number(gcb, s);
  if (exact && temporal_value(definition)) return txt_refuse(gcb, kNoTextForm);
  // The exact digits are a text, which a set operation would compare with the numbers of
  // the other operands as a text.
  if (exact && (frame_context(gcb) & CTX_SETOP_OPERAND) != 0) return txt_refuse(gcb, kSetopDigits);
  if (int32_t rc = exact ? say_exact_number(gcb, definition) : say_expr(gcb, definition, 1); rc < 0) return rc;
  if (unnamed) return 0;
  if (int32_t rc = txt_put(gcb, " as "); rc < 0) return rc;
  return say_column_alias(gcb, s->name, s->name_length);
}

bool ordered_by(sql_node* order_by, const sql_node* key);
int32_t character_keys(SQLGCB* gcb);

// A character column grouped by its trimmed value, where the database takes no column in
// the select list that the GROUP BY does not list as it stands: any value of the group is
// the host's value of the group, "cast(min(column) as varchar(length))".
int32_t say_grouped_character(SQLGCB* gcb, sql_node* item) {
  const sql_symbol* s = as_sym(item)->symbol;
  int32_t rc = txt_put(gcb, "cast(min(");
  if (rc >= 0) rc = say_sym(gcb, item, txt2_of(gcb)->frame->query);
  return rc < 0 ? rc : txt_put(gcb, ") as varchar(%d))", static_cast<int>(s->length));
}

// A select item that say_sym writes as its definition rather than by its name.
bool written_as_definition(sql_node* item) {
  if (item->kind != NK_SYM || (item->flags & NF_VIEW_ASSOC) != 0) return false;
  const sql_symbol* s = as_sym(item)->symbol;
  return s != nullptr && s->kind == SYMK_A && s->name_length > 0 && s->name[0] != '#' && alias_definition(s) != nullptr;
}

// The select list: "*" or "1" when nothing but the row counter is asked for.
// With `carried_names`, a carried-up column written as the column it carries keeps its
// own name (" as name"): the query is a scan's own, read by those names.
int32_t say_obj(SQLGCB* gcb, sql_node* list, sql_node* group_by = nullptr, bool carried_names = false) {
  if (list == nullptr) return txt_refuse(gcb, kNoTextForm);
  const int32_t n = kid_count(list);
  bool only_counter = true;
  for (int32_t i = 0; i < n && only_counter; ++i) only_counter = row_counter(kid(list, i));
  if (only_counter) {
    const bool star = (frame_context(gcb) & CTX_STAR_FOR_EMPTY) != 0 || !has_cap(gcb, kOneForEmpty);
    return txt_put(gcb, star ? "*" : "1");
  }
  const select_frame* previous = txt2_of(gcb)->frame->previous;
  const bool in_from = previous != nullptr && (previous->context & CTX_FROM) != 0;
  int32_t written = 0;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = kid(list, i);
    if (item == nullptr) return txt_refuse(gcb, kNoTextForm);
    if (row_counter(item) || (in_from && temporary_name(item))) continue;
    if (written++ > 0) {
      if (int32_t rc = txt_put(gcb, ", "); rc < 0) return rc;
    }
    // The host names a column it computes without a name itself; the database would name
    // it otherwise, so a table made from such a query is left to the host.
    if (previous != nullptr && (previous->context & CTX_CREATE_TABLE) != 0 &&
        (!is_leaf(item) || (item->kind == NK_SYM && unnamed_item(as_sym(item)->symbol))))
      return txt_refuse(gcb, kUnnamedColumn);
    const bool typed = previous != nullptr && (previous->context & CTX_CREATE_TABLE) != 0 &&
                       has_cap(gcb, DBCAP_UNTYPED_COMPUTED) && item->kind == NK_SYM;
    if (typed && as_sym(item)->symbol != nullptr && as_sym(item)->symbol->type == 1 &&
        alias_definition(as_sym(item)->symbol) != nullptr && !is_leaf(alias_definition(as_sym(item)->symbol))) {
      // A number the database computes for a new table keeps its type through a cast.
      const sql_symbol* s = as_sym(item)->symbol;
      int32_t rc;
      if ((rc = txt_put(gcb, "cast(")) < 0 || (rc = say_in_position(gcb, alias_definition(s), 0, true)) < 0 ||
          (rc = txt_put(gcb, " as real) as ")) < 0 || (rc = say_column_alias(gcb, s->name, s->name_length)) < 0)
        return rc;
      continue;
    }
    // A set operation compares and orders its character columns as the host does, by
    // their bytes without trailing blanks, where the engine can say so of a column.
    const bool bytes = (frame_context(gcb) & CTX_BYTE_VALUES) != 0 && character_value(item);
    if (bytes && ((item->kind != NK_SYM && item->kind != NK_NAME) || computed_column(item))) return txt_refuse(gcb, kCharacterCompare);
    if (bytes) {
      if (int32_t rc = say_byte_value_piece(gcb, 0x4, item->type); rc < 0) return rc;
    }
    const bool grouped_character = !bytes && group_by != nullptr && item->kind == NK_SYM && item->type > 0 &&
                                   !computed_column(item) && character_keys(gcb) == DBKEYS_COLLATE_C &&
                                   as_sym(item)->symbol != nullptr && ordered_by(group_by, item);
    const int32_t rc = grouped_character      ? say_grouped_character(gcb, item)
                       : computed_column(item) ? say_computed(gcb, item)
                       : item->kind == NK_SYM  ? say_sym(gcb, item, txt2_of(gcb)->frame->query)
                                               : say_expr(gcb, item, 0);
    if (rc < 0) return rc;
    // A carried-up column keeps its own name, and so does an item written as its
    // definition, for a query around this one.
    if (carried_names && !bytes && item->kind == NK_SYM && as_sym(item)->symbol != nullptr &&
        as_sym(item)->symbol->kind == SYMK_M && (as_sym(item)->flags & kSymExpressionMark) != 0) {
      const sql_symbol* s = as_sym(item)->symbol;
      int32_t rc2 = 0;
      if (s->name_length > 0 && s->name[0] != '#' && (rc2 = txt_put(gcb, " as ")) >= 0) rc2 = say_column_alias(gcb, s->name, s->name_length);
      if (rc2 < 0) return rc2;
    } else if (!grouped_character && !computed_column(item) && written_as_definition(item)) {
      const sql_symbol* s = as_sym(item)->symbol;
      if (int32_t rc2 = txt_put(gcb, " as "); rc2 < 0) return rc2;
      if (int32_t rc2 = say_column_alias(gcb, s->name, s->name_length); rc2 < 0) return rc2;
    }
    if (bytes) {
      // The trimmed value keeps the column's name, which a query around the set
      // operation reads it by.
      const char* name = item->kind == NK_SYM ? as_sym(item)->symbol->name : as_name(item)->name;
      const int32_t length = item->kind == NK_SYM ? as_sym(item)->symbol->name_length : as_name(item)->length;
      int32_t rc2 = say_byte_value_piece(gcb, 0x10, item->type);
      if (rc2 >= 0 && length > 0 && name[0] != '#' && (rc2 = txt_put(gcb, " as ")) >= 0) rc2 = say_column_alias(gcb, name, length);
      if (rc2 < 0) return rc2;
    }
  }
  return 0;
}

// Writes `node` with the context bits `bits` set for the duration.
int32_t say_in_context(SQLGCB* gcb, sql_node* node, uint32_t bits, int32_t depth) {
  const uint32_t kept = frame_context(gcb) & bits;
  frame_context(gcb) |= bits;
  const int32_t rc = say_in_position(gcb, node, depth, (bits & (CTX_WHERE | CTX_HAVING)) == 0);
  frame_context(gcb) = (frame_context(gcb) & ~bits) | kept;
  return rc;
}

// The WHERE clause: the block's own conditions and those its sources still hold.
int32_t say_where(SQLGCB* gcb, query_block& b) {
  sql_node* holder = sqlaloc(gcb, NK_LAND);
  int32_t rc = 0;
  const int32_t own = kid_count(b.conditions);
  for (int32_t i = 0; i < own; ++i) {
    sql_node* c = kid(b.conditions, i);
    if (present(c) && !is_said(c)) hold(gcb, holder, c);
  }
  if (b.from != nullptr) rc = synthesize_where_clause(gcb, b.from, holder, true);
  const int32_t n = kid_count(holder);
  if (rc >= 0 && n > 0 && (has_cap(gcb, DBCAP_NO_WHERE) || (txt_flags(gcb) & TXF_OJ_NESTED) != 0)) rc = txt_refuse(gcb, kNoWhere);
  for (int32_t i = 0; rc >= 0 && i < n; ++i) {
    sql_node* c = kid(holder, i);
    if ((rc = txt_put(gcb, i == 0 ? " where " : " and ")) < 0) break;
    rc = say_in_context(gcb, c, CTX_WHERE, n > 1 ? 1 : 0);
    if (rc >= 0) mark_said(gcb, c);
  }
  sqlfree(gcb, &holder);
  return rc;
}

// A list with a character item (or the item itself).
bool has_character_item(sql_node* list) {
  if (!present(list)) return false;
  if (list->type > 0) return true;
  if (is_leaf(list) || kind_in(list->kind, NK_EXLO, NK_EXHI)) return false;
  for (int32_t i = 0; i < kid_count(list); ++i) {
    sql_node* item = kid(list, i);
    if (item != nullptr && item->type > 0) return true;
  }
  return false;
}

// The ORDER BY list `order_by` already orders by the column `key` names.
bool same_column(const sql_node* a, const sql_node* b) {
  if (a == nullptr || b == nullptr || a->kind != b->kind) return false;
  if (a->kind == NK_SYM) return as_sym(a)->symbol == as_sym(b)->symbol;
  return a->kind == NK_NAME && as_name(a)->length == as_name(b)->length &&
         std::memcmp(as_name(a)->name, as_name(b)->name, static_cast<size_t>(as_name(a)->length)) == 0;
}

bool ordered_by(sql_node* order_by, const sql_node* key) {
  if (order_by == nullptr) return false;
  const bool list = order_by->kind != NK_ASC && order_by->kind != NK_DESC && holds_children(order_by) &&
                    !kind_in(order_by->kind, NK_EXLO, NK_EXHI);
  const int32_t n = list ? kid_count(order_by) : 1;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = list ? kid(order_by, i) : order_by;
    sql_node* k = item != nullptr && (item->kind == NK_ASC || item->kind == NK_DESC) ? kid(item, 0) : item;
    if (same_column(k, key)) return true;
  }
  return false;
}

// How the database is told to order and group character values by their bytes.
int32_t character_keys(SQLGCB* gcb) {
  const dbms_caps* d = txt2_of(gcb)->dbms;
  return d != nullptr && d->capabilities != nullptr ? d->capabilities->character_keys : DBKEYS_NONE;
}

// A character key as the host orders and groups it: by its bytes, without trailing
// blanks, a missing value being blanks: "coalesce(rtrim(key), '')" in the byte order of
// the database (`collate "C"`, `collate binary` or `binary`).
int32_t say_character_key(SQLGCB* gcb, sql_node* key, uint32_t context) {
  const int32_t order = character_keys(gcb);
  if (order == DBKEYS_NONE || has_cap(gcb, DBCAP_NO_FUNCTIONS)) return txt_refuse(gcb, kCharacterKey);
  int32_t rc = txt_put(gcb, order == DBKEYS_BINARY ? "binary coalesce(rtrim(" : "coalesce(rtrim(");
  if (rc >= 0) rc = say_in_context(gcb, key, context, 0);
  if (rc >= 0) rc = txt_put(gcb, "), '')");
  if (rc >= 0 && order == DBKEYS_COLLATE_C) rc = txt_put(gcb, " collate \"C\"");
  if (rc >= 0 && order == DBKEYS_COLLATE_BINARY) rc = txt_put(gcb, " collate binary");
  return rc;
}

// The GROUP BY list, its character keys in the host's form. The select list names the
// columns themselves, or, where the database wants every selected column grouped as it
// stands, the least value of the group (`say_grouped_character`).
int32_t say_group_by(SQLGCB* gcb, sql_node* group_by) {
  const bool list = holds_children(group_by) && !kind_in(group_by->kind, NK_EXLO, NK_EXHI) && group_by->kind != NK_SYM;
  if (!list || !has_character_item(group_by)) return say_in_context(gcb, group_by, CTX_GROUP_BY, 0);
  for (int32_t i = 0; i < kid_count(group_by); ++i) {
    sql_node* key = kid(group_by, i);
    if (key == nullptr) return txt_refuse(gcb, kNoTextForm);
    int32_t rc = txt_put(gcb, i == 0 ? "" : ", ");
    if (rc >= 0) rc = key->type > 0 ? say_character_key(gcb, key, CTX_GROUP_BY) : say_in_context(gcb, key, CTX_GROUP_BY, 0);
    if (rc < 0) return rc;
  }
  return 0;
}

// The ORDER BY of rows the host reads back in that order: a missing value sorts before
// every number, as the host sorts it, whatever the database does with NULL; character
// keys in the host's form (`say_character_key`). Keys by position are refused.
int32_t say_row_order(SQLGCB* gcb, sql_node* order_by, sql_node* before = nullptr) {
  const bool list = order_by->kind != NK_ASC && order_by->kind != NK_DESC && holds_children(order_by) &&
                    !kind_in(order_by->kind, NK_EXLO, NK_EXHI);
  const int32_t n = list ? kid_count(order_by) : 1;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = list ? kid(order_by, i) : order_by;
    if (item == nullptr) return txt_refuse(gcb, kNoTextForm);
    const bool descending = item->kind == NK_DESC;
    sql_node* key = item->kind == NK_ASC || item->kind == NK_DESC ? kid(item, 0) : item;
    if (key == nullptr || key->type == 0 || key->kind == NK_LITN) return txt_refuse(gcb, kNoTextForm);
    // A computed column is ordered by its computation: not every database takes the
    // name of a select item inside an expression.
    if (computed_column(key)) key = static_cast<sql_node*>(as_sym(key)->symbol->owner);
    if (key == nullptr) return txt_refuse(gcb, kNoTextForm);
    if (ordered_by(before, key)) continue;
    // A column carried up under an alias is ordered by the column itself: the select list
    // names it by the column, not by the alias.
    struct column_itself {
      leaf_sym* sym = nullptr;
      uint32_t kept = 0;
      ~column_itself() {
        if (sym != nullptr) sym->flags = kept;
      }
    } itself;
    const sql_symbol* below = key->kind == NK_SYM ? as_sym(key)->symbol : nullptr;
    const bool carried = below != nullptr && below->kind == SYMK_M;
    for (int guard = 0; below != nullptr && below->kind == SYMK_M && guard < 64; ++guard) below = stood_for(below);
    if (carried && below != nullptr && below->kind == SYMK_V) {
      itself.sym = as_sym(key);
      itself.kept = itself.sym->flags;
      itself.sym->flags |= kSymExpressionMark;
    }
    int32_t rc = txt_put(gcb, i == 0 && before == nullptr ? "" : ", ");
    if (key->type > 0) {
      if (rc >= 0) rc = say_character_key(gcb, key, CTX_ORDER_BY);
      if (rc >= 0 && descending) rc = txt_put(gcb, " desc");
      if (rc < 0) return rc;
      continue;
    }
    // Where the database puts NULL where the host puts a missing value, or can be told
    // to, the key alone; otherwise each key after its "is null" test (which a SELECT
    // DISTINCT does not take everywhere).
    const bool plain = has_cap(gcb, DBCAP_NULL_SMALLEST | DBCAP_NULLS_FIRST);
    if (rc >= 0 && !plain) rc = say_in_context(gcb, key, CTX_ORDER_BY, 1);
    if (rc >= 0 && !plain) rc = txt_put(gcb, descending ? " is null, " : " is null desc, ");
    if (rc >= 0) rc = say_in_context(gcb, key, CTX_ORDER_BY, 1);
    if (rc >= 0 && descending) rc = txt_put(gcb, " desc");
    if (rc >= 0 && !has_cap(gcb, DBCAP_NULL_SMALLEST) && has_cap(gcb, DBCAP_NULLS_FIRST))
      rc = txt_put(gcb, descending ? " nulls last" : " nulls first");
    if (rc < 0) return rc;
  }
  return 0;
}

// A carried-up column whose chain of carried-up columns ends at a table column (of the
// table `table` reads, when it is given).
bool carries_table_column(const sql_node* sym, const sql_node* table = nullptr) {
  const sql_symbol* s = as_sym(sym)->symbol;
  if (s == nullptr || s->kind != SYMK_M) return false;
  for (int guard = 0; s != nullptr && s->kind == SYMK_M && guard < 64; ++guard) s = stood_for(s);
  if (s == nullptr || s->kind != SYMK_V) return false;
  return table == nullptr || (table->kind == NK_TABL && as_tabl(table)->ref != nullptr && s->owner == as_tabl(table)->ref);
}

// A select list of table columns, carried up or not (of the table `table` reads, when it
// is given), and the row counter.
bool table_columns_only(sql_node* list, const sql_node* table) {
  for (int32_t i = 0; i < kid_count(list); ++i) {
    sql_node* item = kid(list, i);
    if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) return false;
    const sql_symbol* s = as_sym(item)->symbol;
    if (s->kind == SYMK_V && table != nullptr && (table->kind != NK_TABL || s->owner != as_tabl(table)->ref)) return false;
    if (s->kind != SYMK_V && s->kind != SYMK_N && !(s->kind == SYMK_M && carries_table_column(item, table))) return false;
  }
  return true;
}

// A scan of a derived table that filters (its query's WHERE went down into the scan) and
// carries its table's columns up under the derived table's names: the rows it gives are
// the table's rows under its WHERE, so the block reads the table itself, and every
// carried-up column the block names is written as the table's column. Read back, a
// derived table would be refused (`write_block`), and the host would run the query.
bool flattened_scan(SQLGCB* gcb, const query_block& b) {
  sql_node* src = b.from;
  if (src == nullptr || src->kind != NK_SRC || (txt_flags(gcb) & TS_ROWS_READ) == 0) return false;
  if (sqlsha(gcb, src, 0) == 0 || sqlsht(gcb, src) != 0) return false;
  if (present(kid(src, 3)) && kid(src, 3)->kind != NK_JTAG) return false;
  return table_columns_only(kid(src, 0), kid(src, 1));
}

// A filter of a derived table (its query's WHERE, and the tables it reads: a scan or a
// list of scans, none carrying summaries of a query below) under a summary: the groups
// are those of the tables' rows under that WHERE, so the block reads the tables and
// takes the WHERE as its own.
bool flattened_filter(SQLGCB* gcb, sql_node* fil) {
  if (fil == nullptr || fil->kind != NK_FIL || (txt_flags(gcb) & TS_ROWS_READ) == 0) return false;
  if (ident_of(fil) == nullptr || sqlsht(gcb, fil) != 0 || present(kid(fil, 3)) || present(kid(fil, 4))) return false;
  sql_node* from = kid(fil, 1);
  if (from == nullptr || (from->kind != NK_SRC && from->kind != NK_FROM)) return false;
  const int32_t n = from->kind == NK_FROM ? kid_count(from) : 1;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* scan = from->kind == NK_FROM ? kid(from, i) : from;
    if (scan == nullptr || scan->kind != NK_SRC || sqlsha(gcb, scan, 0) != 0 || sqlsht(gcb, scan) != 0) return false;
    if (present(kid(scan, 3)) && kid(scan, 3)->kind != NK_JTAG) return false;
  }
  return table_columns_only(kid(fil, 0), nullptr);
}

// The expression marks a block that reads a derived table's tables asks for: set on the
// carried-up columns of its select list, conditions, GROUP BY and HAVING (outside
// subqueries, whose columns are their own) for the time the block is written.
struct carried_columns {
  std::vector<leaf_sym*> marked;
  void mark(sql_node* n, int32_t depth = 0) {
    if (n == nullptr || depth > 256) return;
    if (n->kind == NK_SYM) {
      if (carries_table_column(n) && (as_sym(n)->flags & kSymExpressionMark) == 0) {
        as_sym(n)->flags |= kSymExpressionMark;
        marked.push_back(as_sym(n));
      }
      return;
    }
    if (is_leaf(n) || n->kind == NK_SUBC) return;
    for (int32_t i = 0; i < kid_count(n); ++i) mark(kid(n, i), depth + 1);
  }
  // Links to the derived table `link` (to an association of its alias) are dropped for
  // the time the block is written.
  std::vector<std::pair<sql_node*, uint32_t>> unlinked;
  static bool same_alias(const table_ident* a, const table_ident* b) {
    return a == b || (a->alias_length > 0 && a->alias_length == b->alias_length &&
                      std::memcmp(a->alias, b->alias, static_cast<size_t>(a->alias_length)) == 0);
  }
  void unlink(sql_node* n, const table_ident* link, int32_t depth = 0) {
    if (n == nullptr || link == nullptr || depth > 256) return;
    if (n->kind == NK_SYM) {
      if ((n->flags & NF_VIEW_ASSOC) != 0 && n->extra != nullptr && same_alias(static_cast<const table_ident*>(n->extra), link)) {
        unlinked.emplace_back(n, n->flags);
        n->flags &= ~static_cast<uint32_t>(NF_VIEW_ASSOC);
      }
      return;
    }
    if (is_leaf(n) || n->kind == NK_SUBC) return;
    for (int32_t i = 0; i < kid_count(n); ++i) unlink(kid(n, i), link, depth + 1);
  }
  ~carried_columns() {
    for (leaf_sym* s : marked) s->flags &= ~kSymExpressionMark;
    for (auto& [node, flags] : unlinked) node->flags = flags;
  }
};

// One query block in its own frame.
int32_t write_block(SQLGCB* gcb, query_block& b, sql_node* order_by, int32_t distinct, uint32_t context) {
  select_frame frame{};
  push_frame(gcb, &frame, b.query, context);
  frame.order_by = order_by;
  frame.distinct = distinct;
  if ((context & CTX_NESTED) != 0) ++gcb->select_level;
  const bool nested = gcb->select_level > 0 && (context & CTX_SETOP_OPERAND) == 0;
  auto done = [&](int32_t rc) {
    pop_frame(gcb, &frame);
    return rc;
  };
  // A block in the FROM of rows read back: the columns the outer block takes from it
  // would be named through the tables inside it, and its computed columns computed
  // again outside, so such a query is not written.
  if (frame.previous != nullptr && (frame.previous->context & CTX_FROM) != 0 && (txt_flags(gcb) & TS_ROWS_READ) != 0)
    return done(txt_refuse(gcb, kNoTextForm));
  carried_columns carried;
  // A join read back under a derived table's alias that carries its tables' columns
  // only: the block reads the join itself, naming the columns through its tables.
  if (b.flattened == nullptr && b.from != nullptr && (b.from->kind == NK_JOIN || b.from->kind == NK_OTRJ) &&
      (txt_flags(gcb) & TS_ROWS_READ) != 0 && ident_of(b.from) != nullptr && sqlsht(gcb, b.from) == 0 &&
      table_columns_only(kid(b.from, 0), nullptr))
    b.flattened = ident_of(b.from);
  const bool flat = flattened_scan(gcb, b);
  // A scan's own query names the columns it carries up by the columns they carry.
  if (b.own_scan && !flat) carried.mark(b.select_list);
  if (flat || b.flattened != nullptr) {
    for (sql_node* part : {b.select_list, b.conditions, b.group_by, b.having}) {
      carried.mark(part);
      carried.unlink(part, b.flattened);
    }
    carried.unlink(order_by, b.flattened);
  }
  int32_t rc;
  if (nested) rc = txt_put(gcb, "( select ");
  else rc = txt_put(gcb, text_written(gcb) == 0 ? " select " : "select ");
  if (rc < 0) return done(rc);
  if (distinct != 0 && (rc = txt_put(gcb, "distinct ")) < 0) return done(rc);
  // Distinct character values the host reads back are written by their byte values and
  // ordered by position (say_distinct.cpp); elsewhere the database's collation, trailing
  // blanks and NULL apart from blanks would keep values apart that the host takes for one.
  const bool operand = (context & CTX_SETOP_OPERAND) != 0;
  const bool read_back = (txt_flags(gcb) & TS_ROWS_READ) != 0 && gcb->select_level == 0 && !operand;
  const bool byte_distinct = distinct != 0 && has_character_item(b.select_list);
  if (byte_distinct && (!read_back || present(b.group_by))) return done(txt_refuse(gcb, kCharacterKey));
  frame.context &= ~CTX_QUALIFIED;
  frame.context |= CTX_SELECT_LIST | (byte_distinct ? static_cast<uint32_t>(CTX_BYTE_VALUES) : 0u);
  {
    scoped_flag position(txt2_of(gcb)->value_position, true);
    rc = say_obj(gcb, b.select_list, present(b.group_by) && has_character_item(b.group_by) ? b.group_by : nullptr,
                 b.own_scan && !flat);
  }
  frame.context &= ~(CTX_SELECT_LIST | static_cast<uint32_t>(CTX_BYTE_VALUES));
  if (rc < 0) return done(rc);
  if (b.from != nullptr) {
    if ((rc = txt_put(gcb, " from ")) < 0) return done(rc);
    frame.context |= CTX_FROM;
    if (flat || b.own_scan) {
      rc = say_src(gcb, b.from);
    } else {
      rc = say_from_item(gcb, b.from);
    }
    frame.context &= ~CTX_FROM;
    if (rc < 0) return done(rc);
    if ((frame.context & CTX_OJ_ESCAPE) != 0) {
      frame.context &= ~CTX_OJ_ESCAPE;
      if ((rc = txt_put(gcb, "}")) < 0) return done(rc);
    }
  }
  if ((rc = say_where(gcb, b)) < 0) return done(rc);
  if (present(b.group_by)) {
    if ((rc = txt_put(gcb, " group by ")) < 0 || (rc = say_group_by(gcb, b.group_by)) < 0) return done(rc);
  }
  if (present(b.having)) {
    if ((rc = txt_put(gcb, " having ")) < 0 || (rc = say_in_context(gcb, b.having, CTX_HAVING, 0)) < 0) return done(rc);
  }
  // An operand of a set operation takes no ORDER BY: the set operation orders its rows.
  if (byte_distinct) {
    if ((rc = say_distinct_row_order(gcb, b.select_list, order_by)) < 0) return done(rc);
  } else if (read_back) {
    // The host delivers groups and distinct rows in the order of their values: the
    // database is asked for the same order after the query's own.
    sql_node* implied = present(b.group_by) ? b.group_by : distinct != 0 ? b.select_list : nullptr;
    if (present(order_by) || present(implied)) {
      if ((rc = txt_put(gcb, " order by ")) < 0) return done(rc);
      sql_node* explicit_order = present(order_by) ? order_by : nullptr;
      if (explicit_order != nullptr && (rc = say_row_order(gcb, explicit_order)) < 0) return done(rc);
      if (present(implied) && (rc = say_row_order(gcb, implied, explicit_order)) < 0) return done(rc);
    }
  } else if (present(order_by) && gcb->select_level == 0) {
    if ((rc = txt_put(gcb, " order by ")) < 0 || (rc = say_in_context(gcb, order_by, CTX_ORDER_BY, 0)) < 0) return done(rc);
  }
  if (nested && (rc = txt_put(gcb, " )")) < 0) return done(rc);
  // A derived table's alias follows a nested block; a subquery takes none.
  const bool derived = (context & CTX_SUBQUERY) == 0;
  if (nested && derived && b.ident != nullptr && b.ident->alias_length > 0) {
    if ((rc = txt_put(gcb, " ")) < 0 || (rc = say_column_alias(gcb, b.ident->alias, b.ident->alias_length)) < 0) return done(rc);
  }
  return done(0);
}

// A parsed query block: SLCT or SELU {0 select list, 1 FROM, 2 WHERE, 3 GROUP BY, 4 HAVING}.
int32_t say_slct(SQLGCB* gcb, sql_node* q, sql_node* order_by, int32_t distinct, uint32_t context) {
  if (kid_count(q) > 11 && kid(q, 11) != nullptr) return txt_refuse(gcb, kNoTextForm);  // SELECT ... INTO
  query_block b;
  b.query = q;
  b.select_list = kid(q, 0);
  b.from = kid(q, 1);
  b.group_by = kid(q, 3);
  b.having = kid(q, 4);
  sql_node* holder = nullptr;
  if (present(kid(q, 2))) {
    holder = sqlaloc(gcb, NK_LAND);
    hold(gcb, holder, kid(q, 2));
  }
  b.conditions = holder;
  const int32_t rc = write_block(gcb, b, order_by, distinct | (q->kind == NK_SELU ? 1 : 0), context);
  if (holder != nullptr) sqlfree(gcb, &holder);
  if (rc >= 0) mark_said(gcb, q);
  return rc;
}

// A summary step: its input is the FROM, its child 3 the GROUP BY and its child 2 the
// HAVING; a SORT or UNIQ seen above it gives the select list.
int32_t say_aggr(SQLGCB* gcb, sql_node* aggr, sql_node* order_by, int32_t distinct, sql_node* list_owner, sql_node* detached,
                 uint32_t context) {
  query_block b;
  b.from = kid(aggr, 1);
  block_parts parts;
  parts.list_owner = list_owner != nullptr ? list_owner : aggr;
  parts.lenders[0] = aggr;
  // A filter without conditions stands for its input, whose columns it computes (the
  // block sees its evaluation lists). A set operation under it is read as a derived
  // table under the filter's alias, lent to it for the call, unless the filter names
  // summaries by the host's temporary names; for rows read back, an input with an alias
  // of its own is read under that alias (a nested block would be refused).
  sql_node* lender = nullptr;
  if (b.from != nullptr && b.from->kind == NK_FIL && !present(kid(b.from, 2)) && !present(kid(b.from, 3)) &&
      !present(kid(b.from, 4))) {
    sql_node* fil = b.from;
    sql_node* input = kid(fil, 1);
    const bool computes = sqlsha(gcb, fil, 1) == 0;
    if (ident_of(fil) == nullptr) {
      b.from = input;
    } else if (is_setop(input) && input->extra == nullptr && sqlsht(gcb, fil) == 0) {
      lender = fil;
      b.from = input;
      input->extra = lender->extra;
      input->flags |= NF_VIEW_ASSOC;
      if (computes) parts.lenders[1] = fil;
    } else if (input != nullptr && !is_setop(input) && ident_of(input) != nullptr && computes &&
               (txt_flags(gcb) & TS_ROWS_READ) != 0) {
      b.from = input;
      parts.lenders[1] = fil;
    }
  }
  if (lender == nullptr && detached != nullptr && flattened_filter(gcb, b.from)) {
    hold(gcb, detached, kid(b.from, 2));
    b.flattened = ident_of(b.from);
    b.from = kid(b.from, 1);
  }
  if (b.from == nullptr) return txt_refuse(gcb, kNoTextForm);
  parts.from = b.from;
  parts.conditions = detached;
  parts.group_by = kid(aggr, 3);
  parts.having = kid(aggr, 2);
  // The block's marks are its own: those a join below sets in its conditions for its
  // select list stay as the part's marks left them.
  sql_node* join_list = nullptr;
  if (b.from->kind == NK_JOIN && ident_of(b.from) == nullptr && (join_list = kid(b.from, 0)) != nullptr)
    sqlset(gcb, b.from, 0, nullptr);
  sql_node* node = make_block_node(gcb, parts);
  b.query = node;
  b.select_list = kid(node, BLOCK_LIST);
  b.group_by = parts.group_by;
  b.having = parts.having;
  b.conditions = detached;
  b.ident = ident_of(aggr);
  int32_t rc = mark_block_node(gcb, node, order_by);
  if (join_list != nullptr) sqlset(gcb, b.from, 0, join_list);
  if (rc >= 0) rc = write_block(gcb, b, order_by, distinct, context);
  free_block_node(gcb, &node);
  if (lender != nullptr) {
    b.from->extra = nullptr;
    b.from->flags &= ~static_cast<uint32_t>(NF_VIEW_ASSOC);
  }
  if (rc >= 0) mark_said(gcb, aggr);
  return rc;
}

// A chain of plan steps flattened into one block.
int32_t say_ssel(SQLGCB* gcb, sql_node* step, sql_node* order_by, int32_t distinct, uint32_t context) {
  sql_node* uniq = nullptr;
  sql_node* sort = nullptr;
  sql_node* from = nullptr;
  sql_node* detached = sqlaloc(gcb, NK_LAND);
  auto finish = [&](int32_t rc) {
    sqlfree(gcb, &detached);
    return rc;
  };
  sql_node* x = step;
  const uint32_t outer = frame_context(gcb);
  while (from == nullptr) {
    if (x == nullptr) return finish(txt_refuse(gcb, kNoTextForm));
    switch (x->kind) {
      case NK_SRC:
        if ((outer & CTX_FROM) != 0 && (context & CTX_NEVER_BARE) == 0 && uniq == nullptr && sort == nullptr)
          return finish(say_from_item(gcb, x));
        from = x;
        break;
      case NK_FIL:
        if (uniq == nullptr && sort == nullptr) {
          query_block b;
          b.query = x;
          b.select_list = kid(x, 0);
          b.from = kid(x, 1);
          hold(gcb, detached, kid(x, 2));
          b.conditions = detached;
          b.ident = ident_of(x);
          const int32_t rc = write_block(gcb, b, order_by, distinct, context);
          if (rc >= 0) mark_said(gcb, x);
          return finish(rc);
        }
        hold(gcb, detached, kid(x, 2));
        from = kid(x, 1);
        if (from == nullptr) return finish(txt_refuse(gcb, kNoTextForm));
        break;
      case NK_JOIN:
      case NK_OTRJ: from = x; break;
      case NK_UNIQ:
        if (uniq != nullptr) {
          from = x;
          break;
        }
        uniq = x;
        distinct = 1;
        hold(gcb, detached, kid(x, 2));
        x = kid(x, 1);
        continue;
      case NK_AGGR:
        return finish(say_aggr(gcb, x, order_by, distinct, sort != nullptr ? sort : uniq, detached, context));
      case NK_SORT:
        if (sort != nullptr) {
          from = x;
          break;
        }
        sort = x;
        if (present(kid(x, 3))) order_by = kid(x, 3);
        x = kid(x, 1);
        continue;
      case NK_SLCT:
      case NK_SELU:
        if (uniq == nullptr && sort == nullptr) return finish(say_slct(gcb, x, order_by, distinct, context));
        from = x;
        break;
      default:
        if (is_setop(x) && uniq == nullptr) return finish(say_selop(gcb, x, order_by));
        if (is_setop(x)) {
          from = x;
          break;
        }
        return finish(txt_refuse(gcb, kUnknownStep));
    }
  }
  // A SORT's own list may be empty when it only orders: the select list comes from below.
  sql_node* owner = sort != nullptr && kid_count(kid(sort, 0)) > 0 ? sort : uniq != nullptr && kid_count(kid(uniq, 0)) > 0 ? uniq : x;
  if (kid(owner, 0) == nullptr && owner != x) owner = x;
  // The block is a node of its own while it is written, marked for itself.
  block_parts parts;
  parts.list_owner = owner;
  parts.from = from;
  parts.conditions = detached;
  parts.lenders[0] = x;
  parts.lenders[1] = uniq != nullptr && uniq != x ? uniq : nullptr;
  sql_node* node = make_block_node(gcb, parts);
  query_block b;
  b.query = node;
  b.select_list = kid(node, BLOCK_LIST);
  b.from = from;
  b.conditions = detached;
  b.ident = uniq != nullptr ? ident_of(uniq) : ident_of(step);
  b.own_scan = from == step && step->kind == NK_SRC;
  int32_t rc = mark_block_node(gcb, node, order_by);
  if (rc >= 0) rc = write_block(gcb, b, order_by, distinct, context);
  free_block_node(gcb, &node);
  if (rc >= 0) {
    mark_said(gcb, x);
    for (sql_node* s = step; s != nullptr && s != x; s = kid(s, 1)) mark_said(gcb, s);
  }
  return finish(rc);
}

}  // namespace

bool is_query_node(const sql_node* n) {
  if (n == nullptr) return false;
  switch (n->kind) {
    case NK_SLCT: case NK_SELU: case NK_SORT: case NK_SRC: case NK_FIL: case NK_UNIQ: case NK_AGGR:
    case NK_JOIN: case NK_OTRJ: return true;
    default: return is_setop(n);
  }
}

int32_t say_query(SQLGCB* gcb, sql_node* q, sql_node* order_by, int32_t distinct, uint32_t context) {
  if (q == nullptr) return txt_refuse(gcb, kNoTextForm);
  switch (q->kind) {
    case NK_SSEL: return say_query(gcb, kid(q, 0), order_by, distinct, context);
    case NK_SLCT:
    case NK_SELU: return say_slct(gcb, q, order_by, distinct, context);
    case NK_SORT:
      // A parsed ORDER BY: the SORT has no select list of its own.
      if (kid_count(kid(q, 0)) == 0) {
        sql_node* input = kid(q, 1);
        if (input == nullptr) return txt_refuse(gcb, kNoTextForm);
        return say_query(gcb, input, present(kid(q, 3)) ? kid(q, 3) : order_by, distinct, context);
      }
      return say_ssel(gcb, q, order_by, distinct, context);
    default:
      if (is_setop(q)) {
        // A nested set operation is parenthesised as a whole.
        if ((context & CTX_NESTED) != 0) ++gcb->select_level;
        const int32_t rc = say_selop(gcb, q, order_by);
        if ((context & CTX_NESTED) != 0) --gcb->select_level;
        return rc;
      }
      if (is_query_node(q)) return say_ssel(gcb, q, order_by, distinct, context);
      return txt_refuse(gcb, kUnknownStep);
  }
}

// A table scan in a FROM clause: the table's name through the engine, then its alias.
int32_t say_src(SQLGCB* gcb, sql_node* src) {
  sql_node* table = kid(src, 1);
  if (table == nullptr) return txt_refuse(gcb, kNoTextForm);
  // Its conditions belong to the block being written; without one they would be lost.
  if ((present(kid(src, 2)) || (present(kid(src, 3)) && kid(src, 3)->kind != NK_JTAG)) && txt2_of(gcb)->frame->query == nullptr)
    return txt_refuse(gcb, kUnsaidCondition);
  const int32_t rc = say_from_item(gcb, table);
  if (rc >= 0 && kid_count(src) <= 2) mark_said(gcb, src);
  return rc;
}

// A reference to a column of an enclosing query: the SUBP leaf names a correlation value
// of the subquery call being written (child `column` of the SUBC node).
sql_node* correlated_value(SQLGCB* gcb, sql_node* subp) {
  int32_t level = gcb->subcall_top;
  sql_node* n = subp;
  while (n != nullptr && n->kind == NK_SUBP) {
    if (level < 0 || gcb->subcall_stack == nullptr) return nullptr;
    n = kid(gcb->subcall_stack[level], as_subp(n)->column);
    --level;
  }
  return n;
}

int32_t say_subc(SQLGCB* gcb, sql_node* subp) {
  int32_t level = gcb->subcall_top;
  sql_node* n = subp;
  while (n != nullptr && n->kind == NK_SUBP) {
    if (level < 0 || gcb->subcall_stack == nullptr) return txt_refuse(gcb, kNoSubquery);
    n = kid(gcb->subcall_stack[level], as_subp(n)->column);
    --level;
  }
  if (n == nullptr) return txt_refuse(gcb, kNoSubquery);
  // The value is written in the enclosing query's frame.
  txt2_run* r = txt2_of(gcb);
  select_frame* inner = r->frame;
  select_frame* enclosing = inner->previous != nullptr ? inner->previous : inner;
  r->frame = enclosing;
  const int32_t saved_top = gcb->subcall_top;
  gcb->subcall_top = level;
  const int32_t rc = say_expr(gcb, n, 1);
  gcb->subcall_top = saved_top;
  r->frame = inner;
  return rc;
}

}  // namespace dbtext
