// The modified-column items of select lists, indexed for the data-flow pass. A select
// list of `a as c1, a as c2, ...` holds one M item per alias, each modifying column a, and
// the pass asks for every item "the next item after this one that modifies column x".
// Read from the list each time, that question costs the whole list and the pass the
// square of it; here each list is read once into an index (the blocks of the list, the
// position of every item, and per modified column the positions of its M items), and kept
// up to date while the pass appends to the list.
//
// The index is a hint checked against the list: an item found through it is used only when
// its slot still holds it; a list that shrank, or into which an M item was put other than
// by appending, is read again. The indexes live from the first question of a pass to the
// pass's end (`release_assoc_arrays`), and a list that drops its associative array drops
// its index too.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "records/sqlgcb.h"
#include "planner/dfl_tests.h"
#include "planner/dfr_demand.h"

using namespace dfr_lists;

namespace {

struct list_index {
  std::vector<sql_node*> blocks;  // the list node and its continuation blocks
  int32_t count = 0;              // children read so far
  bool stale = false;             // an M item was put in place: read the list again
  std::unordered_map<const sql_node*, int32_t> position;                  // item (or ASGN target)
  std::unordered_map<const sql_symbol*, std::vector<int32_t>> modifiers;  // column -> M items
};

using index_map = std::unordered_map<const sql_node*, list_index>;

index_map* indexes(SQLGCB* gcb, bool make) {
  if (gcb->modifier_index == nullptr && make) gcb->modifier_index = new index_map;
  return static_cast<index_map*>(gcb->modifier_index);
}

const sql_symbol* modified_column(const sql_node* item) {
  const sql_symbol* s = sym_of(item);
  return s != nullptr && s->kind == SYMK_M ? sym_of(static_cast<const sql_node*>(s->word3)) : nullptr;
}

sql_node* slot(const list_index& x, int32_t i) {
  return x.blocks[static_cast<size_t>(i / kNodeSlots)]->child[i % kNodeSlots];
}

// Reads children [x.count, list->count) into the index, following new blocks.
void extend(list_index& x, sql_node* list) {
  for (int32_t i = x.count; i < list->count; ++i) {
    if (i % kNodeSlots == 0 && i > 0 && static_cast<size_t>(i / kNodeSlots) >= x.blocks.size()) {
      sql_node* next = x.blocks.back()->continuation;
      if (next == nullptr) break;
      x.blocks.push_back(next);
    }
    sql_node* item = slot(x, i);
    x.count = i + 1;
    if (item == nullptr) continue;
    x.position[item] = i;
    if (item->kind == NK_ASGN && item->count > 0 && item->child[0] != nullptr) x.position[item->child[0]] = i;
    if (const sql_symbol* column = modified_column(item)) x.modifiers[column].push_back(i);
  }
}

list_index& current(SQLGCB* gcb, sql_node* list) {
  list_index& x = (*indexes(gcb, true))[list];
  const bool moved = x.blocks.empty() || x.blocks.front() != list ||
                     (x.blocks.size() > 1 && x.blocks[1] != list->continuation);
  if (x.stale || moved || list->count < x.count) {
    x = list_index{};
    x.blocks.push_back(list);
  }
  if (list->count > x.count) extend(x, list);
  return x;
}

bool holds(const list_index& x, int32_t i, const sql_node* start) {
  if (i < 0 || i >= x.count) return false;
  const sql_node* item = slot(x, i);
  return item == start || (item != nullptr && item->kind == NK_ASGN && item->count > 0 && item->child[0] == start);
}

// The list's last child, walked to from the last block read.
const sql_node* last_child(const list_index& x, const sql_node* list) {
  if (x.blocks.empty() || list->count <= 0) return nullptr;
  const sql_node* block = x.blocks.back();
  for (auto k = static_cast<int32_t>(x.blocks.size()) - 1; k < (list->count - 1) / kNodeSlots; ++k) {
    block = block->continuation;
    if (block == nullptr) return nullptr;
  }
  return block->child[(list->count - 1) % kNodeSlots];
}

}  // namespace

sql_node* find_modifier(SQLGCB* gcb, const sql_symbol* symbol, sql_node* list, const sql_node* start) {
  if (symbol == nullptr || list == nullptr || !holds_children(list) || list->count <= 0) return nullptr;
  for (int32_t attempt = 0; attempt < 2; ++attempt) {
    list_index& x = current(gcb, list);
    if (static_cast<int32_t>(x.blocks.size()) * kNodeSlots < x.count) {
      x.stale = true;  // a broken chain: the plain search decides
      return get_matching_modvar(symbol, list, start);
    }
    int32_t after = -1;
    if (start != nullptr) {
      auto p = x.position.find(start);
      if (p == x.position.end() || !holds(x, p->second, start)) {
        // Not on the list, or moved since it was read: read it again once.
        if (attempt == 0) {
          x.stale = true;
          continue;
        }
        return nullptr;
      }
      after = p->second;
    }
    auto m = x.modifiers.find(symbol);
    if (m == x.modifiers.end()) return nullptr;
    const std::vector<int32_t>& at = m->second;
    for (auto i = std::upper_bound(at.begin(), at.end(), after); i != at.end(); ++i)
      if (sql_node* item = slot(x, *i); item != nullptr && modified_column(item) == symbol) return item;
    return nullptr;
  }
  return nullptr;
}

void note_list_item(SQLGCB* gcb, const sql_node* list, const sql_node* item) {
  index_map* all = indexes(gcb, false);
  if (all == nullptr || modified_column(item) == nullptr) return;
  // An appended item is read by the next question; one put in place is not.
  auto x = all->find(list);
  if (x != all->end() && (x->second.count >= list->count || item != last_child(x->second, list))) x->second.stale = true;
}

void forget_list_index(SQLGCB* gcb, const sql_node* list) {
  if (index_map* all = indexes(gcb, false)) all->erase(list);
}

void release_modifier_index(SQLGCB* gcb) {
  delete indexes(gcb, false);
  gcb->modifier_index = nullptr;
}
