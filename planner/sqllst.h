// The list toolkit: singly linked lists of opaque data whose nodes come from the
// statement pool, reached through one table of routines (`list_ops`) so that code in
// another module can call them through the gates the table holds.
#pragma once
#include <cstdint>

struct SQLGCB;

struct list_node {
  void* datum;
  list_node* next;
};

using list_release = void (*)(SQLGCB* gcb, list_node* node);
using list_visit = int32_t (*)(void* datum);
using list_compare = int32_t (*)(const void* key, const void* datum);

struct list_ops {
  int32_t (*init_list)(list_node** head);
  int32_t (*destroy_list)(SQLGCB* gcb, list_node** head, list_release release);
  int32_t (*empty_list)(list_node* head);
  int32_t (*insert_front)(SQLGCB* gcb, list_node** head, void* datum);
  int32_t (*insert_back)(SQLGCB* gcb, list_node** head, void* datum);
  int32_t (*insert_arb)(SQLGCB* gcb, list_node** head, list_node* after, list_node* node);
  int32_t (*delete_front)(SQLGCB* gcb, list_node** head, void** datum);
  int32_t (*delete_back)(SQLGCB* gcb, list_node** head, void** datum);
  int32_t (*delete_arb)(SQLGCB* gcb, list_node** head, list_node* node);
  int32_t (*traverse_list)(list_node* head, list_visit visit);
  int32_t (*find_key)(list_node* from, const void* key, list_compare compare, list_node** found);
  list_node* (*list_iterator)(list_node* head, list_node* after);
  int32_t (*length)(list_node* head);
};

// Fills the table with a gate for each routine; a refused gate aborts the statement.
void sqllsti(list_ops* table);
