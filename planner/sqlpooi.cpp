// Sort elimination and order reuse (`sqlpooi`), run once the operators are chosen: a
// SORT step whose input already delivers the rows in the order it is asked for is not
// needed. Plan building puts sorts below grouped summaries and where ORDER BY asks,
// without looking at the order of their input; this pass reads the order information of
// each sort's input (what its rows are sorted by, under which collating sequence) and
// turns a sort that the input already satisfies into a plain filter.
//
// An input satisfies a sort when its rows are sorted and the sort's keys are, in order,
// the input's first keys with the same directions; a sort-merge join satisfies ascending
// keys that name its join keys in the order of the join keys (either side's column of a
// key stands for the key). An order that comes from a table's stored sort order is asked
// of the table again (the host confirms that the rows are stored in that order) and is
// recorded in the table reference, so that a scan of an order that was only asserted
// checks it while reading.
//
// Where the order is almost there, the step below is reordered instead: an ORDER BY over
// a duplicate elimination whose columns include the ORDER BY's has the elimination sort
// by them first; an ORDER BY of grouping columns over a grouped summary has the grouping
// and its sort take them first; a grouping whose input already comes ordered by its
// columns in another order follows that order, and its sort goes. A duplicate
// elimination over rows already unique on its columns (a scan of a unique index's key,
// or another duplicate elimination) becomes a filter. The groups and the distinct rows
// are the same in any key order, so only the order they come in changes.
#include <cstring>
#include <vector>

#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "planner/sqllst.h"
#include "planner/sqooi.h"
#include "records/ds_ref.h"
#include "records/qxst.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"
#include "semantic/sqlsseq.h"
#include "semantic/sqltabck.h"

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

QxSt* record(sql_node* n) {
  QxSt* st = n != nullptr ? qx_step(n) : nullptr;
  return st != nullptr && std::memcmp(st->tag, "QxSt", 4) == 0 ? st : nullptr;
}

bool is_step(const sql_node* n) { return n != nullptr && kind_in(n->kind, NK_STLO, NK_STHI); }

// The column a symbol stands for: a carried column names the one below it.
const sql_symbol* base_of(const sql_symbol* s) {
  for (int hops = 0; s != nullptr && s->kind == SYMK_M && s->word3 != nullptr && hops < 256; ++hops) {
    const auto* below = static_cast<const sql_node*>(s->word3);
    if (below->kind != NK_SYM) break;
    s = as_sym(below)->symbol;
  }
  return s;
}

bool same_column(const sql_symbol* a, const sql_symbol* b) {
  return a != nullptr && b != nullptr && (a == b || base_of(a) == base_of(b));
}

std::vector<const order_key*> keys_of(void* list, int32_t count) {
  std::vector<const order_key*> out;
  for (auto* k = static_cast<list_node*>(list); k != nullptr && static_cast<int32_t>(out.size()) < count; k = k->next)
    out.push_back(static_cast<const order_key*>(k->datum));
  return out;
}

// The keys a sort is asked to produce (its second list).
std::vector<const order_key*> wanted(const QxSt* sort) {
  return keys_of(sort->order.second_keys, sort->order.second_key_count);
}

bool same_sequence(const QxSt* a, const QxSt* b) { return std::memcmp(a->order.sortseq, b->order.sortseq, 8) == 0; }

// The input's rows are sorted by the wanted keys: each is the input's key at its place.
bool compatible(const QxSt* sort, const QxSt* input) {
  if ((input->order.flags & 0x2) == 0 || !same_sequence(sort, input)) return false;
  const std::vector<const order_key*> want = wanted(sort);
  const std::vector<const order_key*> have = keys_of(input->order.keys, input->order.key_count);
  if (want.empty() || want.size() > have.size()) return false;
  for (size_t i = 0; i < want.size(); ++i)
    if (!same_column(want[i]->symbol, have[i]->symbol) || want[i]->direction != have[i]->direction) return false;
  return true;
}

