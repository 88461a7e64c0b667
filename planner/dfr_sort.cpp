// A SORT over a table already stored in the requested order becomes the table scan:
// the host is asked whether the table's stored order is the sort's key list.
#include <cstring>
#include <vector>

#include "records/sqlgcb.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m203_dataset.h"
#include "planner/dfr.h"
#include "planner/dfr_util.h"
#include "semantic/sqlsseq.h"

using dfr::kid;

// Turns the SORT node itself into the scan, so pointers to it stay valid. Every test comes before
// the first change to the tree, so an early return leaves the sort as it was.
void dfr_sort(SQLGCB* gcb, sql_node* sort) {
  char sequence[8];
  sqlsseq(gcb, sequence);
  for (char c : sequence)
    if (c != ' ') return;  // a collating sequence of its own: the stored order does not count
  sql_node* scan = kid(sort, 1);
  sql_node* keys = kid(sort, 3);
  if (scan == nullptr || scan->kind != NK_SRC || keys == nullptr || keys->count == 0) return;
  std::vector<int32_t> numbers;
  void* handle = nullptr;
  for (int32_t i = 0; i < keys->count; ++i) {
    sql_node* order = sqwget(keys, i);
    sql_node* key = kid(order, 0);
    if (key == nullptr || key->kind != NK_SYM) return;
    sql_symbol* s = as_sym(key)->symbol;
    // The hop limit ends a circular chain; a symbol still of kind M afterwards fails the next
    // test.
    for (int hops = 0; s != nullptr && s->kind == SYMK_M && hops < 256; ++hops) s = stood_for(s);
    if (s == nullptr || s->kind != SYMK_V || s->word1 == nullptr || s->owner == nullptr) return;
    const auto* column = static_cast<const qen::ds::var_desc*>(s->word1);
    handle = static_cast<ds_ref*>(s->owner)->handle;
    // The sign carries the direction: column 3 descending, then column 1 ascending, gives -3, 1.
    numbers.push_back(order->kind == NK_DESC ? -column->number : column->number);
  }
  if (handle == nullptr ||
      xoordr(static_cast<qen::ds::handle*>(handle), 2, static_cast<int32_t>(numbers.size()), numbers.data()) != 0)
    return;
  sql_node* list = kid(sort, 0);
  sql_node* into = kid(sort, 11);
  // The select list and child 11 are detached here so that they outlast the move, and are put back
  // after it.
  sqlset(gcb, sort, 0, nullptr);
  if (into != nullptr) sqlset(gcb, sort, 11, nullptr);
  sqlset(gcb, sort, 3, nullptr);
  sqlfret(gcb, &keys);
  sql_node* scan_list = kid(scan, 0);
  sqlset(gcb, scan, 0, nullptr);
  if (scan_list != nullptr) {
    if (scan_list->link != nullptr) drop_assoc_array(gcb, scan_list);
    sqlfret(gcb, &scan_list);
  }
  // Saved before the move replaces them with the scan's values.
  const uint32_t view_flags = sort->flags & (kStepViewAssoc | kStepViewUse);
  void* extra = sort->extra;
  dfr::move_contents(gcb, sort, scan);
  sqlfree(gcb, &scan);
  sort->flags |= kSortByTable | view_flags;
  // Without a view association on the sort, the extra word that came with the scan stays.
  if (view_flags & kStepViewAssoc) sort->extra = extra;
  sqlset(gcb, sort, 0, list);
  if (into != nullptr) sqlset(gcb, sort, 11, into);
}
