// The column list of a view or inline view (`rslv_view`): once the view's query is
// resolved, every select item gets a name and the view node gets, in its child 0, the
// list of names through which the rest of the statement sees its columns. Column names
// written after the view's name replace the items' own names.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m477_sqx.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltree.h"

namespace {

// A column named by the statement, whatever its query item is called.
constexpr uint32_t NF_WRITTEN_COLUMN = 0x40000;
constexpr uint16_t kLastNamedLeaf = 34;

bool debug2(const SQLGCB* gcb) {
  return (gcb->opts.debug_bits & (DBG_RESOLVE | DBG_TABLES)) == (DBG_RESOLVE | DBG_TABLES);
}

bool quiet(const SQLGCB* gcb) { return (gcb->opts.option_bits & OPT_NO_LOOP_NOTE) != 0; }

// The text a leaf is known by: a symbol's name, or a name leaf's own text.
bool name_text(const sql_node* n, const char** text, int32_t* length) {
  if (n == nullptr) return false;
  if (n->kind == NK_SYM) {
    const sql_symbol* s = as_sym(n)->symbol;
    if (s == nullptr) return false;
    *text = s->name;
    *length = s->name_length;
    return true;
  }
  if (n->kind == NK_NAME || n->kind == NK_ANAM || n->kind == NK_WNAM) {
    *text = as_name(n)->name;
    *length = as_name(n)->length;
    return true;
  }
  return false;
}

int32_t trimmed(const char* text, int32_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

bool same_text(const char* a, int32_t alen, const char* b, int32_t blen) {
  if (same_name(a, alen, b, blen)) return true;
  alen = trimmed(a, alen);
  blen = trimmed(b, blen);
  return same_name(a, alen, b, blen);
}

sql_node* new_alias(SQLGCB* gcb, const char* text, int32_t length, bool generated) {
  sql_node* n = sqlaloc(gcb, NK_ANAM);
  leaf_set_name(n, text, length);
  as_name(n)->number = rslv_next_assignment(gcb);
  as_name(n)->generated = generated ? 1 : 0;
  return n;
}

sql_node* temp_alias(SQLGCB* gcb) {
  const char* temp = sqltemp(gcb, 'V');
  return new_alias(gcb, temp, static_cast<int32_t>(std::strlen(temp)), true);
}

// References made outside the view's query to the value of a newly named item now name
// the item: every leaf like the value (same kind, number and name) becomes the name.
void rename_references(SQLGCB* gcb, sql_node* holder, sql_node* value, const sql_node* name) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!is_leaf(value) || !name_text(value, &text, &length)) return;
  char wanted[34] = {};
  std::memcpy(wanted, text, static_cast<size_t>(length > 32 ? 32 : length));
  const bool symbol = value->kind == NK_SYM;
  const sql_symbol* wanted_symbol = symbol ? as_sym(value)->symbol : nullptr;
  const int32_t number = symbol ? 0 : as_name(value)->number;
  const uint16_t kind = value->kind;
  sql_node* query = holder->child[1];
  holder->child[1] = nullptr;  // the query's own nodes keep their names
  for (tree_walk w(gcb, gcb->current_stmt, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind != kind || n == name) continue;
    if (symbol) {
      if (as_sym(n)->symbol != wanted_symbol) continue;
    } else {
      const char* t = nullptr;
      int32_t l = 0;
      if (as_name(n)->number != number || !name_text(n, &t, &l) || !same_text(t, l, wanted, length))
        continue;
    }
    void* link = n->link;
    sqlcopo(name, n);
    n->link = link;
  }
  holder->child[1] = query;
}

// An item of a view over a stored view may use only alias names that view delivers.
void check_inner_aliases(SQLGCB* gcb, sql_node* item, sql_node* inner_columns) {
  sql_node* root = item->kind == NK_ASGN ? node_child(item, 1) : item;
  if (root == nullptr) return;
  for (tree_walk w(gcb, root, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind != NK_ANAM) continue;
    const leaf_name* a = as_name(n);
    bool known = false;
    for (int32_t i = 0; i < inner_columns->count && !known; ++i) {
      const sql_node* c = sqwget(inner_columns, i);
      if (c != nullptr && c->kind == NK_ASGN) c = node_child(c, 0);
      if (c == nullptr || c->kind != NK_ANAM) continue;
      known = same_name(as_name(c)->name, as_name(c)->length, a->name, a->length);
    }
    if (!known) {
      xpmlog(406, static_cast<int32_t>(a->length), a->name);
      gcb->status_flags |= SQ_ERROR;
    }
  }
}

}  // namespace

