// DISTINCT over character values in DBMS text. The host takes character values that
// differ only in trailing blanks for one value, a blank value for missing, and orders them
// by their bytes; a query whose distinct rows are read back writes its character columns
// by the engine's byte value (trimmed, blanks as NULL, compared and ordered by bytes), so
// the database makes the same rows. A SELECT DISTINCT orders only by what it selects, so
// the rows are ordered by position: the query's own keys, then every other column
// ascending, missing values first, as the host delivers distinct rows. Ordering by
// position is also how set operations order their rows (say_selop.cpp).
#include <vector>

#include "dbmstext/txt2.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"

namespace dbtext {
namespace {

constexpr int32_t kCharacterKey = 164;  // reason: character keys the database orders otherwise

bool listed_children(const sql_node* n) {
  return n != nullptr && n->kind != NK_ASC && n->kind != NK_DESC && holds_children(n) && !kind_in(n->kind, NK_EXLO, NK_EXHI);
}

// The position from 1 of the select item an ORDER BY key names (the item's symbol, or a
// position literal); 0 when it names none.
int32_t item_position(sql_node* list, sql_node* key) {
  const int32_t n = kid_count(list);
  if (key == nullptr) return 0;
  if (key->kind == NK_LITN) {
    const double v = as_litn(key)->value;
    return v >= 1 && v <= n && v == static_cast<int32_t>(v) ? static_cast<int32_t>(v) : 0;
  }
  if (key->kind != NK_SYM || as_sym(key)->symbol == nullptr) return 0;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = kid(list, i);
    if (item != nullptr && item->kind == NK_SYM && as_sym(item)->symbol == as_sym(key)->symbol) return i + 1;
  }
  return 0;
}

}  // namespace

bool order_positions(sql_node* order_by, sql_node* columns, int32_t (*position_of)(sql_node* columns, sql_node* key),
                     std::vector<position_key>* keys, std::vector<bool>* listed) {
  if (order_by == nullptr || (order_by->kind == NK_NULL && kid_count(order_by) == 0)) return true;
  const bool list = listed_children(order_by);
  const int32_t k = list ? kid_count(order_by) : 1;
  for (int32_t i = 0; i < k; ++i) {
    sql_node* item = list ? kid(order_by, i) : order_by;
    const bool descending = item != nullptr && item->kind == NK_DESC;
    if (item != nullptr && (item->kind == NK_ASC || item->kind == NK_DESC)) item = kid(item, 0);
    const int32_t position = position_of(columns, item);
    if (position == 0) return false;
    if ((*listed)[static_cast<size_t>(position)]) continue;
    (*listed)[static_cast<size_t>(position)] = true;
    keys->push_back({position, descending});
  }
  return true;
}

int32_t say_position_order(SQLGCB* gcb, const std::vector<position_key>& keys, int32_t reason) {
  const bool smallest = has_cap(gcb, DBCAP_NULL_SMALLEST);
  if (!smallest && !has_cap(gcb, DBCAP_NULLS_FIRST)) return txt_refuse(gcb, reason);
  int32_t rc = txt_put(gcb, " order by ");
  for (size_t i = 0; i < keys.size() && rc >= 0; ++i) {
    rc = txt_put(gcb, "%s%d%s", i == 0 ? "" : ", ", keys[i].position, keys[i].descending ? " desc" : "");
    if (rc >= 0 && !smallest) rc = txt_put(gcb, keys[i].descending ? " nulls last" : " nulls first");
  }
  return rc;
}

int32_t say_distinct_row_order(SQLGCB* gcb, sql_node* select_list, sql_node* order_by) {
  if (!listed_children(select_list)) return txt_refuse(gcb, kCharacterKey);
  const int32_t n = kid_count(select_list);
  std::vector<position_key> keys;
  std::vector<bool> listed(static_cast<size_t>(n) + 1, false);
  if (!order_positions(order_by, select_list, &item_position, &keys, &listed)) return txt_refuse(gcb, kCharacterKey);
  for (int32_t i = 1; i <= n; ++i)
    if (!listed[static_cast<size_t>(i)]) keys.push_back({i, false});
  return say_position_order(gcb, keys, kCharacterKey);
}

}  // namespace dbtext
