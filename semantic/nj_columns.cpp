// Columns of the sources of a NATURAL or USING join: the columns of one table or
// dictionary table, the tables of a join side, the USING restriction, and the symbol
// leaves and COALESCE items made from those columns.
#include "semantic/nj_columns.h"

#include <cstring>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m272_dictionary.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqlsym.h"

namespace {

// Lists the columns of a join side as flat nj_column records and turns such records back into tree
// nodes. nj_leaves finds the sources and nj_columns lists the columns of one; nj_make_sym,
// nj_new_sym and nj_is_column then build or recognise a node by the record's origin: item for a
// view, desc for a table, entry for a dictionary table. nj_mark_using has to run before names are
// resolved, and the USING names it keeps in slot 4 serve nj_allowed until nj_drop_using frees
// them.
bool is_view(const sql_node* n) { return n->kind == NK_VIEW || n->kind == NK_ILVW; }

// A negative code may carry further bits, so it is also compared under kMask. nj_columns takes a
// match as a gap in the variable numbers, not as a failure.
bool absent_var(int32_t rc) {
  return rc == qen::ds::kVarAbsent ||
         (rc < 0 && (static_cast<uint32_t>(rc) & qen::ds::kMask) == static_cast<uint32_t>(qen::ds::kVarAbsent));
}

}  // namespace

// The name as parsed, or its column once resolved.
bool nj_node_name(const sql_node* n, const char** text, int32_t* length) {
  if (n == nullptr) return false;
  if (n->kind == NK_SYM && as_sym(n)->symbol != nullptr) {
    *text = as_sym(n)->symbol->name;
    *length = as_sym(n)->symbol->name_length;
    return true;
  }
  if (n->kind == NK_NAME || n->kind == NK_ANAM || n->kind == NK_WNAM) {
    *text = as_name(n)->name;
    *length = as_name(n)->length;
    return true;
  }
  return false;
}

int32_t nj_join_code(const sql_node* join) {
  const sql_node* jt = node_child(join, 3);
  return jt != nullptr && jt->kind == NK_JTAG ? as_jtag(jt)->code : 0;
}

bool nj_is_join(const sql_node* n) { return n != nullptr && (n->kind == NK_JOIN || n->kind == NK_OTRJ); }

bool nj_is_natural(const sql_node* join) {
  if (!nj_is_join(join)) return false;
  // A natural code is the plain join code plus JT_NATURAL. A join without a JTAG has code 0 and so
  // falls below the range.
  const int32_t code = nj_join_code(join);
  return code >= JT_NATURAL && code < JT_UNION;
}

sql_node* nj_view_items(sql_node* view) {
  sql_node* items = node_child(view, 0);
  // The fallback is tried only when child 0 is null; a child 0 of another kind than OBJ means no
  // list.
  if (items == nullptr) items = node_child(node_child(view, 1), 0);
  return items != nullptr && items->kind == NK_OBJ ? items : nullptr;
}

sql_node* nj_view_column(sql_node* item) {
  if (item == nullptr) return nullptr;
  if (item->kind == NK_ASGN) item = node_child(item, 0);
  // An item that is neither a SYM nor an ANAM has no name to share, and nj_columns leaves it out.
  return item != nullptr && (item->kind == NK_SYM || item->kind == NK_ANAM) ? item : nullptr;
}

// Columns are appended, so earlier contents of `out` stay, and after a false result it may hold
// part of this source's columns. True with nothing added is normal for a source that has no
// columns to offer.
bool nj_columns(SQLGCB* gcb, sql_node* source, std::vector<nj_column>* out) {
  if (is_view(source)) {
    sql_node* items = nj_view_items(source);
    for (int32_t i = 0; items != nullptr && i < items->count; ++i) {
      sql_node* column = nj_view_column(sqwget(items, i));
      const char* text = nullptr;
      int32_t length = 0;
      if (column == nullptr || !nj_node_name(column, &text, &length)) continue;
      const sql_symbol* s = column->kind == NK_SYM ? as_sym(column)->symbol : nullptr;
      // A symbol with type 0 counts as untyped, which lets the column pass nj_same_type against
      // either type.
      const bool typed = s != nullptr && s->type != 0;
      out->push_back({source, text, length, typed && s->type == 1, typed, 0, nullptr, nullptr, column});
    }
    return true;
  }
  if (source->kind == NK_SOBT) {
    const leaf_sobt* s = as_sobt(source);
    // Each dictionary table owns one bit of the entry masks: number 3 tests 1 << 2, which is 4. A
    // number outside 1 to 32 has no bit and gives no columns.
    if (s->dictionary < 1 || s->dictionary > 32) return true;
    const uint32_t bit = 1u << (s->dictionary - 1);
    for (const qen::dict::column_entry* e = sqxsobv(); e != nullptr && e->mask != 0; ++e) {
      if ((e->mask & bit) == 0) continue;
      // A negative length marks a numeric column. The number stored is the table's, so it is the
      // same for all columns of this source.
      out->push_back({source, e->name, e->name_length, e->length < 0, true, s->table_number, nullptr, e, nullptr});
    }
    return true;
  }
  if (source->kind != NK_TABL) return true;
  ds_ref* ref = as_tabl(source)->ref;
  // A reference that was never opened has no variables to list; this is not reported as an error
  // here.
  if (ref == nullptr || ref->handle == nullptr) return true;
  auto* h = static_cast<qen::ds::handle*>(ref->handle);
  qen::ds::var_list* vars = nullptr;
  if (sqlxver(xvallvr(h, &vars)) != 0 || vars == nullptr) {
    xpmlog(409);
    gcb->status_flags |= SQ_ERROR;
    return false;
  }
  const int32_t count = vars->count;
  for (int32_t number = 1; number <= count; ++number) {
    // Each variable gets a descriptor of its own, because the record pushed below keeps pointers
    // into it for both name and desc.
    auto* d = static_cast<qen::ds::var_desc*>(rslv_alloc(gcb, sizeof(qen::ds::var_desc)));
    const int32_t rc = xvname(h, number, d);
    if (absent_var(rc)) continue;
    if (sqlxver(rc) != 0) {
      xpmlog(408, ref->name.name_length, ref->name.name);
      gcb->status_flags |= SQ_ERROR;
      return false;
    }
    out->push_back({source, d->name, d->name_length, d->type == 1, true, number, d, nullptr, nullptr});
  }
  return true;
}

