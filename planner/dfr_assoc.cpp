// Column lookup in select lists for the data-flow pass. Short lists are scanned; a list of
// `long_list_threshold` items or more is searched through an associative array keyed by
// symbol address, whose handle lives in the OBJ node's `link` word. Every array is put in
// the statement's Bag, so that the end of the pass can release them all. The arrays and
// the Bag are the host's "Collection" objects, reached through the object factory of the
// control block (they do all we need: add, look up, iterate, release).
//
// The Bag holds one small record per array (the list and the array) rather than the list
// itself: a list dropped before it is freed is forgotten by its record, so the release at
// the end never reads a freed list.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m326_objects.h"
#include "host/abi/m477_sqx.h"
#include "planner/dfl_tests.h"
#include "planner/dfr_demand.h"
#include "runtime/wzstcmp.h"

using namespace dfr_lists;

namespace {

constexpr int32_t kCreate = 147, kAdd = 164, kLookUp = 175, kIterate = 178, kAdvance = 195, kAtEnd = 196,
                  kRelease = 4;
constexpr uint32_t kAbsent = 0x80008026u;
constexpr uint32_t kCodeMask = 0x803FFFFFu;

// What the Bag holds for each array.
struct bagged_array {
  sql_node* list;  // null once the list dropped its array
  void* array;
};

bool absent(int32_t rc) { return (static_cast<uint32_t>(rc) & kCodeMask) == kAbsent; }

int32_t call(void* object, int32_t method, int32_t count, object_attribute* attributes) {
  return wobmth(object, nullptr, method, count, attributes);
}

// A new object of the "Collection" family, or a negative code.
int32_t create(SQLGCB* gcb, const char* class_name, void** out) {
  object_attribute a[3] = {oa_string(143, "Collection", 10),
                           oa_string(146, class_name, static_cast<uint16_t>(std::strlen(class_name))),
                           oa_object(144, nullptr)};
  int32_t rc = call(gcb->object_factory, kCreate, 3, a);
  if (rc >= 0 && a[2].value.object == nullptr) rc = static_cast<int32_t>(0x80000000u);
  *out = rc >= 0 ? a[2].value.object : nullptr;
  return rc;
}

int32_t enter(void* array, sql_node* sym) {
  object_attribute a[2] = {oa_object(0, as_sym(sym)->symbol), oa_object(0, sym)};
  return call(array, kAdd, 2, a);
}

int32_t look_up(void* array, const sql_symbol* symbol, sql_node** hit) {
  object_attribute a[2] = {oa_object(0, const_cast<sql_symbol*>(symbol)), oa_object(0, nullptr)};
  int32_t rc = call(array, kLookUp, 2, a);
  auto* value = static_cast<sql_node*>(a[1].value.object);
  *hit = rc >= 0 && value != nullptr && value->kind == NK_SYM ? value : nullptr;
  if (rc >= 0 && *hit == nullptr) rc = static_cast<int32_t>(kAbsent);
  return rc;
}

// The array of a list, made and put in the Bag when the list has none.
int32_t array_of(SQLGCB* gcb, sql_node* list, void** array) {
  *array = list->link;
  if (*array != nullptr) return 0;
  int32_t rc = create(gcb, "AssociativeArray", array);
  if (rc < 0) {
    gcb->status_flags |= SQ_ERROR;
    return rc;
  }
  list->link = *array;
  rc = insert_into_bag(gcb, list);
  if (rc < 0) {
    // An array the Bag does not hold would never be released.
    call(*array, kRelease, 0, nullptr);
    list->link = *array = nullptr;
  }
  return rc;
}

void lookup_failed(SQLGCB* gcb, int32_t rc) {
  sqlxver(rc);
  gcb->status_flags |= SQ_ERROR;
  xpslog("%nfind_sym() failed!!!%n");
}

// Only OBJ lists get arrays: in other nodes the link word has other owners.
bool has_array(const sql_node* list) { return list->kind == NK_OBJ && list->link != nullptr; }

// Calls `visit` on every record of the Bag until it returns false; a failing host call
// sets the error bit and ends the iteration.
template <typename Visit>
void each_bagged(SQLGCB* gcb, Visit visit) {
  object_attribute it[1] = {oa_object(0, nullptr)};
  if (gcb->select_list_bag == nullptr) return;
  if (call(gcb->select_list_bag, kIterate, 1, it) < 0 || it[0].value.object == nullptr) {
    gcb->status_flags |= SQ_ERROR;
    return;
  }
  void* iterator = it[0].value.object;
  for (;;) {
    object_attribute end[1] = {oa_flag(0, 0)};
    if (call(iterator, kAtEnd, 1, end) < 0) {
      gcb->status_flags |= SQ_ERROR;
      break;
    }
    if (end[0].value.number != 0) break;
    object_attribute value[1] = {oa_object(0, nullptr)};
    if (call(iterator, kAdvance, 1, value) < 0) {
      gcb->status_flags |= SQ_ERROR;
      break;
    }
    auto* record = static_cast<bagged_array*>(value[0].value.object);
    if (record != nullptr && !visit(record)) break;
  }
  call(iterator, kRelease, 0, nullptr);
}

}  // namespace

int32_t insert_into_bag(SQLGCB* gcb, sql_node* list) {
  int32_t rc = 0;
  if (gcb->select_list_bag == nullptr) {
    rc = create(gcb, "Bag", &gcb->select_list_bag);
    if (rc < 0) {
      gcb->status_flags |= SQ_ERROR;
      return rc;
    }
  }
  auto* record = static_cast<bagged_array*>(sqlmem(gcb, sizeof(bagged_array), 0));
  record->list = list;
  record->array = list->link;
  object_attribute a[1] = {oa_object(0, record)};
  rc = call(gcb->select_list_bag, kAdd, 1, a);
  if (rc < 0) gcb->status_flags |= SQ_ERROR;
  return rc;
}

