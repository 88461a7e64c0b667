// Stored views read back: by name (`sqlvget`), from an open member (`sqlvrd`), and the
// USING LIBNAME clauses of a read view (`set_libname`).
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct ds_ref;

int32_t sqlvget(SQLGCB* gcb, ds_ref* ref, sql_node** out, int32_t extra_flags, double* created);
int32_t sqlvrd(SQLGCB* gcb, void* handle, sql_node** out, double* created, const char* default_libref);
int32_t set_libname(SQLGCB* gcb, sql_node* root, const char* default_libref);
