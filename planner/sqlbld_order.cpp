// Order information of planned steps: what each step's rows are sorted and unique by,
// set right after its operator is chosen, bottom-up, so that a step inherits from its
// input. A scan is ordered by its table's sort keys where the table says so; a filter,
// spool or repeat keeps its input's order for the columns it still produces; a sort,
// duplicate elimination, grouped summary or EXCEPT / INTERSECT is ordered by its keys;
// a merge join by its join keys. A scan whose produced columns are exactly the key of a
// unique index of its table delivers unique rows (in no known order). A grouped summary
// over a sort puts the grouping columns it produces first, so that its order is by them.
#include <cstring>
#include <vector>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "planner/sqllst.h"
#include "planner/sqooi.h"
#include "records/join_keys.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "semantic/sqlsseq.h"
#include "semantic/sqltabck.h"
#include "host/abi/m203_dataset.h"

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

QxSt* record(sql_node* n) {
  QxSt* st = n != nullptr ? qx_step(n) : nullptr;
  return st != nullptr && std::memcmp(st->tag, "QxSt", 4) == 0 ? st : nullptr;
}

int32_t produced_count(sql_node* n) {
  sql_node* list = kid(n, 0);
  return list != nullptr ? list->count : 0;
}

// The produced column of a scan that is column `number` of its table: the select item's
// symbol (a carried column stands for the one below it), or null.
sql_symbol* produced_column(sql_node* scan, int32_t number) {
  sql_node* list = kid(scan, 0);
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    if (item != nullptr && item->kind == NK_ASGN) item = kid(item, 0);
    if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) continue;
    sql_symbol* s = as_sym(item)->symbol;
    const sql_symbol* column = s;
    if (s->kind == SYMK_M && s->word3 != nullptr && static_cast<sql_node*>(s->word3)->kind == NK_SYM)
      column = as_sym(static_cast<sql_node*>(s->word3))->symbol;
    if (column != nullptr && column->kind == SYMK_V && column->number == number) return s;
  }
  return nullptr;
}

// Whether a unique index of the table has exactly the scan's produced columns as its key.
bool unique_on_produced(sql_node* scan, ds_ref* ref) {
  return ref->info38 != 0 && ref->handle != nullptr && sqlfuk(kid(scan, 0), ref) == 1;
}

// A scan whose produced columns are a unique key: unique on every column, unordered.
void adorn_unique_src(SQLGCB* gcb, QxSt* st, list_ops* ops) {
  sql_node* node = st->plan_node;
  sqooipr(gcb, ops, st, 0, 0);
  sql_node* list = kid(node, 0);
  int32_t n = 0;
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    if (item == nullptr || item->kind != NK_SYM) continue;
    sqooiin(gcb, ops, st, as_sym(item)->symbol, -1, i);
    ++n;
  }
  sqooian(st, n);
  if (n > 0) sqooiaf(st, 0x1, 1);
}

// A scan: the table's sort keys in their order, as far as the scan produces them. The
// rows are sorted by them when the table's collating sequence is the statement's.
void adorn_src(SQLGCB* gcb, QxSt* st, list_ops* ops) {
  sql_node* node = st->plan_node;
  sqooipr(gcb, ops, st, 0, 0);
  sql_node* t = kid(node, 1);
  ds_ref* ref = t != nullptr && t->kind == NK_TABL ? as_tabl(t)->ref : nullptr;
  if (ref == nullptr) return;
  bool stored_order = (ref->flags & DSREF_SORTED) != 0 && ref->sort != nullptr;
  // A scan with a WHERE or a key lookup of an indexed table may read through an index.
  const bool restricted = kid(node, 2) != nullptr || kid(node, 3) != nullptr ||
                          (ref->handle != nullptr && static_cast<qen::ds::handle*>(ref->handle)->selection != 0);
  if (ref->info38 != 0 && restricted) stored_order = false;
  if (!stored_order) {
    if (unique_on_produced(node, ref)) adorn_unique_src(gcb, st, ops);
    return;
  }
  const int32_t keys = ref->sort->key_count < 8 ? ref->sort->key_count : 8;
  int32_t n = 0;
  for (; n < keys; ++n) {
    const int32_t number = ref->sort->key_columns[n];
    sql_symbol* column = produced_column(node, number < 0 ? -number : number);
    if (column == nullptr) break;
    sqooiin(gcb, ops, st, column, number < 0 ? 2 : 1, n);
  }
  sqooian(st, n);
  if (n == 0) return;
  char name[8];
  sqlsseq(gcb, name);
  if (std::memcmp(ref->sort->sortseq, name, 8) == 0)
    sqooiaf(st, 0x2 | ((ref->flags & DSREF_ORDER_VALIDATED) ? 0x10 : 0x20), 1);
  std::memcpy(st->order.sortseq, ref->sort->sortseq, 8);
  // Every produced column a sort key, and together a unique key of the table.
  if ((st->order.flags & 0x1) == 0 && n == produced_count(node) && n == keys && unique_on_produced(node, ref))
    sqooiaf(st, 0x1, 1);
}

