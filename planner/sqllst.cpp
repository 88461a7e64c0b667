// The list toolkit (`sqllsti` and its routines): a list is held by its head word, a null
// head is the empty list; nodes come from the statement pool and go back with it, so a
// freed node is only unlinked and forgotten here. The table is filled with call gates
// the host makes, which is what lets the utility module use the same lists.
#include "planner/sqllst.h"

#include "records/sqlgcb.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m197_debug.h"
#include "host/abi/m477_sqx.h"
#include "runtime/module_entry.h"

namespace {

list_node* allocate_node(SQLGCB* gcb, void* datum) {
  auto* n = static_cast<list_node*>(sqlmem(gcb, static_cast<int32_t>(sizeof(list_node)), 2));
  n->datum = datum;
  n->next = nullptr;
  return n;
}

// The node's memory stays in the statement pool until the statement ends.
void free_node(SQLGCB*, list_node** node) { *node = nullptr; }

int32_t init_list(list_node** head) {
  *head = nullptr;
  return 0;
}

int32_t destroy_list(SQLGCB* gcb, list_node** head, list_release release) {
  if (*head == nullptr) return 1;
  for (list_node* n = *head; n != nullptr;) {
    list_node* next = n->next;
    if (release != nullptr) release(gcb, n);
    free_node(gcb, &n);
    n = next;
  }
  *head = nullptr;
  return 0;
}

int32_t empty_list(list_node* head) { return head == nullptr ? 1 : 0; }

int32_t insert_front(SQLGCB* gcb, list_node** head, void* datum) {
  list_node* n = allocate_node(gcb, datum);
  n->next = *head;
  *head = n;
  return 0;
}

int32_t insert_back(SQLGCB* gcb, list_node** head, void* datum) {
  list_node* n = allocate_node(gcb, datum);
  list_node** at = head;
  while (*at != nullptr) at = &(*at)->next;
  *at = n;
  return 0;
}

int32_t insert_arb(SQLGCB*, list_node** head, list_node* after, list_node* node) {
  if (node == nullptr) return -1;
  if (after == nullptr) {
    node->next = *head;
    *head = node;
  } else {
    node->next = after->next;
    after->next = node;
  }
  return 0;
}

int32_t delete_front(SQLGCB* gcb, list_node** head, void** datum) {
  if (*head == nullptr) return -1;
  list_node* n = *head;
  *datum = n->datum;
  *head = n->next;
  free_node(gcb, &n);
  return 0;
}

int32_t delete_back(SQLGCB* gcb, list_node** head, void** datum) {
  if (*head == nullptr) {
    *datum = nullptr;
    return -1;
  }
  list_node** at = head;
  while ((*at)->next != nullptr) at = &(*at)->next;
  list_node* n = *at;
  *datum = n->datum;
  *at = nullptr;
  free_node(gcb, &n);
  return 0;
}

int32_t delete_arb(SQLGCB* gcb, list_node** head, list_node* node) {
  if (*head == nullptr) return -1;
  for (list_node** at = head; *at != nullptr; at = &(*at)->next) {
    if (*at != node) continue;
    *at = node->next;
    free_node(gcb, &node);
    return 0;
  }
  return -1;
}

int32_t traverse_list(list_node* head, list_visit visit) {
  for (list_node* n = head; n != nullptr; n = n->next)
    if (visit(n->datum) == -1) return -1;
  return 0;
}

int32_t find_key(list_node* from, const void* key, list_compare compare, list_node** found) {
  for (list_node* n = from; n != nullptr; n = n->next) {
    if (compare(key, n->datum) != 0) continue;
    *found = n;
    return 0;
  }
  return -1;
}

list_node* list_iterator(list_node* head, list_node* after) { return after == nullptr ? head : after->next; }

int32_t length(list_node* head) {
  int32_t n = 0;
  for (; head != nullptr; head = head->next) ++n;
  return n;
}

// Each entry's gate is made from the routine's address; `Fn` keeps the entry's type.
template <class Fn>
bool gate(Fn routine, Fn* slot) {
  void* g = nullptr;
  if (vir2g(reinterpret_cast<void*>(routine), &g, nullptr, qen::binding::g_anchor) < 0 || g == nullptr) return false;
  *slot = reinterpret_cast<Fn>(g);
  return true;
}

}  // namespace

void sqllsti(list_ops* t) {
  const bool ok = gate(&init_list, &t->init_list) && gate(&destroy_list, &t->destroy_list) &&
                  gate(&empty_list, &t->empty_list) && gate(&insert_front, &t->insert_front) &&
                  gate(&insert_back, &t->insert_back) && gate(&insert_arb, &t->insert_arb) &&
                  gate(&delete_front, &t->delete_front) && gate(&delete_back, &t->delete_back) &&
                  gate(&delete_arb, &t->delete_arb) && gate(&traverse_list, &t->traverse_list) &&
                  gate(&find_key, &t->find_key) && gate(&list_iterator, &t->list_iterator) &&
                  gate(&length, &t->length);
  if (ok) return;
  xebug("no global function pointers.");
  xexit(1012, 0x80000803u);
}
