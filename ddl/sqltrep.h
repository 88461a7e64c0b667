// The tree printer: a statement tree as an indented diagram in the log, one node a line.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

int32_t sqltrep(SQLGCB* gcb, sql_node* tree);
int32_t sqltme(SQLGCB* gcb, sql_node* tree, const char* first, const char* second);
int32_t sqltrbk();