// Filter, spool and repeat: the input's keys while the step produces them.
void adorn_frs(SQLGCB* gcb, QxSt* st, list_ops* ops) {
  sql_node* node = st->plan_node;
  const QxSt* in = record(kid(node, 1));
  if (in == nullptr || in->order.key_count == 0 || in->order.keys == nullptr) return;
  const int32_t limit = in->order.key_count < produced_count(node) ? in->order.key_count : produced_count(node);
  sqooipr(gcb, ops, st, 0, in->order.flags);
  int32_t n = 0;
  auto* head = static_cast<list_node*>(in->order.keys);
  for (list_node* k = head; k != nullptr && n < limit; k = k->next) {
    const auto* key = static_cast<const order_key*>(k->datum);
    if (!sqooi_produces(node, key->symbol)) break;
    sqooiin(gcb, ops, st, key->symbol, key->direction, key->position);
    ++n;
  }
  sqooian(st, n);
  sqooipo(gcb, node, ops);
  const QxSt* input_record = in;
  if ((in->order.flags & 0x1) && produced_count(node) != input_record->produced_count) sqooiaf(st, 0x1, 0);
  sqlpsss(gcb, st);
}

// Sort and duplicate elimination: the keys of their ORDR list.
void adorn_sort_or_uniq(SQLGCB* gcb, QxSt* st, list_ops* ops) {
  sql_node* node = st->plan_node;
  sqooipr(gcb, ops, st, 0, node->kind == NK_SORT ? 0x12 : 0x13);
  sqlpsss(gcb, st);
  sql_node* order = kid(node, 3);
  int32_t n = 0;
  for (int32_t i = 0; order != nullptr && i < order->count; ++i) {
    sql_node* item = sqwget(order, i);
    sql_node* sym = kid(item, 0);
    if (sym == nullptr || sym->kind != NK_SYM) continue;
    sqooiin(gcb, ops, st, as_sym(sym)->symbol, item->kind == NK_DESC ? 2 : 1, i);
    ++n;
  }
  sqooian(st, n);
  sqooipo(gcb, node, ops);
}

// One ascending key per SYM item of the list, at the item's ordinal; then the cut at keys
// the step does not produce and the statement's collating sequence.
void ascending_items(SQLGCB* gcb, QxSt* st, list_ops* ops, sql_node* items, uint32_t flags) {
  sql_node* node = st->plan_node;
  sqooipr(gcb, ops, st, 0, flags);
  int32_t n = 0;
  for (int32_t i = 0; items != nullptr && i < items->count; ++i) {
    sql_node* item = sqwget(items, i);
    if (item == nullptr || item->kind != NK_SYM) continue;
    sqooiin(gcb, ops, st, as_sym(item)->symbol, 1, i);
    ++n;
  }
  sqooian(st, n);
  sqooipo(gcb, node, ops);
  sqlpsss(gcb, st);
}

const sql_symbol* base_column(const sql_symbol* s) {
  for (int hops = 0; s != nullptr && s->kind == SYMK_M && hops < 256; ++hops) {
    const sql_symbol* below = stood_for(s);
    if (below == nullptr || below == s) break;
    s = below;
  }
  return s;
}

// Puts the items of a list in the given order (entry i names the item now at i).
void reorder(SQLGCB* gcb, sql_node* list, const std::vector<int32_t>& order) {
  std::vector<sql_node*> items;
  for (int32_t i : order) items.push_back(sqwget(list, i));
  for (size_t i = 0; i < items.size(); ++i) sqlset(gcb, list, static_cast<int32_t>(i), items[i]);
}

