// Order information routines (`sqooipr`, `sqooiin`, `sqooian`, `sqooiaf`, `sqooipo`). A
// SORT step and a grouped summary keep their keys a second time, following every change
// of the first list; the keys are lists of the list toolkit.
#include "planner/sqooi.h"

#include "records/qxst.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqllst.h"
#include "records/sql_node.h"

namespace {

// The answer depends on the order flags for a summary step, so the flags must be set before this
// is asked and still be in place when the second count is written.
bool keeps_twice(const QxSt* st) {
  const sql_node* n = st->plan_node;
  return n != nullptr && (n->kind == NK_SORT || (n->kind == NK_AGGR && (st->order.flags & 0x4) != 0));
}

void clear(QxSt* st) {
  st->order.keys = nullptr;
  st->order.sortseq_word = 0;
  st->order.flags = 0;
}

}  // namespace

// The count given here is the number of keys announced; sqooiin adds keys without raising it, so
// the caller must make the two agree.
void sqooipr(SQLGCB*, list_ops* ops, QxSt* st, int32_t count, uint32_t flags) {
  st->order.key_count = count;
  st->order.flags = flags;
  auto** head = reinterpret_cast<list_node**>(&st->order.keys);
  ops->init_list(head);
  if (keeps_twice(st)) {
    st->order.second_key_count = count;
    ops->init_list(reinterpret_cast<list_node**>(&st->order.second_keys));
  }
}

// Both lists point to the same key object, so a change made to a key through one list shows in the
// other.
void sqooiin(SQLGCB* gcb, list_ops* ops, QxSt* st, sql_symbol* symbol, int32_t direction, int32_t position) {
  auto* k = static_cast<order_key*>(sqlmem(gcb, static_cast<int32_t>(sizeof(order_key)), 2));
  k->symbol = symbol;
  k->direction = direction;
  k->position = position;
  ops->insert_back(gcb, reinterpret_cast<list_node**>(&st->order.keys), k);
  if (keeps_twice(st)) ops->insert_back(gcb, reinterpret_cast<list_node**>(&st->order.second_keys), k);
}

void sqooian(QxSt* st, int32_t count) {
  if (st == nullptr) return;
  st->order.key_count = count;
  if (keeps_twice(st)) st->order.second_key_count = count;
  // Clearing comes last because it zeroes the flags that keeps_twice reads.
  if (count == 0) clear(st);
}

void sqooiaf(QxSt* st, uint32_t bits, int32_t on) {
  if (on != 0) st->order.flags |= bits;
  else st->order.flags &= ~bits;
}

bool sqooi_produces(sql_node* node, const sql_symbol* column) {
  sql_node* list = node != nullptr && node->count > 0 ? sqwget(node, 0) : nullptr;
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    if (item == nullptr || item->kind != NK_SYM) continue;
    const sql_symbol* s = as_sym(item)->symbol;
    if (s == column || (s != nullptr && s->kind == SYMK_M && stood_for(s) == column)) return true;
  }
  return false;
}

// Keeps the longest leading run of keys whose columns the node still produces. For keys a, b, c
// with b gone only a stays: rows sorted by a, b, c are not in order of a, c once b is dropped.
void sqooipo(SQLGCB*, sql_node* node, list_ops* ops) {
  QxSt* st = qx_step(node);
  if (st == nullptr || st->order.key_count == 0) return;
  auto* head = static_cast<list_node*>(st->order.keys);
  list_node* previous = nullptr;
  int32_t kept = 0;
  for (list_node* n = ops->list_iterator(head, nullptr); n != nullptr && kept < st->order.key_count;
       n = ops->list_iterator(head, n)) {
    if (!sqooi_produces(node, static_cast<order_key*>(n->datum)->symbol)) {
      st->order.key_count = kept;
      // When something was kept, previous is the last key kept, and cutting its link drops the
      // rest of the list.
      if (kept == 0) clear(st);
      else previous->next = nullptr;
      return;
    }
    previous = n;
    ++kept;
  }
}
