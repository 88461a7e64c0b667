// The lookup form of IN (`do_transform`): `x in (select c from t)` and `x not in (...)`,
// where the subquery is a bare scan of t with no WHERE and t has an index whose key is
// exactly c, become INX and NINX over an LKUP node: each tested value is looked up in
// t's index instead of the subquery being read into a list of values. The scan node
// becomes the LKUP, its produced column a NAME leaf, and the LKUP's link holds the probe
// record the lookup reads (open handle, index, key buffer, row buffer, key map). Only
// queries are rewritten: a statement that changes rows keeps its subquery.
#include <cstring>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/join_keys.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"
#include "planner/sqlbld.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltabck.h"
#include "semantic/subq_entry.h"

namespace {

namespace ds = qen::ds;

constexpr uint8_t kIndexNo = 0x2;  // index use forbidden by the table's options

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

// The table column a produced item names, or null.
const sql_symbol* produced_column(sql_node* item, const ds_ref* table) {
  if (item != nullptr && item->kind == NK_ASGN) return nullptr;  // a computed item
  if (item == nullptr || item->kind != NK_SYM) return nullptr;
  const sql_symbol* s = as_sym(item)->symbol;
  if (s != nullptr && s->kind == SYMK_M) s = stood_for(s);
  return s != nullptr && s->kind == SYMK_V && s->owner == table ? s : nullptr;
}

bool is_key_of(const ds::index_entry* x, const sql_symbol* const* columns, int32_t n) {
  if (x->count != n) return false;
  for (int32_t j = 0; j < x->count; ++j) {
    bool found = false;
    for (int32_t i = 0; i < n && !found; ++i) found = columns[i]->number == x->keys[j].var;
    if (!found) return false;
  }
  return true;
}


// Under MSGLEVEL=I: which index of which table answers the IN.
void say_index(SQLGCB* gcb, const ds::index_entry* x, const ds_ref* t) {
  xpselec(0, -1);
  const bool alias = t->name.alias_length > 0;
  xpm(alias ? 267 : 328, static_cast<int32_t>(x->name_length), x->name);
  xpsn(" ");
  sqlplm(gcb, t->libref, t->name.name_length, t->name.name, t->physical_name, t->physical_length);
  if (alias) {
    xpsn(" ");
    xpm(268);
    xpsn(" ");
    sqlpma(gcb, (t->flags & DSREF_KEEP_CASE) != 0, t->name.alias_length, t->name.alias);
    xpm(269);
  }
  xpsn(" ");
  xpmout(270);
  xpselec(0, 0);
}

// The subquery is gone from the statement: its entry leaves the list of subqueries (which
// the plan report walks), wherever it hangs.
bool forget_subquery(subq_entry* parent, const sql_node* item, const sql_node* scan) {
  subq_entry* before = nullptr;
  for (subq_entry* e = parent != nullptr ? parent->first_child : nullptr; e != nullptr; before = e, e = e->next_sibling) {
    if (e->node == item || e->node == scan) {
      if (before != nullptr) before->next_sibling = e->next_sibling;
      else parent->first_child = e->next_sibling;
      if (parent->last_child == e) parent->last_child = before;
      return true;
    }
    if (forget_subquery(e, item, scan)) return true;
  }
  return false;
}

}  // namespace

int32_t do_transform(SQLGCB* gcb, sql_node* in, int32_t notes) {
  if (in == nullptr || (in->kind != NK_IN && in->kind != NK_NIN) || in->count != 2) return 0;
  // A statement that changes rows keeps the subquery: it reads the table once, before any
  // change, where a lookup would see the rows already changed.
  const sql_node* stmt = gcb->current_stmt;
  if (stmt == nullptr || (stmt->kind != NK_SSEL && stmt->kind != NK_SVAL)) return 0;
  sql_node* item = kid(in, 1);
  if (item == nullptr || item->kind != NK_SUBC || item->count != 1) return 0;  // correlated
  sql_node* scan = kid(item, 0);
  if (scan == nullptr || scan->kind != NK_SRC || kid(scan, 2) != nullptr || kid(scan, 3) != nullptr) return 0;
  sql_node* leaf = kid(scan, 1);
  ds_ref* t = leaf != nullptr && leaf->kind == NK_TABL ? as_tabl(leaf)->ref : nullptr;
  if (t == nullptr || t->handle == nullptr || t->info38 == 0 || (t->index_where & kIndexNo) != 0) return 0;
  sql_node* items = kid(scan, 0);
  const int32_t produced = items != nullptr ? items->count : 0;
  if (produced != 1) return 0;
  const sql_symbol* columns[1] = {produced_column(sqwget(items, 0), t)};
  if (columns[0] == nullptr) return 0;
  sqlsdsk(t);
  const ds::index_entry* index = nullptr;
  for (auto* x = static_cast<const ds::index_entry*>(t->index_list); x != nullptr && index == nullptr; x = x->next) {
    if (!is_key_of(x, columns, produced)) continue;
    if ((x->flag_byte & 0x04) != 0) {
      report_damaged_index(gcb, x, t);
      continue;
    }
    index = x;
  }
  if (index == nullptr) return 0;

  auto* p = static_cast<index_probe*>(sqlmem(gcb, static_cast<int32_t>(sizeof(index_probe)), 2));
  std::memset(p, 0, sizeof *p);
  p->handle = t->handle;
  if (sqlxver(xoinfo(static_cast<ds::handle*>(t->handle), 25, &p->row_buffer)) != 0) return -1;
  if (notes != 0) say_index(gcb, index, t);

  forget_subquery(gcb->subq_root, item, scan);
  in->kind = in->kind == NK_IN ? NK_INX : NK_NINX;
  scan->kind = NK_LKUP;
  sqlset(gcb, item, 0, nullptr);
  sqlset(gcb, in, 1, scan);
  sqlfret(gcb, &item);
  for (int32_t i = 0; i < produced; ++i) {
    sql_node* column = sqwget(items, i);
    const sql_symbol* s = columns[i];
    const int16_t type = column->type;
    sqws2w(gcb, column);
    column->type = type;
    as_name(column)->value = s->owner;
  }
  p->index = const_cast<ds::index_entry*>(index);
  p->key_column_count = index->count;
  p->key_buffer = sqlmem(gcb, index->key_length > 0 ? index->key_length : 1, 2);
  p->second_key_buffer = p->key_buffer;
  p->key_map = static_cast<int32_t*>(sqlmem(gcb, 4 * index->count, 2));
  for (int32_t j = 0; j < index->count; ++j)
    for (int32_t i = 0; i < produced; ++i)
      if (columns[i]->number == index->keys[j].var) p->key_map[j] = i;
  p->table = t;
  scan->link = p;
  return 0;
}
