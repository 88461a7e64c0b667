// The subquery pass: the list of query contexts, = ANY / <> ALL as IN / NOT IN, SUBC
// wrappers and correlated references moved out to their correlation lists.
#pragma once
#include <cstdint>

#include "semantic/subq_entry.h"

struct SQLGCB;
struct sql_node;

// Leaf flag of a SYM node: a reference to a column of an enclosing query.
inline constexpr uint32_t kSymCorrelated = 0x2;

void sqlsubq(SQLGCB* gcb);
subq_entry* build_list(SQLGCB* gcb, sql_node* stmt);
int32_t is_subq(SQLGCB* gcb);
void do_subq(SQLGCB* gcb, subq_entry* entry);
void promote_corr(SQLGCB* gcb, subq_entry* entry);
