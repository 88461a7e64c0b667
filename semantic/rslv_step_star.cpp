// Star expansion (`rslv_step_star`): before a query block's names are resolved, each
// star of its select list becomes one item per column of its sources, in source order,
// and a qualified star one item per column of the sources its qualifier names.
#include <cstring>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_services.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m039_members.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m272_dictionary.h"
#include "host/abi/m281_passthru.h"
#include "host/abi/m477_sqx.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlrslv.h"
#include "semantic/sqlsym.h"
#include "semantic/sqltrav.h"

namespace {

// The largest count an int32_t holds. Sums against it are done in 64 bits, because the addition
// itself could pass this value.
constexpr int32_t kMaxItems = 2147483647;

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }

// Message 70 of catalog 58: the select list would hold too many items.
void too_many(SQLGCB* gcb) {
  // The buffer size goes in through `length` and the text's length comes back in it. A failed or
  // empty read leaves an empty text, but SQ_ERROR is set all the same.
  char text[160];
  int32_t length = sizeof text - 1;
  if (wkread(58, 70, text, &length) < 0 || length <= 0) length = 0;
  // Caps the length at 159, so that the terminator still falls inside the 160 bytes.
  if (length > static_cast<int32_t>(sizeof text) - 1) length = sizeof text - 1;
  text[length] = '\0';
  xpslog(text, kMaxItems);
  gcb->status_flags |= SQ_ERROR;
}

// Called before a batch of `more` items is appended. With 2147483640 items and 10 more, the 64-bit
// sum 2147483650 is over the limit, so the message is given and nothing should be added.
bool room_for(SQLGCB* gcb, const sql_node* list, int64_t more) {
  if (static_cast<int64_t>(list->count) + more <= kMaxItems - 1) return true;
  too_many(gcb);
  return false;
}

}  // namespace

// Starts the replacement list with items 0 to `last`. These are the same nodes, not copies, so
// both lists hold them until the caller empties the old one. A `last` of -1, when the first item
// is a star, gives an empty list.
sql_node* make_newobj(SQLGCB* gcb, sql_node* list, int32_t last) {
  sql_node* fresh = sqlaloc(gcb, NK_OBJ);
  for (int32_t i = 0; i <= last; ++i) sqlset(gcb, fresh, i, sqwget(list, i));
  return fresh;
}

// A table that was not opened adds no columns and raises no error here.
void allvar_tabl(SQLGCB* gcb, sql_node* list, ds_ref* ref) {
  if (ref == nullptr || ref->handle == nullptr) return;
  auto* h = static_cast<qen::ds::handle*>(ref->handle);
  qen::ds::var_list* vars = nullptr;
  if (sqlxver(xvallvr(h, &vars)) != 0 || vars == nullptr) {
    gcb->status_flags |= SQ_ERROR;
    return;
  }
  if (!room_for(gcb, list, vars->count)) return;
  const int32_t columns = vars->count;
  for (int32_t number = 1; number <= columns; ++number) {
    auto* d = static_cast<qen::ds::var_desc*>(rslv_alloc(gcb, sizeof(qen::ds::var_desc)));
    int32_t rc = xvname(h, number, d);
    // An absent column is skipped, not an error, and the code may come back plain or with other
    // bits set around it. Later columns keep their own numbers: with column 2 of 3 absent, the
    // items carry 1 and 3.
    if (rc < 0 && (static_cast<uint32_t>(rc) & qen::ds::kMask) == static_cast<uint32_t>(qen::ds::kVarAbsent)) continue;
    if (rc == qen::ds::kVarAbsent) continue;
    if (sqlxver(rc) != 0) {
      gcb->status_flags |= SQ_ERROR;
      return;
    }
    sql_node* item = sqlaloc(gcb, NK_NULL);
    list_append(gcb, list, item);
    // The sign tells the types apart: a numeric column of length 8 gives -8, a character column of
    // length 20 gives 20.
    int32_t type = d->type == 1 ? -d->length : d->length;
    sqlsymv(gcb, item, d->name, d->name_length, number, ref, type, d);
  }
}

