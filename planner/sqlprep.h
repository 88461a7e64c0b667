// The planner entry: the pass order of one statement and the plan report.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct subq_entry;

int32_t sqlprep(SQLGCB* gcb, int32_t flags);
void say_method(SQLGCB* gcb, sql_node* node, int32_t indent);
void say_subqmeth(SQLGCB* gcb, subq_entry* entry);
void say_extr(SQLGCB* gcb, sql_node* node);
void say_unresolved(SQLGCB* gcb, void* list, int32_t message);
