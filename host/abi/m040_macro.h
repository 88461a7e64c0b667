// Module 40, the macro symbol table: variables set by %let, by the front end's --set and by
// the statements (SQLOBS, SQLRC, INTO targets ...), read by &NAME references and by the
// modules. Names are case-insensitive (kept upper case), at most 32 characters; values at
// most 65534 bytes. Scopes nest: a read looks from the innermost scope out; a write goes
// to the innermost scope that holds the name, else to the global scope.
//
//   xjsympc (track, name, n, value, n, scope, 0)  set; 0, or a negative code (bad name)
//   xjsymgc (track, name, n, &value, &n, mode, 0) read: 1 and a copy of the value (release it
//                                                 with xjsymfr), 0 when undefined, negative
//                                                 for a bad name. Mode 78 and 89 read alike
//   xjsymfr (track, value)                        releases a value from xjsymgc
//   xjsympn (name, number)                        set to a number's text ("." when missing)
//   xjsymgn (name)                                a number; the standard missing value when
//                                                 undefined or not a number
//   xjsymdl (track, name, n)                      delete; 1 when it existed
//   xjsymsc (track, push)                         push (1) or pop (0) a local scope
#pragma once
#include <cstdint>

#include "host/abi/binding.h"

inline constexpr int32_t kMacroBadName = static_cast<int32_t>(0x8001E001u);

#define QEN_M040_MACRO(X)                                                                      \
  X(40, 31, int32_t, xjsympc, (void* track, const char* name, int32_t name_length,             \
                               const char* value, int32_t value_length, int32_t scope,         \
                               int32_t flags), (track, name, name_length, value, value_length, \
                                                scope, flags))                                 \
  X(40, 32, int32_t, xjsymgc, (void* track, const char* name, int32_t name_length,             \
                               const char** value, int32_t* value_length, int32_t mode,        \
                               int32_t flags), (track, name, name_length, value, value_length, \
                                                mode, flags))                                  \
  X(40, 33, void, xjsymfr, (void* track, const char* value), (track, value))                   \
  X(40, 34, int32_t, xjsympn, (const char* name, double number), (name, number))               \
  X(40, 35, double, xjsymgn, (const char* name), (name))                                       \
  X(40, 36, int32_t, xjsymdl, (void* track, const char* name, int32_t name_length),            \
    (track, name, name_length))                                                                \
  X(40, 37, int32_t, xjsymsc, (void* track, int32_t push), (track, push))

QEN_DECLARE_STUBS(QEN_M040_MACRO)