void nj_leaves(sql_node* side, std::vector<sql_node*>* leaves) {
  if (side == nullptr) return;
  // Sources are tested before is_leaf, since TABL and SOBT are leaves themselves and would
  // otherwise be dropped.
  if (side->kind == NK_TABL || side->kind == NK_SOBT || is_view(side)) {
    leaves->push_back(side);
    return;
  }
  if (is_leaf(side)) return;
  for (int32_t i = 0; i < side->count; ++i) nj_leaves(sqwget(side, i), leaves);
}

bool nj_allowed(const sql_node* join, const char* name, int32_t length) {
  const sql_node* list = node_child(join, 4);
  // Without a list in slot 4 the join is a plain NATURAL one and any name may be shared. With
  // USING (id), only id passes. Ask before nj_drop_using empties the slot, after which every name
  // would pass.
  if (list == nullptr || list->kind != NK_OBJ) return true;
  for (int32_t i = 0; i < list->count; ++i) {
    const char* text = nullptr;
    int32_t tlen = 0;
    if (nj_node_name(sqwget(const_cast<sql_node*>(list), i), &text, &tlen) && same_name(text, tlen, name, length))
      return true;
  }
  return false;
}

void nj_make_sym(SQLGCB* gcb, const nj_column& c, sql_node* node) {
  if (c.item != nullptr) {
    sqlcopo(c.item, node);
    return;
  }
  if (c.source->kind == NK_TABL) {
    // The sign carries the type: a numeric variable of length 8 is passed as -8, a character one
    // of length 20 as 20.
    const int32_t type = c.numeric ? -c.desc->length : c.desc->length;
    sqlsymv(gcb, node, c.name, c.length, c.number, as_tabl(c.source)->ref, type, c.desc);
    return;
  }
  const qen::dict::column_entry* e = c.entry;
  sym_object object{e->name, e->name_length, e->length, e->word, e->text};
  // The table number travels as a pointer-sized value; nj_is_column compares word1 with the same
  // cast, so the two must change together.
  sqlsymb(gcb, node, &object, &c.source->tags, reinterpret_cast<void*>(static_cast<intptr_t>(c.number)), 0);
}

sql_node* nj_new_sym(SQLGCB* gcb, const nj_column& c) {
  if (c.item != nullptr) return sqlcpy(gcb, c.item);
  sql_node* n = sqlaloc(gcb, NK_NULL);
  nj_make_sym(gcb, c, n);
  return n;
}

bool nj_is_column(const sql_node* n, const nj_column& c) {
  if (n == nullptr) return false;
  if (c.item != nullptr) {
    if (n->kind != c.item->kind) return false;
    // Resolved items are the same column only when they share one symbol object; equal names are
    // not enough.
    if (n->kind == NK_SYM) return as_sym(n)->symbol == as_sym(c.item)->symbol;
    return as_name(n)->number == as_name(c.item)->number &&
           same_name(as_name(n)->name, as_name(n)->length, as_name(c.item)->name, as_name(c.item)->length);
  }
  if (n->kind != NK_SYM) return false;
  const sql_symbol* s = as_sym(n)->symbol;
  if (s == nullptr || !same_name(s->name, s->name_length, c.name, c.length)) return false;
  // Comparing the owner keeps two references to the same table apart, as in a self-join, where the
  // column names are equal.
  if (c.source->kind == NK_TABL) return s->kind == SYMK_V && s->owner == as_tabl(c.source)->ref;
  return s->kind == SYMK_B && s->word1 == reinterpret_cast<void*>(static_cast<intptr_t>(c.number));
}