void allvar_sobt(SQLGCB* gcb, sql_node* list, sql_node* sobt) {
  const leaf_sobt* s = as_sobt(sobt);
  // `rslv_sob` numbers dictionary tables from 1. An unbound reference has no columns to offer, and
  // a number outside 1 to 32 would make the shift below undefined.
  if (s->dictionary < 1 || s->dictionary > 32) return;
  const uint32_t bit = 1u << (s->dictionary - 1);
  // One column list serves all the dictionary tables, each entry's mask telling which ones have
  // it; a zero mask ends the list. Table 3 tests bit 4, so an entry with mask 6 belongs to tables
  // 2 and 3.
  for (const qen::dict::column_entry* e = sqxsobv(); e != nullptr && e->mask != 0; ++e) {
    if ((e->mask & bit) == 0) continue;
    if (list->count >= kMaxItems) {
      too_many(gcb);
      return;
    }
    sql_node* item = sqlaloc(gcb, NK_NULL);
    list_append(gcb, list, item);
    sym_object object{e->name, e->name_length, e->length, e->word, e->text};
    // The table number itself travels in the pointer argument; it is not an address.
    sqlsymb(gcb, item, &object, &sobt->tags,
            reinterpret_cast<void*>(static_cast<intptr_t>(s->table_number)), 0);
  }
}

// Every result column of a pass-through source, in the order of its query.
void allvar_extr(SQLGCB* gcb, sql_node* list, sql_node* extr) {
  sql_node* leaf = node_child(extr, 1);
  auto* s = leaf != nullptr && leaf->kind == NK_EXTL ? static_cast<qen::passthru::statement*>(leaf->extra) : nullptr;
  if (s == nullptr || !room_for(gcb, list, s->column_count)) return;
  for (int32_t i = 0; i < s->column_count; ++i) {
    sql_node* item = sqlaloc(gcb, NK_NULL);
    list_append(gcb, list, item);
    sql_symbol* e = sqlsyme(gcb, item, s, &s->columns[i].desc, 0, nullptr);
    xowxtga(&e->tags, &leaf->tags);  // the source's table number
  }
}

// The sources are taken in order; a FROM list or a bare join opens its members in place.
void copy_obj(SQLGCB* gcb, sql_node* source, sql_node* list) {
  std::vector<sql_node*> pending{source};
  while (!pending.empty()) {
    sql_node* n = pending.back();
    pending.pop_back();
    if (n == nullptr) continue;
    if (n->kind == NK_JOIN || n->kind == NK_OTRJ) {
      const sql_node* jt = node_child(n, 3);
      const int32_t code = jt != nullptr && jt->kind == NK_JTAG ? as_jtag(jt)->code : 0;
      // NATURAL and similar joins must show a shared column once, so they are handed over whole
      // instead of having their sides expanded separately.
      if (code >= JT_NATURAL && code <= JT_UNION) {
        copy_obj_nj(gcb, n, list);
        continue;
      }
    }
    if (n->kind == NK_TABL) {
      allvar_tabl(gcb, list, as_tabl(n)->ref);
    } else if (n->kind == NK_SOBT) {
      allvar_sobt(gcb, list, n);
    } else if (n->kind == NK_EXTR) {
      allvar_extr(gcb, list, n);
    } else if (n->kind == NK_FROM) {
      // Pushed last to first because the stack pops from its end: for a, b, c the next one popped
      // is a, and whatever a opens is finished before b.
      for (int32_t i = n->count - 1; i >= 0; --i) pending.push_back(sqwget(n, i));
    } else if (is_step(n)) {
      sql_node* items = node_child(n, 0);
      // A view whose own column list is not built yet is read through its query's select list.
      if ((n->kind == NK_VIEW || n->kind == NK_ILVW) && items == nullptr)
        items = node_child(node_child(n, 1), 0);
      // Without a select list to copy, the step's sources stand in for it and are expanded next,
      // which keeps the order.
      if (items == nullptr || is_leaf(items)) {
        pending.push_back(node_child(n, 1));
        continue;
      }
      if (!room_for(gcb, list, items->count)) return;
      for (int32_t i = 0; i < items->count; ++i) {
        sql_node* item = sqwget(items, i);
        if (item == nullptr) continue;
        // An aliased item is seen from outside by its name alone; copying the whole assignment
        // would repeat the expression in the outer list.
        if (item->kind == NK_ASGN && node_child(item, 0) != nullptr) item = node_child(item, 0);
        // The source still owns its item, so the new list needs a node of its own.
        sql_node* copy = sqlcpy(gcb, item);
        // A column of an inline view is the view's column, as if the star had named it
        // through the view's alias: the statement text qualifies it so.
        if (n->kind == NK_ILVW) copy->flags |= NF_ILVW_ITEM;
        list_append(gcb, list, copy);
      }
    } else {
      xpmlog(396);
    }
  }
}

