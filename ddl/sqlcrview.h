// CREATE VIEW: the stored view member.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// 0 when the view was stored (or taken by its database), -1 on failure (reported).
int32_t cr_view(SQLGCB* gcb, sql_node* cvew);
// 0 when the library can hold views, 1 when not (reported).
int32_t view_library_check(SQLGCB* gcb, const char* libref);