sql_node* nj_coalesce_item(SQLGCB* gcb, const char* name, int32_t length, sql_node* name_node) {
  if (name_node == nullptr) {
    name_node = sqlaloc(gcb, NK_ANAM);
    leaf_set_name(name_node, name, length);
    // Only a fresh name node draws an assignment number; a node passed in keeps the one it has.
    as_name(name_node)->number = rslv_next_assignment(gcb);
  }
  sql_node* fn = sqlaloc(gcb, NK_FNAM);
  leaf_set_name(fn, "COALESCE", 8);
  sql_node* call = sqlaloc(gcb, NK_FLST);
  // The function name takes child 0 of the call, so the first argument appended becomes child 1.
  sqlset(gcb, call, 0, fn);
  sql_node* item = sqlaloc(gcb, NK_ASGN);
  sqlset(gcb, item, 0, name_node);
  sqlset(gcb, item, 1, call);
  return item;
}

// Recognition goes by shape alone: an ASGN whose child 1 is an FLST headed by the name COALESCE.
sql_node* nj_coalesce_of(sql_node* item) {
  if (item == nullptr || item->kind != NK_ASGN) return nullptr;
  sql_node* call = node_child(item, 1);
  if (call == nullptr || call->kind != NK_FLST) return nullptr;
  const sql_node* fn = node_child(call, 0);
  if (fn == nullptr || fn->kind != NK_FNAM || !same_name(as_name(fn)->name, as_name(fn)->length, "COALESCE", 8))
    return nullptr;
  return call;
}

bool nj_same_type(SQLGCB* gcb, const nj_column& a, const nj_column& b) {
  if (!a.typed || !b.typed || a.numeric == b.numeric) return true;
  xpmlog(407);
  gcb->status_flags |= SQ_ERROR;
  return false;
}

// Runs before anything is resolved: the USING names stay in slot 4 until the join's
// equalities are built.
// Each join is marked on its own, so the walk's order does not matter: an explicit
// stack, and long child lists read block by block.
void nj_mark_using(SQLGCB* gcb, sql_node* top) {
  (void)gcb;
  std::vector<sql_node*> todo{top};
  while (!todo.empty()) {
    sql_node* n = todo.back();
    todo.pop_back();
    // Rows marked as literal hold no joins, so skipping them loses nothing and spares a walk over
    // long VALUES lists.
    if (n == nullptr || is_leaf(n) || literal_rows_marked(n)) continue;
    const sql_node* block = n;
    for (int32_t i = 0; i < n->count && block != nullptr; ++i) {
      // Child i sits in slot i % kNodeSlots, so each multiple of kNodeSlots moves on to the next
      // block, while the count is read from the head node.
      if (i > 0 && i % kNodeSlots == 0) block = block->continuation;
      if (block != nullptr && block->child[i % kNodeSlots] != nullptr) todo.push_back(block->child[i % kNodeSlots]);
    }
    if (!nj_is_join(n)) continue;
    sql_node* list = node_child(n, 4);
    sql_node* jt = node_child(n, 3);
    if (list == nullptr || list->kind != NK_OBJ || jt == nullptr || jt->kind != NK_JTAG) continue;
    // The test keeps a code that is already natural from being shifted a second time, which would
    // take it out of the natural range.
    if (as_jtag(jt)->code < JT_NATURAL) as_jtag(jt)->code += JT_NATURAL;
    // The names denote a column of each side, never one source's: kept out of lookup.
    for (int32_t i = 0; i < list->count; ++i) {
      sql_node* u = sqwget(list, i);
      // nj_node_name reads ANAM as well as NAME, so nj_allowed still finds the names after this
      // change.
      if (u != nullptr && u->kind == NK_NAME) u->kind = NK_ANAM;
    }
  }
}

void nj_drop_using(SQLGCB* gcb, sql_node* n) {
  if (n == nullptr || is_leaf(n)) return;
  // Children come first, so joins nested below n are cleared even when n itself is no join.
  for (int32_t i = 0; i < n->count; ++i) nj_drop_using(gcb, sqwget(n, i));
  if (!nj_is_join(n)) return;
  sql_node* list = node_child(n, 4);
  if (list == nullptr) return;
  for (int32_t i = 0; i < list->count; ++i) {
    sql_node* u = sqwget(list, i);
    if (u != nullptr) sqlfree(gcb, &u);
    // Each slot is cleared and the count set to 0 before the list is freed, so that no freed name
    // can be reached through it.
    sqlset(gcb, list, i, nullptr);
  }
  list->count = 0;
  sqlfree(gcb, &list);
  // With slot 4 empty a second call finds no list and does nothing.
  sqlset(gcb, n, 4, nullptr);
}