// Returns -1 when the qualifier names a source and 0, after a message, when it names none, so that
// the caller can keep the item as written.
int32_t copy_one_obj(rslv_scope* scope, const char* qualifier, int32_t qlength, sql_node* list) {
  SQLGCB* gcb = scope->gcb;
  const fs_entry& e = scope->entries[scope->depth];
  source_candidate* found = nullptr;
  // The passes are tried in order and the first that finds a source ends the search, so a later
  // pass cannot add candidates.
  for (int32_t pass = 1; pass <= 3 && found == nullptr; ++pass)
    look_ds(gcb, qualifier, qlength, e.holder, e.first, e.end, pass, &found);
  if (found == nullptr) {
    xpmlog(367, qlength, qualifier);
    return 0;
  }
  // Several sources answering to one qualifier earn a note at most; the columns of all of them are
  // added.
  if (found->next != nullptr && (gcb->opts.option_bits & OPT_NO_LOOP_NOTE) == 0) {
    xpmlog(368, qlength, qualifier);
    gcb->status_flags |= SQ_NOTE;
  }
  for (source_candidate* c = found; c != nullptr; c = c->next) {
    if (c->source->kind == NK_TABL) allvar_tabl(gcb, list, as_tabl(c->source)->ref);
    else if (c->source->kind == NK_SOBT) allvar_sobt(gcb, list, c->source);
    else copy_obj(gcb, c->source, list);
  }
  free_candidates(gcb, found);
  return -1;
}

// The new list is built beside the old one and put in its place only at the end, so the loop can
// index the old list while items are added.
void rslv_step_star(rslv_scope* scope, sql_node* step) {
  SQLGCB* gcb = scope->gcb;
  const bool trace = (gcb->opts.debug_bits & (DBG_RESOLVE | DBG_TABLES)) == (DBG_RESOLVE | DBG_TABLES);
  sql_node* parent = nullptr;
  int32_t index = 0;
  sqlup(gcb, &parent, &index);
  // EXISTS and NOT EXISTS only ask whether a row comes back, so their select list stays as it is.
  if (parent != nullptr && (parent->kind == NK_EXST || parent->kind == NK_NEXS)) return;
  sql_node* list = node_child(step, 0);
  if (list == nullptr || list->kind != NK_OBJ) return;
  if (trace) {
    xpslog("rslv_step_star: tree before stars expanded in %8b.", sqlcode(gcb, step->kind));
    sqltrep(gcb, step);
  }
  sql_node* fresh = nullptr;
  const uint32_t status_before = gcb->status_flags;
  for (int32_t i = 0; i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    const bool star = item != nullptr && item->kind == NK_STAR;
    sql_node* column = item != nullptr && item->kind == NK_VDOT ? node_child(item, 1) : nullptr;
    const bool qualified_star = column != nullptr && column->kind == NK_STAR;
    // Created at the first star, with the items before it: a star at index 2 brings over items 0
    // and 1. A list with no star is never rebuilt.
    if ((star || qualified_star) && fresh == nullptr) fresh = make_newobj(gcb, list, i - 1);
    if (star) {
      copy_obj(gcb, node_child(step, 1), fresh);
    } else if (qualified_star) {
      sql_node* q = node_child(item, 0);
      // A qualifier that is not a simple name, or that matches no source, leaves the starred item
      // in its position.
      if (q == nullptr || !is_leaf(q) || copy_one_obj(scope, as_name(q)->name, as_name(q)->length, fresh) == 0)
        list_append(gcb, fresh, item);
    } else if (fresh != nullptr && item != nullptr) {
      list_append(gcb, fresh, item);
    }
    if ((gcb->status_flags & SQ_ERROR) != 0 && (status_before & SQ_ERROR) == 0 && fresh != nullptr &&
        fresh->count >= kMaxItems - 1)
      return;  // the list would overflow: left as it was
  }
  if (fresh == nullptr) return;
  // Must come before the free, which would otherwise still find the items now held by the new
  // list.
  list->count = 0;  // the items live on in the new list
  sqlfree(gcb, &list);
  sqlset(gcb, step, 0, fresh);
  if (trace) {
    xpslog("rslv_step_star: tree after stars expanded.");
    sqltrep(gcb, step);
  }
}
