// Summary requests: one per summary result of the step, naming where its value goes,
// which statistic it is and which accumulator it reads.
#include "driver/sqxdrv.h"
#include "operators/sqxsstat.h"
#include "records/sql_node.h"

namespace {

// The accumulator of a result is the argument entry of its own argument symbol in the
// list it belongs to (the pass keeps one entry per argument and list); an entry that
// cannot be found falls back on the item's own index word.
int32_t accumulator_of(const sql_symbol* result, sql_node* list, const leaf_sym* item) {
  const void* argument = result->owner;
  const int32_t count = list != nullptr ? list->count : 0;
  for (int32_t i = 0; i < count; ++i) {
    sql_node* entry = sqwget(list, i);
    if (entry == nullptr || entry->kind != NK_SYM) continue;
    const sql_symbol* s = as_sym(entry)->symbol;
    if (s != nullptr && s->owner == argument) return i;
  }
  return item->reserved;
}

}  // namespace

void sqxsisf(sql_node* result_list, stat_request* requests, int32_t count, sql_node* simple_list,
             sql_node* distinct_list) {
  for (int32_t i = 0; i < count; ++i) {
    stat_request& r = requests[i];
    r = stat_request{};
    sql_node* item = sqwget(result_list, i);
    if (item == nullptr || item->kind != NK_SYM) {
      r.code = -1;  // met by the reduction as an unknown statistic
      continue;
    }
    const leaf_sym* leaf = as_sym(item);
    r.offset = leaf->offset;
    r.row = leaf->row;
    r.length = static_cast<int16_t>(leaf->length);
    r.type = static_cast<int16_t>(leaf->type_code);
    const sql_symbol* g = leaf->symbol;
    if (g == nullptr) {
      r.code = -1;
      continue;
    }
    r.code = static_cast<int32_t>(reinterpret_cast<intptr_t>(g->word1));
    const int32_t code = r.code & 0xFF;
    // MAX and MIN keep no DISTINCT flag: their extra word is not theirs.
    r.distinct = code != STAT_MAX && code != STAT_MIN && g->word3 != nullptr ? 1 : 0;
    r.accumulator = accumulator_of(g, r.distinct != 0 ? distinct_list : simple_list, leaf);
  }
}