// A merge join delivers its rows ordered by its join keys in key order, ascending; both
// columns of a key carry the key's position.
bool merge_join_satisfies(const QxSt* sort, const QxSt* join) {
  if ((join->order.flags & 0x2) == 0 || !same_sequence(sort, join)) return false;
  const std::vector<const order_key*> want = wanted(sort);
  const std::vector<const order_key*> have = keys_of(join->order.keys, join->order.key_count);
  if (want.empty()) return false;
  int32_t next = 0;  // the join key the next new sort key must name
  int32_t last = -1;
  for (const order_key* w : want) {
    if (w->direction != 1) return false;
    int32_t position = -1;
    for (const order_key* h : have)
      if (same_column(w->symbol, h->symbol)) {
        position = h->position;
        break;
      }
    if (position < 0) return false;
    if (position == last) continue;  // the other column of the same key
    if (position != next) return false;
    last = position;
    ++next;
  }
  return true;
}

std::vector<const sql_symbol*> wanted_columns(const QxSt* sort) {
  std::vector<const sql_symbol*> out;
  for (const order_key* k : wanted(sort)) out.push_back(k->symbol);
  return out;
}

// An input ordered by its table's stored order: the table confirms the order of its
// first keys (one per column given), and the reference records that the plan relies on
// them.
bool table_order_holds(SQLGCB* gcb, sql_node* input, const std::vector<const sql_symbol*>& keys) {
  if (input->kind != NK_SRC) return true;
  sql_node* t = kid(input, 1);
  ds_ref* ref = t != nullptr && t->kind == NK_TABL ? as_tabl(t)->ref : nullptr;
  if (ref == nullptr || ref->handle == nullptr || ref->sort == nullptr) return false;
  const int32_t n = static_cast<int32_t>(keys.size());
  if (n > ref->sort->key_count || n > 8) return false;
  if (xoordr(static_cast<qen::ds::handle*>(ref->handle), 2, n, ref->sort->key_columns) != 0) return false;
  auto** columns = static_cast<sql_symbol**>(sqlmem(gcb, static_cast<int32_t>(sizeof(sql_symbol*)) * n, 2));
  for (int32_t i = 0; i < n; ++i) columns[i] = const_cast<sql_symbol*>(base_of(keys[static_cast<size_t>(i)]));
  ref->sort_key_columns = columns;
  ref->sort_key_count = n;
  ref->flags |= DSREF_ORDER_USED;
  return true;
}

int32_t produced_count(sql_node* n) {
  sql_node* list = kid(n, 0);
  return list != nullptr ? list->count : 0;
}

// The sort is not needed: it becomes a filter that passes its input's rows on.
void convert_to_fil(SQLGCB* gcb, sql_node* sort) {
  sql_node* keys = kid(sort, 3);
  if (keys != nullptr) {
    sqlset(gcb, sort, 3, nullptr);
    sqlfret(gcb, &keys);
  }
  while (sort->count > 1 && kid(sort, sort->count - 1) == nullptr) --sort->count;
  sort->kind = NK_FIL;
  QxSt* st = record(sort);
  sqlbopr(gcb, st, "sqxfil", QXI_FIL);
  st->order.second_key_count = 0;
  st->order.second_keys = nullptr;
}

// The list cells of a key list, in order (their data are the key triples).
std::vector<list_node*> cells_of(void* list, int32_t count) {
  std::vector<list_node*> out;
  for (auto* k = static_cast<list_node*>(list); k != nullptr && static_cast<int32_t>(out.size()) < count; k = k->next)
    out.push_back(k);
  return out;
}

// A step whose key items (slot 3) are plain columns, one per key of its first list, in
// the same order: the lists can be permuted together.
bool items_follow_keys(sql_node* step, const QxSt* st) {
  sql_node* items = kid(step, 3);
  if (items == nullptr || items->count != st->order.key_count) return false;
  const std::vector<const order_key*> keys = keys_of(st->order.keys, st->order.key_count);
  if (static_cast<int32_t>(keys.size()) != items->count) return false;
  for (int32_t i = 0; i < items->count; ++i) {
    sql_node* item = sqwget(items, i);
    sql_node* column = item != nullptr && (item->kind == NK_ASC || item->kind == NK_DESC) ? kid(item, 0) : item;
    if (column == nullptr || column->kind != NK_SYM || !same_column(as_sym(column)->symbol, keys[i]->symbol))
      return false;
  }
  return true;
}