int32_t populate_assoc_array(SQLGCB* gcb, sql_node* list) {
  if (list == nullptr || list->kind != NK_OBJ) return 0;
  void* array = nullptr;
  int32_t rc = array_of(gcb, list, &array);
  for (int32_t i = 0; rc >= 0 && i < type_child_count(list); ++i)
    if (sql_node* sym = item_sym(type_child(list, i)); sym != nullptr && sym_of(sym) != nullptr) {
      rc = enter(array, sym);
      if (rc < 0) gcb->status_flags |= SQ_ERROR;
    }
  return rc < 0 ? rc : 0;
}

int32_t insert_into_assoc_array(SQLGCB* gcb, sql_node* list, sql_node* item) {
  if (list == nullptr || list->kind != NK_OBJ || item == nullptr) {
    gcb->status_flags |= SQ_ERROR;
    return static_cast<int32_t>(0x80000000u);
  }
  note_list_item(gcb, list, item);
  if (type_child_count(list) < gcb->opts.long_list_threshold - 1) return 0;
  if (list->link == nullptr) {
    // The new array takes every item, the new one among them.
    int32_t rc = populate_assoc_array(gcb, list);
    if (rc < 0) return rc;
  }
  sql_node* sym = item_sym(item);
  if (sym == nullptr || sym_of(sym) == nullptr) return 0;
  int32_t rc = enter(list->link, sym);
  if (rc < 0) gcb->status_flags |= SQ_ERROR;
  return rc < 0 ? rc : 0;
}

void drop_assoc_array(SQLGCB* gcb, sql_node* list) {
  if (list != nullptr) forget_list_index(gcb, list);
  if (list == nullptr || !has_array(list)) return;
  each_bagged(gcb, [&](bagged_array* record) {
    if (record->list != list) return true;
    record->list = nullptr;
    return false;
  });
  if (call(list->link, kRelease, 0, nullptr) < 0) gcb->status_flags |= SQ_ERROR;
  list->link = nullptr;
}

void release_assoc_arrays(SQLGCB* gcb) {
  release_modifier_index(gcb);
  if (gcb->select_list_bag == nullptr) return;
  each_bagged(gcb, [&](bagged_array* record) {
    if (record->list == nullptr) return true;
    const int32_t rc = call(record->array, kRelease, 0, nullptr);
    if (record->list->link == record->array) record->list->link = nullptr;
    record->list = nullptr;
    if (rc < 0) gcb->status_flags |= SQ_ERROR;
    return rc >= 0;
  });
  if (call(gcb->select_list_bag, kRelease, 0, nullptr) < 0) gcb->status_flags |= SQ_ERROR;
  gcb->select_list_bag = nullptr;
}

sql_node* find_sym(SQLGCB* gcb, const sql_symbol* symbol, sql_node* list) {
  if (list == nullptr || symbol == nullptr) return nullptr;
  const int32_t count = type_child_count(list);
  if (list->kind != NK_OBJ || (count < gcb->opts.long_list_threshold && list->link == nullptr)) {
    for (int32_t i = 0; i < count; ++i)
      if (sql_node* hit = match_sym(symbol, type_child(list, i))) return hit;
    return nullptr;
  }
  if (list->link == nullptr) {
    const int32_t rc = populate_assoc_array(gcb, list);
    if (rc < 0 || list->link == nullptr) {
      lookup_failed(gcb, rc < 0 ? rc : static_cast<int32_t>(0x80000000u));
      return nullptr;
    }
  }
  sql_node* hit = nullptr;
  int32_t rc = look_up(list->link, symbol, &hit);
  if (rc >= 0) return hit;
  if (absent(rc)) {
    // An alias defined as a plain column is delivered by that column's item when the
    // names agree.
    const sql_symbol* column = symbol->kind == SYMK_A ? sym_of(definition(symbol)) : nullptr;
    if (column == nullptr) return nullptr;
    rc = look_up(list->link, column, &hit);
    if (rc >= 0) {
      const sql_symbol* s = as_sym(hit)->symbol;
      return s != nullptr && wzsteqn(s->name, s->name_length, symbol->name, symbol->name_length) ? hit : nullptr;
    }
    if (absent(rc)) return nullptr;
  }
  lookup_failed(gcb, rc);
  return nullptr;
}

namespace {

// Below an intermediate SLCT the search goes on, and one level past the first step that
// is not one.
sql_node* scatter(SQLGCB* gcb, const sql_symbol* symbol, sql_node* node, bool further) {
  if (node == nullptr) return nullptr;
  if (node->kind == NK_FROM) {
    for (int32_t i = 0; i < type_child_count(node); ++i)
      if (sql_node* hit = scatter(gcb, symbol, type_child(node, i), further)) return hit;
    return nullptr;
  }
  if (!is_step(node)) return nullptr;
  if (sql_node* hit = find_sym(gcb, symbol, type_child(node, 0))) return hit;
  if (node->kind == NK_SLCT && (node->flags & kIntermediateSlct) != 0)
    return scatter(gcb, symbol, type_child(node, 1), true);
  return further ? scatter(gcb, symbol, type_child(node, 1), false) : nullptr;
}

}  // namespace

sql_node* scattered_find_sym(SQLGCB* gcb, const sql_symbol* symbol, sql_node* node) {
  return scatter(gcb, symbol, node, false);
}
