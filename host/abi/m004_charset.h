// Module 4, character sets and collation: the multi-byte services that the runtime's
// case-folding comparisons and translations hand over to under a multi-byte locale,
// upper-casing of names, and the conversion of a code point to and from the session's
// native characters.
#pragma once
#include "host/abi/binding.h"

#define QEN_M004_SERVICES(X)                                                                     \
  X(4, 1, int32_t, wzsxcmn,                                                                       \
    (const char* a, int32_t a_length, const char* b, int32_t b_length, int32_t flag),             \
    (a, a_length, b, b_length, flag))                                                             \
  X(4, 2, int32_t, wzsxeqn, (const char* a, int32_t a_length, const char* b, int32_t b_length),  \
    (a, a_length, b, b_length))                                                                   \
  X(4, 3, int32_t, wzsxstl, (int32_t table, const char* source, char* destination,              \
                             int32_t length), (table, source, destination, length))              \
  X(4, 4, int32_t, wzstrup, (char* text, int32_t length), (text, length))                         \
  X(4, 5, int32_t, wzsxadd, (uint32_t code_point, char* out, int32_t room),                       \
    (code_point, out, room))                                                                      \
  X(4, 6, int32_t, wzsxoff, (const char* text, int32_t length, uint32_t* code_point),             \
    (text, length, code_point))

QEN_DECLARE_STUBS(QEN_M004_SERVICES)
