// Functions only the external database has (dbms_functions.cpp): how many a tree uses, and
// the refusal of a statement that would leave one to the host.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// The calls of database functions under `tree`, the definitions of the select items it
// names (and of the arguments of its summaries) included.
int32_t dbms_function_count(sql_node* tree);
// When the statement still holds a database function after push-down (no part holding it
// went to the database): message 813 and the statement fails. True when it was refused.
bool refuse_dbms_functions(SQLGCB* gcb);