// Exchanges keys i and j of a step: its key items and the triples of both its key lists.
void swap_keys(SQLGCB* gcb, sql_node* step, QxSt* st, int32_t i, int32_t j) {
  if (i == j) return;
  sql_node* items = kid(step, 3);
  sql_node* a = sqwget(items, i);
  sql_node* b = sqwget(items, j);
  sqlset(gcb, items, i, b);
  sqlset(gcb, items, j, a);
  for (void* list : {st->order.keys, st->order.second_keys}) {
    if (list == nullptr || (list == st->order.second_keys && st->order.second_keys == st->order.keys)) continue;
    std::vector<list_node*> cells = cells_of(list, 1 << 30);
    if (static_cast<int32_t>(cells.size()) <= (i > j ? i : j)) continue;
    std::swap(cells[static_cast<size_t>(i)]->datum, cells[static_cast<size_t>(j)]->datum);
  }
}

// Brings the keys of a step into the order of `columns` (each found from its place on);
// false, with nothing changed, when a column is not among the step's keys.
bool keys_in_order(SQLGCB* gcb, sql_node* step, QxSt* st, const std::vector<const sql_symbol*>& columns) {
  const std::vector<const order_key*> before = keys_of(st->order.keys, st->order.key_count);
  {
    std::vector<const order_key*> keys = before;
    for (size_t i = 0; i < columns.size(); ++i) {
      size_t j = i;
      while (j < keys.size() && !same_column(keys[j]->symbol, columns[i])) ++j;
      if (j == keys.size()) return false;
      std::swap(keys[i], keys[j]);
    }
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::vector<const order_key*> keys = keys_of(st->order.keys, st->order.key_count);
    size_t j = i;
    while (!same_column(keys[j]->symbol, columns[i])) ++j;
    swap_keys(gcb, step, st, static_cast<int32_t>(i), static_cast<int32_t>(j));
  }
  int32_t position = 0;
  for (const order_key* k : keys_of(st->order.keys, st->order.key_count)) const_cast<order_key*>(k)->position = position++;
  return true;
}

// A key item's kind and its triple's direction agree.
void set_direction(sql_node* step, QxSt* st, int32_t i, int32_t direction) {
  sql_node* item = sqwget(kid(step, 3), i);
  if (item != nullptr) item->kind = direction == 1 ? NK_ASC : NK_DESC;
  const_cast<order_key*>(keys_of(st->order.keys, st->order.key_count)[static_cast<size_t>(i)])->direction = direction;
}

bool installed(SQLGCB* gcb, const QxSt* st, int32_t which) { return st != nullptr && st->installer == gcb->op_installers[which]; }

// ORDER BY over a duplicate elimination whose keys include every ORDER BY column: the
// elimination sorts by the ORDER BY columns first, in their directions, and the sort goes.
bool handle_sortuniq(SQLGCB* gcb, sql_node* sort, QxSt* st, sql_node* uniq, QxSt* in) {
  if ((in->order.flags & 0x2) == 0 || !same_sequence(st, in) || !items_follow_keys(uniq, in)) return false;
  const std::vector<const order_key*> want = wanted(st);
  if (want.empty() || static_cast<int32_t>(want.size()) > in->order.key_count) return false;
  std::vector<const sql_symbol*> columns;
  for (const order_key* w : want) columns.push_back(w->symbol);
  if (!keys_in_order(gcb, uniq, in, columns)) return false;
  for (size_t i = 0; i < want.size(); ++i) set_direction(uniq, in, static_cast<int32_t>(i), want[i]->direction);
  convert_to_fil(gcb, sort);
  return true;
}

