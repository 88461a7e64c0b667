// The shape of an INSERT into the kept target: the order of its columns (their symbol
// numbers) and the kind of its row source. The INSERT operator keeps its set-up only for
// a statement of the same shape; resolution records the shape once the column list is
// bound (`rslv_kept_insert`).
#include "semantic/kept_target.h"

#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

sql_node* insert_step(const SQLGCB* gcb) {
  const sql_node* stmt = gcb->current_stmt;
  if (stmt == nullptr || stmt->kind != NK_SINS) return nullptr;
  return node_child(stmt, 0);
}

sql_node* column_list(const SQLGCB* gcb) {
  sql_node* list = node_child(insert_step(gcb), 0);
  return list != nullptr && !is_leaf(list) ? list : nullptr;
}

// Child i of a node with continuation blocks of 15.
const sql_node* item_at(const sql_node* n, int32_t i) {
  const sql_node* block = n;
  for (int32_t b = i / kNodeSlots; b > 0 && block != nullptr; --b) block = block->continuation;
  return block != nullptr ? block->child[i % kNodeSlots] : nullptr;
}

int32_t number_at(const sql_node* list, int32_t i) {
  const sql_node* item = item_at(list, i);
  const sql_symbol* s = item != nullptr && item->kind == NK_SYM ? as_sym(item)->symbol : nullptr;
  return s != nullptr ? s->number : 0;
}

int32_t source_kind(const SQLGCB* gcb) {
  const sql_node* source = node_child(insert_step(gcb), 2);
  return source != nullptr ? source->kind : 0;
}

}  // namespace

int32_t obj_of_INSERT_all_SYMs(SQLGCB* gcb) {
  const sql_node* list = column_list(gcb);
  if (list == nullptr) return 0;
  for (int32_t i = 0; i < list->count; ++i) {
    const sql_node* item = item_at(list, i);
    if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) return 0;
  }
  return 1;
}

void record_INSERT_varnum_sequence(SQLGCB* gcb) {
  kept_target& k = gcb->kept;
  const sql_node* list = column_list(gcb);
  const int32_t count = list != nullptr ? list->count : 0;
  // The array only grows; a shorter list reuses it.
  if (k.column_numbers == nullptr || count > k.column_count) {
    if (k.column_numbers != nullptr && gcb->proc_pool != nullptr)
      gcb->proc_pool->methods->release(gcb->proc_pool, k.column_numbers, static_cast<size_t>(k.column_count) * 4, 0);
    k.column_numbers = static_cast<int32_t*>(sqsmem(gcb, (count > 0 ? count : 1) * 4, 0));
  }
  k.column_count = count;
  for (int32_t i = 0; i < count; ++i) k.column_numbers[i] = number_at(list, i);
}

int32_t same_INSERT_varnum_sequence(SQLGCB* gcb) {
  const kept_target& k = gcb->kept;
  const sql_node* list = column_list(gcb);
  if (list == nullptr || k.column_numbers == nullptr || list->count != k.column_count) return 0;
  for (int32_t i = 0; i < list->count; ++i)
    if (number_at(list, i) != k.column_numbers[i]) return 0;
  return 1;
}

void record_INSERT_type(SQLGCB* gcb) { gcb->kept.insert_type = static_cast<int16_t>(source_kind(gcb)); }

int32_t same_INSERT_type(SQLGCB* gcb) { return gcb->kept.insert_type == source_kind(gcb) ? 1 : 0; }

void rslv_kept_insert(SQLGCB* gcb) {
  kept_target& k = gcb->kept;
  if (gcb->opts.keep_insert_open != 1 || insert_step(gcb) == nullptr) return;
  if (obj_of_INSERT_all_SYMs(gcb) == 0 || (gcb->status_flags & SQ_ERROR) != 0) return;
  // The opening step leaves exactly one of fresh_open and reused set, so the shape is in
  // effect recorded for every statement; the second branch stays for a caller that sets
  // both.
  if (gcb->prev_kind != NK_SINS || k.fresh_open == 0 || k.reused == 0 || same_INSERT_varnum_sequence(gcb) == 0 ||
      same_INSERT_type(gcb) == 0) {
    k.must_record = 1;
    record_INSERT_varnum_sequence(gcb);
    record_INSERT_type(gcb);
  } else {
    // The further word: the operators' has_insert_order (their column map holds an INSERT order).
    k.must_record = (gcb->opts.undo_policy == 1 && k.has_insert_order != 1) ? 1 : 0;
  }
}
