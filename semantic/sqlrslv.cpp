// The resolution pass (`sqlrslv`): normalises the statement, binds its tables (the table
// pass, `rslv_tables`), then walks its query scopes to bind every name, and finishes the
// statement-level bookkeeping (INSERT targets, join equalities, UPDATE SET items, final
// table statistics, the record-id column of UPDATE and DELETE).
#include "semantic/sqlrslv.h"

#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m281_passthru.h"
#include "host/abi/m477_sqx.h"
#include "runtime/wzstcmp.h"
#include "semantic/kept_target.h"
#include "semantic/nj_columns.h"
#include "semantic/literal_rows.h"
#include "semantic/rslv_later.h"
#include "records/sql_node.h"
#include "semantic/sqlrsem.h"
#include "semantic/sqlsym.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltree.h"
#include "records/view_assoc.h"

namespace {

bool debug2(const SQLGCB* gcb) {
  return (gcb->opts.debug_bits & (DBG_RESOLVE | DBG_TABLES)) == (DBG_RESOLVE | DBG_TABLES);
}

void trace_tree(SQLGCB* gcb, int32_t message, sql_node* node) {
  xpmlog(message);
  sqltrep(gcb, node);
}

// An inline view: its name block, its bare join wrapped in a SELECT *, its alias moved
// into the name block and, when it has one, its view association.
void prepare_ilvw(SQLGCB* gcb, sql_node* n, int32_t level) {
  if (n->extra == nullptr) n->extra = rslv_alloc(gcb, sizeof(table_ident));
  auto* ident = static_cast<table_ident*>(n->extra);
  sql_node* query = node_child(n, 1);
  if (query != nullptr && (query->kind == NK_JOIN || query->kind == NK_OTRJ) &&
      node_child(query, 0) == nullptr) {
    sql_node* slct = sqlaloc(gcb, NK_SLCT);
    sql_node* obj = sqlaloc(gcb, NK_OBJ);
    sqlset(gcb, obj, 0, sqlaloc(gcb, NK_STAR));
    sqlset(gcb, slct, 0, obj);
    sqlset(gcb, slct, 1, query);
    sqlset(gcb, n, 1, slct);
  }
  sql_node* alias = node_child(n, 3);
  if (alias == nullptr || alias->kind != NK_NAME) return;
  const leaf_name* a = as_name(alias);
  int32_t len = a->length > 32 ? 32 : a->length;
  std::memset(ident->alias, ' ', 32);
  std::memcpy(ident->alias, a->name, static_cast<size_t>(len));
  ident->alias_length = static_cast<int16_t>(len);
  ident->alias_given = 1;
  sqlfree(gcb, &alias);
  sqlset(gcb, n, 3, nullptr);
  auto* va = static_cast<view_association*>(rslv_alloc(gcb, sizeof(view_association)));
  va->kind = NK_ILVW;
  va->node = n;
  va->level = level;
  va->name = *ident;
  if (gcb->view_list_tail != nullptr) gcb->view_list_tail->next = va;
  else gcb->view_list_head = va;
  gcb->view_list_tail = va;
  ++gcb->view_count;
}

// The UPDATE and DELETE record-id column, and note 403 for an UPDATE target read again.
void add_rid(SQLGCB* gcb, sql_node* stmt) {
  sql_node* step = node_child(stmt, 0);
  sql_node* target = node_child(step, 1);
  if (step == nullptr || target == nullptr || target->kind != NK_TABL) return;
  ds_ref* ref = as_tabl(target)->ref;
  if (ref == nullptr) return;
  if (stmt->kind == NK_SUPD) {
    for (ds_ref* r = gcb->ds_list_head; r != nullptr; r = r->next) {
      if (r == ref || std::memcmp(r->libref, ref->libref, 8) != 0 ||
          r->name.name_length != ref->name.name_length ||
          wzstcmn(r->name.name, r->name.name_length, ref->name.name, ref->name.name_length, 0) != 0)
        continue;
      gcb->status_flags |= SQ_NOTE;
      if ((gcb->opts.option_bits & OPT_NO_LOOP_NOTE) == 0) xpmlog(403);
      break;
    }
  }
  sql_node* list = node_child(step, 0);
  if (list == nullptr) return;
  sql_node* rid = sqlaloc(gcb, NK_NULL);
  sqlset(gcb, list, stmt->kind == NK_SUPD ? 0 : list->count, rid);
  sqlsymr(gcb, rid, ref);
}

}  // namespace

void* rslv_alloc(SQLGCB* gcb, int32_t size) {
  void* p = sqlmem(gcb, size, 0);
  if (p != nullptr) std::memset(p, 0, static_cast<size_t>(size));
  return p;
}
void rslv_release(SQLGCB*, void*) {}  // statement pool: freed with the statement

bool name_present(const char* text, int32_t length) {
  return text != nullptr && length >= 1 && text[0] != ' ';
}
bool same_name(const char* a, int32_t alen, const char* b, int32_t blen) {
  return alen == blen && wzstcmn(a, alen, b, blen, 0) == 0;
}
void list_append(SQLGCB* gcb, sql_node* list, sql_node* item) { sqlset(gcb, list, list->count, item); }

