// Module 53, the utility module: the slots of its export table that other modules call.
// Later callers add their entries here.
#pragma once
#include "host/abi/binding.h"

// Pointers are all this header passes of these types, so bare declarations are enough and it need
// not include their full definitions.
struct SQLGCB;
struct sql_node;
struct dbms_caps;
namespace qen::ds {
// The qualified name ::qen::ds::handle in the list can't introduce a type by itself, so the struct
// has to be declared in its own namespace first.
struct handle;
}
namespace qen {
struct function_descriptor;
}

// Each X entry gives module, slot, result type, name, parameters and arguments; the inner
// parentheses keep a comma-separated list together as one macro argument. Slots are written out,
// not counted, so gaps such as 5 and 12 don't shift later entries. In sqldbwh a single count
// accompanies both key arrays.
#define QEN_M053_SERVICES(X)                                                           \
  X(53, 2, int32_t, sqldesc, (SQLGCB * gcb), (gcb))                                    \
  X(53, 3, int32_t, sqltext, (SQLGCB * gcb, sql_node * stmt), (gcb, stmt))             \
  X(53, 4, const char*, sqlcode, (SQLGCB * gcb, int32_t kind), (gcb, kind))            \
  X(53, 6, int32_t, sqltrep, (SQLGCB * gcb, sql_node * node), (gcb, node))             \
  X(53, 7, int32_t, sqlcrea, (SQLGCB * gcb), (gcb))                                    \
  X(53, 8, int32_t, sqldrop, (SQLGCB * gcb), (gcb))                                    \
  X(53, 9, int32_t, sqltxt2, (SQLGCB * gcb, sql_node * tree, char** text, int32_t* length, dbms_caps* dbms), \
    (gcb, tree, text, length, dbms))                                                   \
  X(53, 10, int32_t, sqldbwh, (SQLGCB * gcb, ::qen::ds::handle * read, ::qen::ds::handle * receive,     \
                               const int32_t* read_keys, const int32_t* receive_keys, int32_t count,     \
                               int32_t swap_allowed),                                                    \
    (gcb, read, receive, read_keys, receive_keys, count, swap_allowed))  \
  X(53, 11, int32_t, sqludf, (SQLGCB * gcb, sql_node * call, const char* name, int32_t length,          \
                              ::qen::function_descriptor * descriptor),                                  \
    (gcb, call, name, length, descriptor))                                                               \
  X(53, 13, sql_node*, sqlfoaux, (sql_node * node, int32_t list, sql_node * sym), (node, list, sym)) \
  X(53, 14, int32_t, sqlpbu, (SQLGCB * gcb, sql_node * step), (gcb, step))             \
  X(53, 15, int32_t, sqlsha, (SQLGCB * gcb, sql_node * step, int32_t strict), (gcb, step, strict))

// Expanded outside the namespaces, at global scope. An entry appended to the list needs a
// backslash on the line before it, or the macro ends early.
QEN_DECLARE_STUBS(QEN_M053_SERVICES)
