// Module 54, the planner module: the slots of its export table that other modules call.
// Later callers add their entries here.
#pragma once
#include "host/abi/binding.h"

struct SQLGCB;
struct sql_node;
struct sql_symbol;
struct ds_ref;
namespace qen::ds {
struct var_desc;
}

// Results differ in form: sqlsyme returns a symbol pointer, while sqlcal and sqlclre return
// nothing, so their callers get no code to test. sqlvget and sqlvrd both hand back a tree through
// out and a double through created, but sqlvrd starts from a void* handle, so the compiler can't
// catch a wrong pointer type there.
#define QEN_M054_SERVICES(X)                                                           \
  X(54, 4, int32_t, sqlprep, (SQLGCB * gcb, int32_t flags), (gcb, flags))              \
  X(54, 5, int32_t, sqlrsem, (SQLGCB * gcb, sql_node* root), (gcb, root))              \
  X(54, 6, int32_t, sqlvget, (SQLGCB * gcb, ds_ref* ref, sql_node** out, int32_t extra_flags, \
                              double* created), (gcb, ref, out, extra_flags, created))     \
  X(54, 7, int32_t, sqlvrd, (SQLGCB * gcb, void* handle, sql_node** out, double* created,  \
                             const char* default_libref), (gcb, handle, out, created, default_libref)) \
  X(54, 10, sql_symbol*, sqlsyme, (SQLGCB * gcb, sql_node* node, void* source,         \
                                   const ::qen::ds::var_desc* column, int32_t flag,     \
                                   const sql_symbol* override_symbol),                  \
    (gcb, node, source, column, flag, override_symbol))                                 \
  X(54, 18, int32_t, sqlpnas, (SQLGCB * gcb, int32_t form), (gcb, form))              \
  X(54, 20, int32_t, sqlsexp, (SQLGCB * gcb, sql_node* part), (gcb, part))              \
  X(54, 22, void, sqlcal, (SQLGCB * gcb, sql_node* step), (gcb, step))                  \
  X(54, 24, int32_t, sqlmva, (SQLGCB * gcb, sql_node* part), (gcb, part))               \
  X(54, 25, void, sqlclre, (sql_node * step), (step))

// The list names its types without defining them, so a new entry that uses another struct needs
// that struct declared above, in the right namespace.
QEN_DECLARE_STUBS(QEN_M054_SERVICES)