// A grouped summary over a sort: the grouping columns the summary also produces move to
// the front, in their order, and the sort's keys with them, so that the summary's rows
// come ordered by columns it delivers. The groups are the same in any key order.
void produced_groups_first(SQLGCB* gcb, sql_node* aggr, list_ops* ops) {
  sql_node* groups = kid(aggr, 3);
  sql_node* sort = kid(aggr, 1);
  QxSt* sort_record = record(sort);
  if (groups == nullptr || sort == nullptr || sort->kind != NK_SORT || sort_record == nullptr) return;
  sql_node* keys = kid(sort, 3);
  if (keys == nullptr || keys->count != groups->count) return;
  std::vector<int32_t> front, back;
  for (int32_t i = 0; i < groups->count; ++i) {
    sql_node* g = sqwget(groups, i);
    sql_node* key = sqwget(keys, i);
    sql_node* column = key != nullptr ? kid(key, 0) : nullptr;
    if (g == nullptr || g->kind != NK_SYM || column == nullptr || column->kind != NK_SYM) return;
    // The sort's key i must be grouping item i, so that one order serves both lists.
    if (base_column(as_sym(g)->symbol) != base_column(as_sym(column)->symbol)) return;
    (sqooi_produces(aggr, as_sym(g)->symbol) ? front : back).push_back(i);
  }
  if (front.empty() || back.empty()) return;
  bool moved = false;
  for (size_t i = 0; i < front.size(); ++i) moved = moved || front[i] != static_cast<int32_t>(i);
  if (!moved) return;
  front.insert(front.end(), back.begin(), back.end());
  reorder(gcb, groups, front);
  reorder(gcb, keys, front);
  adorn_sort_or_uniq(gcb, sort_record, ops);
}

// A grouped summary: its GROUP BY items, ascending.
void adorn_aggr(SQLGCB* gcb, QxSt* st, list_ops* ops) {
  sql_node* groups = kid(st->plan_node, 3);
  if (groups == nullptr) return;
  produced_groups_first(gcb, st->plan_node, ops);
  ascending_items(gcb, st, ops, groups, 0x16);
}

// EXCEPT and INTERSECT read sorted inputs and deliver rows in the order of their items.
void adorn_setop(SQLGCB* gcb, QxSt* st, list_ops* ops) {
  sql_node* node = st->plan_node;
  ascending_items(gcb, st, ops, kid(node, 0), node->kind == NK_XCPT || node->kind == NK_NSCT ? 0x13 : 0x12);
}

sql_symbol* key_side(const join_keys* jk, int32_t k, int32_t side) {
  sql_node* c = jk->conditions[k];
  sql_node* leaf = kid(c, side);
  return leaf != nullptr && leaf->kind == NK_SYM ? as_sym(leaf)->symbol : nullptr;
}

}  // namespace

// A merge join delivers its rows in the order of its keys (a full join does not: its
// unmatched rows of either side come out with the other side's key missing).
void adorn_jm(SQLGCB* gcb, QxSt* st, list_ops* ops) {
  sql_node* node = st->plan_node;
  const join_keys* jk = st->keys;
  if (ops == nullptr || jk == nullptr || (st->join_kind & 0x7) == 2) return;
  sqooipr(gcb, ops, st, 0, 0x12);
  int32_t n = 0;
  const int32_t k = jk->key_count;
  if ((st->join_kind & 0x7) == 1) {
    // The preserved (right) side's key is never missing for want of a partner.
    int32_t i = 0;
    for (; i < k; ++i) {
      sql_symbol* s = key_side(jk, i, 1);
      if (s == nullptr || !sqooi_produces(node, s)) break;
      sqooiin(gcb, ops, st, s, 1, i);
      ++n;
    }
    for (int32_t j = 0; i == k && j < k; ++j) {
      sql_symbol* s = key_side(jk, j, 0);
      if (s == nullptr || !sqooi_produces(node, s)) break;
      sqooiin(gcb, ops, st, s, 1, k + j);
      ++n;
    }
  } else {
    for (int32_t i = 0; i < k; ++i) {
      bool any = false;
      for (int32_t side = 0; side < 2; ++side) {
        sql_symbol* s = key_side(jk, i, side);
        if (s == nullptr || !sqooi_produces(node, s)) continue;
        sqooiin(gcb, ops, st, s, 1, i);
        ++n;
        any = true;
      }
      if (!any) break;
    }
  }
  sqooian(st, n);
  if (n == 0) return;
  sqooipo(gcb, node, ops);
  sqlpsss(gcb, st);
}

void plan_order_info(SQLGCB* gcb, QxSt* st, list_ops* ops) {
  sql_node* node = st != nullptr ? st->plan_node : nullptr;
  if (node == nullptr || ops == nullptr) return;
  switch (node->kind) {
    case NK_SRC: adorn_src(gcb, st, ops); break;
    case NK_FIL: case NK_STJ: case NK_REPS: adorn_frs(gcb, st, ops); break;
    case NK_SORT: case NK_UNIQ: adorn_sort_or_uniq(gcb, st, ops); break;
    case NK_AGGR: adorn_aggr(gcb, st, ops); break;
    case NK_XCPT: case NK_XALL: case NK_NSCT: case NK_NALL: adorn_setop(gcb, st, ops); break;
    default: break;
  }
}
