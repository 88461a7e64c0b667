// The DBKEY check of plan building: a merge join of two table scans, one of whose tables
// takes key lists (a table of an external database), hands that table the distinct join
// keys of the other before the join runs.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// 0, or -1 after the key-list hand-over reported an error.
int32_t check_for_DBKEY(SQLGCB* gcb, sql_node* join);
