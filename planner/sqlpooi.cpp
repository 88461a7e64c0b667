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

// An input ordered by its table's stored order: the table confirms the order of the
// wanted keys, and the reference records that the plan relies on it.
bool table_order_holds(SQLGCB* gcb, sql_node* input, const QxSt* sort) {
  if (input->kind != NK_SRC) return true;
  sql_node* t = kid(input, 1);
  ds_ref* ref = t != nullptr && t->kind == NK_TABL ? as_tabl(t)->ref : nullptr;
  if (ref == nullptr || ref->handle == nullptr || ref->sort == nullptr) return false;
  const std::vector<const order_key*> want = wanted(sort);
  const int32_t n = static_cast<int32_t>(want.size());
  if (n > ref->sort->key_count || n > 8) return false;
  if (xoordr(static_cast<qen::ds::handle*>(ref->handle), 2, n, ref->sort->key_columns) != 0) return false;
  auto** columns = static_cast<sql_symbol**>(sqlmem(gcb, static_cast<int32_t>(sizeof(sql_symbol*)) * n, 2));
  for (int32_t i = 0; i < n; ++i) columns[i] = const_cast<sql_symbol*>(base_of(want[i]->symbol));
  ref->sort_key_columns = columns;
  ref->sort_key_count = n;
  ref->flags |= DSREF_ORDER_USED;
  return true;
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

void visit(SQLGCB* gcb, sql_node* n) {
  if (n == nullptr || !holds_children(n)) return;
  for (int32_t i = 0; i < n->count; ++i) visit(gcb, sqwget(n, i));
  if (n->kind != NK_SORT) return;
  sql_node* input = kid(n, 1);
  QxSt* st = record(n);
  QxSt* in = record(input);
  if (!is_step(input) || st == nullptr || in == nullptr || st->installer != gcb->op_installers[QXI_SORT]) return;
  // A sort that also drops duplicate rows is needed for that.
  if ((st->planner_flags & kPlanInsertedUniq) != 0) return;
  const bool merge_join = input->kind == NK_JOIN && in->installer == gcb->op_installers[QXI_JM];
  const bool satisfied = merge_join ? merge_join_satisfies(st, in) : compatible(st, in);
  if (satisfied && table_order_holds(gcb, input, st)) convert_to_fil(gcb, n);
}

}  // namespace

void sqlpooi(SQLGCB* gcb) {
  if (gcb != nullptr) visit(gcb, gcb->current_stmt);
}
