// Setting up and resetting the summary state: the requests from the result list, one
// accumulator per simple and per distinct argument, and a dictionary of the values
// already seen for each distinct argument.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "operators/sqxop.h"
#include "operators/sqxsstat.h"
#include "records/sql_node.h"

namespace {

// A null list, or a node that cannot hold children, counts as empty, so the loops over it do
// nothing.
int32_t list_count(sql_node* list) { return list != nullptr && holds_children(list) ? list->count : 0; }

// Rounds up to a multiple of 4: 5 gives 8 & ~3 = 8, and 8 gives 11 & ~3 = 8.
int32_t round4(int32_t n) { return (n + 3) & ~3; }

// The bytes a distinct argument's value takes in its key: numbers as 8-byte doubles.
int32_t value_key_length(const stat_accumulator& a) { return a.type == 2 ? a.length : 8; }

void set_up_one(SQLGCB* gcb, stat_accumulator* a, sql_node* item) {
  *a = stat_accumulator{};
  // An entry that is no symbol stays zeroed: type 0, so its key value takes 8 bytes, and mask 0.
  if (item == nullptr || item->kind != NK_SYM) return;
  const leaf_sym* leaf = as_sym(item);
  a->offset = leaf->offset;
  a->row = leaf->row;
  a->length = static_cast<int16_t>(leaf->length);
  a->type = static_cast<int16_t>(leaf->type_code);
  // The pointer-sized word2 carries a bit mask, not an address; its low 32 bits are kept.
  if (leaf->symbol != nullptr) a->mask = static_cast<int32_t>(reinterpret_cast<intptr_t>(leaf->symbol->word2));
  if (a->type == 2 && a->length > 0) {
    if (a->mask & SM_MAX) a->char_max = static_cast<char*>(sqlmem(gcb, a->length, 2));
    if (a->mask & SM_MIN) a->char_min = static_cast<char*>(sqlmem(gcb, a->length, 2));
  }
}

// Leaves place, mask and character buffers alone, so it serves both the first set-up and each
// later reset.
void reset_one(stat_accumulator* a) {
  const double missing = standard_missing();
  a->overflow = 0;
  a->count = a->n = a->nmiss = 0;
  a->maximum = a->minimum = a->moments = a->origin = a->shifted_sum = a->shifted_squares = a->sum = missing;
  a->first = SM_FIRST_ALL;
  a->missing_seen = 0;
}

}  // namespace

void sqxsiss(SQLGCB* gcb, sql_node* list, stat_accumulator* acc, int32_t count, int32_t set_up) {
  for (int32_t i = 0; i < count; ++i) {
    if (set_up != 0) set_up_one(gcb, &acc[i], sqwget(list, i));
    reset_one(&acc[i]);
  }
}

// Writes status only on failure and still runs through the remaining entries, so every accumulator
// is reset even then.
void sqxsids(sql_node* list, distinct_key* keys, stat_accumulator* acc, int32_t count, int32_t set_up,
             summary_state* s, QxSt* step, int32_t* status) {
  SQLGCB* gcb = step->gcb;
  for (int32_t i = 0; i < count; ++i) {
    if (set_up != 0) {
      set_up_one(gcb, &acc[i], sqwget(list, i));
      distinct_key& k = keys[i];
      k.key_length = value_key_length(acc[i]);
      // With the group in the key, its length is rounded up first: a numeric argument and
      // group_length 10 give 8 + 12 = 20 bytes.
      if (s->planner_flags & SUMF_GROUP_IN_KEY) k.key_length += round4(s->group_length);
      k.key = static_cast<char*>(sqlmem(gcb, k.key_length > 0 ? k.key_length : 1, 2));
      k.dict = sqxdcre(gcb, k.key_length, 0);
      if (k.dict == nullptr) {
        xpmlog(684);
        *status = QX_ERROR;
      }
    } else if (keys[i].dict != nullptr && sqxdclr(keys[i].dict) == nullptr) {
      xebugm(688);
      *status = QX_ERROR;
    }
    reset_one(&acc[i]);
  }
}

// A nonzero set_up allocates and fills everything; zero reuses the arrays and dictionaries and
// only empties them. Answers the incoming status unless a dictionary fails.
int32_t sqxscin(summary_state* s, sql_node* node, int32_t set_up, int32_t status) {
  QxSt* step = qx_step(node);
  SQLGCB* gcb = step->gcb;
  if (set_up != 0) {
    sql_node* results = sqwget(node, 8);
    s->simple_list = sqwget(node, 9);
    s->distinct_list = sqwget(node, 10);
    s->request_count = list_count(results);
    s->simple_count = list_count(s->simple_list);
    s->distinct_count = list_count(s->distinct_list);
    // One element more than needed, here and below, keeps the size above zero for an empty list.
    s->requests = static_cast<stat_request*>(
        sqlmem(gcb, static_cast<int32_t>(sizeof(stat_request)) * (s->request_count + 1), 2));
    s->simple = static_cast<stat_accumulator*>(
        sqlmem(gcb, static_cast<int32_t>(sizeof(stat_accumulator)) * (s->simple_count + 1), 2));
    s->distinct = static_cast<stat_accumulator*>(
        sqlmem(gcb, static_cast<int32_t>(sizeof(stat_accumulator)) * (s->distinct_count + 1), 2));
    s->keys = static_cast<distinct_key*>(
        sqlmem(gcb, static_cast<int32_t>(sizeof(distinct_key)) * (s->distinct_count + 1), 2));
    sqxsisf(results, s->requests, s->request_count, s->simple_list, s->distinct_list);
  }
  sqxsiss(gcb, s->simple_list, s->simple, s->simple_count, set_up);
  int32_t r = status;
  sqxsids(s->distinct_list, s->keys, s->distinct, s->distinct_count, set_up, s, step, &r);
  if (set_up != 0) {
    // Every accumulator gathers at least what its own requests read, whatever mask the
    // argument symbol carries.
    for (int32_t i = 0; i < s->request_count; ++i) {
      // Has to follow sqxsiss and sqxsids, because set_up_one clears each record and would wipe
      // the bits added here.
      const stat_request& q = s->requests[i];
      stat_accumulator* list = q.distinct != 0 ? s->distinct : s->simple;
      const int32_t n = q.distinct != 0 ? s->distinct_count : s->simple_count;
      // Skips requests marked -1 and indexes outside the list, which the fallback on the item's
      // own index word could give.
      if (q.accumulator >= 0 && q.accumulator < n && q.code >= 0) list[q.accumulator].mask |= sqlstss(q.code);
    }
    // One index runs over both arrays: with 2 simple and 3 distinct entries, i = 3 is distinct[1].
    for (int32_t i = 0; i < s->simple_count + s->distinct_count; ++i) {
      stat_accumulator& a = i < s->simple_count ? s->simple[i] : s->distinct[i - s->simple_count];
      if (a.type == 2 && a.length > 0) {
        // The bits just added may ask for a buffer that set_up_one did not allocate; the null test
        // keeps one that exists.
        if ((a.mask & SM_MAX) && a.char_max == nullptr) a.char_max = static_cast<char*>(sqlmem(gcb, a.length, 2));
        if ((a.mask & SM_MIN) && a.char_min == nullptr) a.char_min = static_cast<char*>(sqlmem(gcb, a.length, 2));
      }
    }
  }
  return r;
}