// ORDER BY over a grouped summary over a sort: the grouping and its sort take the ORDER BY
// columns first (all ascending, all grouping columns), and the ORDER BY sort goes.
bool handle_sortgby(SQLGCB* gcb, sql_node* sort, QxSt* st, sql_node* aggr, QxSt* in) {
  if (compatible(st, in)) {
    convert_to_fil(gcb, sort);
    return true;
  }
  sql_node* below = kid(aggr, 1);
  QxSt* below_record = record(below);
  if (below == nullptr || below->kind != NK_SORT || !installed(gcb, below_record, QXI_SORT)) return false;
  if ((below_record->planner_flags & kPlanInsertedUniq) != 0) return false;
  if ((in->order.flags & 0x2) == 0 || !same_sequence(st, in)) return false;
  if (!items_follow_keys(aggr, in) || !items_follow_keys(below, below_record)) return false;
  if (in->order.key_count != below_record->order.key_count) return false;
  const std::vector<const order_key*> want = wanted(st);
  if (want.empty()) return false;
  std::vector<const sql_symbol*> columns;
  for (const order_key* w : want) {
    if (w->direction != 1) return false;
    columns.push_back(w->symbol);
  }
  for (const order_key* k : keys_of(below_record->order.keys, below_record->order.key_count))
    if (k->direction != 1) return false;
  // The grouping's own columns, in the new order, are what its sort must order by.
  const std::vector<const order_key*> group_keys = keys_of(in->order.keys, in->order.key_count);
  if (!keys_in_order(gcb, aggr, in, columns)) return false;
  std::vector<const sql_symbol*> below_columns;
  for (const order_key* k : keys_of(in->order.keys, in->order.key_count)) below_columns.push_back(k->symbol);
  if (!keys_in_order(gcb, below, below_record, below_columns)) {
    // Put the grouping back as it was: its sort could not follow.
    std::vector<const sql_symbol*> old;
    for (const order_key* k : group_keys) old.push_back(k->symbol);
    keys_in_order(gcb, aggr, in, old);
    return false;
  }
  convert_to_fil(gcb, sort);
  return true;
}

// A grouped summary over a sort whose input is already ordered by the grouping columns in
// some order: the grouping follows that order and the sort goes.
bool handle_gbysort(SQLGCB* gcb, sql_node* aggr, QxSt* st, sql_node* sort, QxSt* sort_record, list_ops* ops) {
  sql_node* input = kid(sort, 1);
  QxSt* in = record(input);
  if (!is_step(input) || in == nullptr || (in->order.flags & 0x2) == 0) return false;
  if ((sort_record->planner_flags & kPlanInsertedUniq) != 0 || !same_sequence(sort_record, in)) return false;
  const std::vector<const order_key*> want = wanted(sort_record);
  const std::vector<const order_key*> have = keys_of(in->order.keys, in->order.key_count);
  if (want.empty() || want.size() > have.size() || !items_follow_keys(aggr, st)) return false;
  if (static_cast<int32_t>(want.size()) != st->order.key_count) return false;
  std::vector<const sql_symbol*> columns;
  for (size_t i = 0; i < want.size(); ++i) {
    bool found = false;
    for (const order_key* w : want) found = found || same_column(w->symbol, have[i]->symbol);
    if (!found) return false;
    columns.push_back(have[i]->symbol);
  }
  if (!table_order_holds(gcb, input, columns)) return false;
  if (!keys_in_order(gcb, aggr, st, columns)) return false;
  convert_to_fil(gcb, sort);
  plan_order_info(gcb, sort_record, ops);
  // The summary's order: its grouping columns as its input now delivers them.
  const std::vector<const order_key*> now = keys_of(sort_record->order.keys, sort_record->order.key_count);
  sqooipr(gcb, ops, st, 0, 0x16);
  sql_node* groups = kid(aggr, 3);
  int32_t n = 0;
  for (int32_t i = 0; i < groups->count && i < static_cast<int32_t>(now.size()); ++i) {
    sql_node* g = sqwget(groups, i);
    sqooiin(gcb, ops, st, as_sym(g)->symbol, now[static_cast<size_t>(i)]->direction, i);
    ++n;
  }
  sqooian(st, n);
  if (n > 0) {
    sqooipo(gcb, aggr, ops);
    sqlpsss(gcb, st);
  }
  return true;
}

