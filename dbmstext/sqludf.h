// Whether the external database serving a call has the function (sqludf.cpp): export
// slot 11 of the utility module, asked by the typing pass.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
namespace qen {
struct function_descriptor;
}

// 0 when the database's function map holds the name exactly as written (the descriptor's
// argument bounds and flags are then cleared); 0x80000000 otherwise.
int32_t sqludf(SQLGCB* gcb, sql_node* call, const char* name, int32_t length, qen::function_descriptor* descriptor);