void rslv_view(rslv_scope* scope, sql_node* view) {
  SQLGCB* gcb = scope->gcb;
  if (debug2(gcb)) {
    xpmlog(387);
    sqltrep(gcb, view);
  }
  sql_node* columns = node_child(view, 0);
  if (columns == nullptr) {
    columns = sqlaloc(gcb, NK_OBJ);
    sqlset(gcb, view, 0, columns);
  }
  sql_node* holder = view;
  sql_node* query = node_child(view, 1);
  const bool sorted = query != nullptr && query->kind == NK_SORT;
  if (sorted) {
    holder = query;
    query = node_child(query, 1);
  }
  sql_node* select = query != nullptr ? node_child(query, 0) : nullptr;
  if (select != nullptr && select->kind != NK_OBJ) select = nullptr;
  const int32_t items = select != nullptr ? select->count : 0;

  sql_node* names = node_child(view, 4);
  const int32_t written = names != nullptr ? names->count : 0;
  if (names != nullptr && written != items && !quiet(gcb)) {
    // A note, not an error: the names are used as far as they go, surplus ones dropped.
    xpmlog(376, written, items);
    gcb->status_flags |= SQ_NOTE;
  }
  sql_node* inner_columns = nullptr;
  if (!sorted && query != nullptr) {
    const sql_node* source = node_child(query, 1);
    if (source != nullptr && source->kind == NK_VIEW) inner_columns = node_child(source, 0);
  }

  for (int32_t i = 0; i < items; ++i) {
    sql_node* item = sqwget(select, i);
    if (item == nullptr) continue;
    if (inner_columns != nullptr) check_inner_aliases(gcb, item, inner_columns);
    const sql_node* wname = i < written ? sqwget(names, i) : nullptr;
    const char* wtext = nullptr;
    int32_t wlength = 0;
    if (wname != nullptr && !name_text(wname, &wtext, &wlength)) wname = nullptr;
    bool used = false;
    sql_node* name = nullptr;
    uint16_t column_kind = 0;
    if (item->kind == NK_ASGN) {
      name = node_child(item, 0);
      if (name == nullptr) {
        sql_node* value = node_child(item, 1);
        const char* text = nullptr;
        int32_t length = 0;
        if (value != nullptr && (value->kind == NK_SYM || value->kind == NK_NAME || value->kind == NK_ANAM) &&
            name_text(value, &text, &length))
          name = new_alias(gcb, text, length, false);
        else
          name = temp_alias(gcb);
        sqlset(gcb, item, 0, name);
        if (value != nullptr) rename_references(gcb, holder, value, name);
      }
      column_kind = name->kind;
    } else if (item->kind <= kLastNamedLeaf) {
      name = item;
      column_kind = item->kind == NK_NAME ? static_cast<uint16_t>(NK_ANAM) : item->kind;
    } else {
      name = wname != nullptr ? new_alias(gcb, wtext, wlength, false) : temp_alias(gcb);
      used = wname != nullptr;
      sql_node* wrapped = sqlaloc(gcb, NK_ASGN);
      sqlset(gcb, wrapped, 0, name);
      sqlset(gcb, wrapped, 1, item);
      sqlset(gcb, select, i, wrapped);
      column_kind = NK_ANAM;
    }
    sql_node* column = nullptr;
    if (wname != nullptr && !used) {
      // The value is filled in by the select-list pass from the query's item.
      sql_node* alias = new_alias(gcb, wtext, wlength, false);
      alias->flags |= NF_WRITTEN_COLUMN;
      column = sqlaloc(gcb, NK_ASGN);
      sqlset(gcb, column, 0, alias);
    } else {
      column = sqlcpy(gcb, name);
      column->kind = column_kind;
    }
    sql_node* old = sqwget(columns, i);
    if (old != nullptr) sqlfret(gcb, &old);
    sqlset(gcb, columns, i, column);
  }

  if (names != nullptr) {
    sqlfret(gcb, &names);
    sqlset(gcb, view, 4, nullptr);
    sqlcln(gcb, view);
  }
  if (debug2(gcb)) {
    xpmlog(388);
    sqltrep(gcb, view);
  }
}