// A duplicate elimination over rows that are already unique on the same columns (a scan
// of a unique key of its table, or another duplicate elimination) is not needed.
void handle_uniqany(SQLGCB* gcb, sql_node* uniq, QxSt* st, sql_node* input, QxSt* in, list_ops* ops,
                    sql_node* parent) {
  if ((in->order.flags & 0x1) == 0) return;
  const bool marked = (st->planner_flags & kPlanMarkedSort) != 0;
  const bool input_sorted = (in->order.flags & 0x2) != 0;
  if (!marked && !input_sorted) return;
  if (st->order.key_count != in->order.key_count || produced_count(uniq) != produced_count(input)) return;
  const std::vector<const order_key*> mine = keys_of(st->order.keys, st->order.key_count);
  const std::vector<const order_key*> theirs = keys_of(in->order.keys, in->order.key_count);
  for (const order_key* a : mine) {
    bool found = false;
    for (const order_key* b : theirs) found = found || same_column(a->symbol, b->symbol);
    if (!found) return;
  }
  if (input->kind == NK_UNIQ) {
    // The inner elimination goes: the outer one reads its input.
    if (installed(gcb, in, QXI_UNIQ) && kid(input, 2) == nullptr) {
      convert_to_fil(gcb, input);
      plan_order_info(gcb, in, ops);
    }
    return;
  }
  if (!marked && input_sorted && parent != nullptr && parent->kind != NK_SSEL) {
    for (size_t i = 0; i < mine.size(); ++i)
      if (!same_column(mine[i]->symbol, theirs[i]->symbol) || mine[i]->direction != theirs[i]->direction) return;
  }
  if (marked && input->kind == NK_SRC) {
    sql_node* t = kid(input, 1);
    ds_ref* ref = t != nullptr && t->kind == NK_TABL ? as_tabl(t)->ref : nullptr;
    if (ref == nullptr || sqlexcl(gcb, ref) != 1 || sqlfuk(kid(input, 0), ref) != 1) return;
  } else {
    std::vector<const sql_symbol*> columns;
    for (const order_key* k : theirs) columns.push_back(k->symbol);
    if (!table_order_holds(gcb, input, columns)) return;
  }
  convert_to_fil(gcb, uniq);
  plan_order_info(gcb, st, ops);
}

void visit(SQLGCB* gcb, sql_node* parent, sql_node* n, list_ops* ops) {
  if (n == nullptr || !holds_children(n) || literal_rows_marked(n)) return;
  for (int32_t i = 0; i < n->count; ++i) visit(gcb, n, sqwget(n, i), ops);
  if (n->kind != NK_SORT && n->kind != NK_UNIQ && n->kind != NK_AGGR) return;
  sql_node* input = kid(n, 1);
  QxSt* st = record(n);
  QxSt* in = record(input);
  if (!is_step(input) || st == nullptr || in == nullptr) return;
  if (n->kind == NK_UNIQ) {
    if (installed(gcb, st, QXI_UNIQ)) handle_uniqany(gcb, n, st, input, in, ops, parent);
    return;
  }
  if (n->kind == NK_AGGR) {
    if (kid(n, 3) != nullptr && input->kind == NK_SORT && installed(gcb, in, QXI_SORT))
      handle_gbysort(gcb, n, st, input, in, ops);
    return;
  }
  if (!installed(gcb, st, QXI_SORT)) return;
  // A sort that also drops duplicate rows is needed for that.
  if ((st->planner_flags & kPlanInsertedUniq) != 0) return;
  if (input->kind == NK_UNIQ && installed(gcb, in, QXI_UNIQ)) {
    handle_sortuniq(gcb, n, st, input, in);
    return;
  }
  if (input->kind == NK_AGGR && kid(input, 3) != nullptr) {
    handle_sortgby(gcb, n, st, input, in);
    return;
  }
  const bool merge_join = input->kind == NK_JOIN && in->installer == gcb->op_installers[QXI_JM];
  const bool satisfied = merge_join ? merge_join_satisfies(st, in) : compatible(st, in);
  if (satisfied && table_order_holds(gcb, input, wanted_columns(st))) convert_to_fil(gcb, n);
}

}  // namespace

void sqlpooi(SQLGCB* gcb) {
  if (gcb == nullptr) return;
  list_ops* ops = plan_hook_list_ops(gcb);
  visit(gcb, nullptr, gcb->current_stmt, ops);
}