void queue_free(SQLGCB* gcb, free_entry** list, sql_node* node) {
  auto* e = static_cast<free_entry*>(rslv_alloc(gcb, sizeof(free_entry)));
  e->node = node;
  e->next = *list;
  *list = e;
}
void free_queued(SQLGCB* gcb, free_entry** list) {
  for (free_entry* e = *list; e != nullptr;) {
    free_entry* next = e->next;
    sql_node* n = e->node;
    n->count = 0;  // its children live on in the tree
    sqlfree(gcb, &n);
    rslv_release(gcb, e);
    e = next;
  }
  *list = nullptr;
}

void rslv_asgn(SQLGCB* gcb, sql_node* asgn) {
  sql_node* name = node_child(asgn, 0);
  if (name == nullptr) {
    name = sqlaloc(gcb, NK_ANAM);
    sql_node* value = node_child(asgn, 1);
    if (value != nullptr && value->kind == NK_VDOT) value = node_child(value, 1);
    if (value != nullptr && value->kind == NK_NAME) {
      leaf_set_name(name, as_name(value)->name, as_name(value)->length);
    } else {
      const char* temp = sqltemp(gcb, 'A');
      leaf_set_name(name, temp, static_cast<int32_t>(std::strlen(temp)));
    }
    as_name(name)->generated = 1;
    sqlset(gcb, asgn, 0, name);
  }
  // The control block's one counter of names made in the statement: a set operation's
  // result columns and temporary items take their numbers from it too, so that a name
  // written twice (an operand's alias and the column it becomes) stays two symbols.
  if (is_leaf(name)) as_name(name)->number = ++gcb->temp_symbol_number;
  if (debug2(gcb)) trace_tree(gcb, 394, asgn);
}

int32_t rslv_next_assignment(SQLGCB* gcb) { return ++gcb->temp_symbol_number; }

void rslv_tables(SQLGCB* gcb) {
  gcb->status_flags = 0;
  qen::host_pool* pool = nullptr;
  if (xmpoolc(&pool, 500, 500, 4098) < 0) pool = nullptr;
  view_tree* tree = nullptr;
  free_entry* freed = nullptr;
  for (tree_walk w(gcb, gcb->current_stmt, TRAV_PRE | TRAV_POST); sql_node* n = w.next();) {
    if (w.visit() != TRAV_PRE) continue;
    switch (n->kind) {
      case NK_TABL:
      case NK_SOBT:
      case NK_ALIA:
        rslv_ds(gcb, n, pool, &tree, &freed);
        break;
      case NK_EXTR:
        // The pass-through module has logged why the source cannot be read; like a table
        // that cannot be opened, it ends the resolution.
        if (sqprslv(gcb, n) == 0) gcb->status_flags |= SQ_ERROR | SQ_OPEN_FAILED;
        break;
      case NK_ASGN:
        rslv_asgn(gcb, n);
        break;
      case NK_ILVW:
        prepare_ilvw(gcb, n, sqltlvl(gcb));
        break;
      default:
        break;
    }
  }
  free_queued(gcb, &freed);
  if (pool != nullptr) xmpoold(pool);
}

void sqlrslv(SQLGCB* gcb) {
  gcb->status_flags = 0;
  const bool trace = (gcb->opts.debug_bits & DBG_RESOLVE) != 0;
  if (trace) trace_tree(gcb, 383, gcb->current_stmt);
  // A list of literals as written is marked before the first walk; one holding a minus
  // before a number once the minus is folded into it.
  mark_literal_rows(gcb, true);
  flatten_inner_joins(gcb, gcb->current_stmt);
  gcb->status_flags = static_cast<uint32_t>(sqlrsem(gcb, gcb->current_stmt));
  if (gcb->status_flags != 0) return;
  mark_literal_rows(gcb, true);
  correct_ilvw(gcb, gcb->current_stmt);
  sql_node* parsed = gcb->parse_tree;
  const bool create = parsed != nullptr && parsed->kind == NK_SCRE;
  if (create) gcb->current_stmt = parsed;
  rslv_tables(gcb);
  if (create) {
    sql_node* query = node_child(node_child(parsed, 0), 1);
    if (query != nullptr) gcb->current_stmt = query;
  }
  if (trace) trace_tree(gcb, 384, gcb->current_stmt);
  if ((gcb->status_flags & (SQ_OPEN_FAILED | SQ_CREATE_DBMS)) != 0) return;

  auto* first = static_cast<rslv_scope*>(rslv_alloc(gcb, sizeof(rslv_scope)));
  first->gcb = gcb;
  first->root = gcb->current_stmt;
  rslv_union_join(first);
  for (rslv_scope* s = first; s != nullptr;) {
    rslv_var(s);
    rslv_scope* next = s->next;
    rslv_release(gcb, s);
    s = next;
  }
  if ((gcb->status_flags & SQ_ERROR) != 0) {
    sqltxit(gcb);
    nj_drop_using(gcb, gcb->current_stmt);  // their join equalities will not be built
  }

  rslv_kept_insert(gcb);

  if ((gcb->status_flags & SQ_ERROR) == 0) {
    rslv_join_expr(gcb);
    if ((gcb->status_flags & SQ_ERROR) != 0) {
      gcb->status_flags |= SQ_RESOLVE;
      sqltxit(gcb);
    }
  }
  sql_node* stmt = gcb->current_stmt;
  if (stmt != nullptr && stmt->kind == NK_SUPD) rslv_update(gcb);
  rslv_dsfin(gcb);
  if (stmt != nullptr && (stmt->kind == NK_SUPD || stmt->kind == NK_SDEL)) add_rid(gcb, stmt);
  if (trace) trace_tree(gcb, 385, gcb->current_stmt);
}
