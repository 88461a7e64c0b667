// Module 275: LIKE and SOUNDS-LIKE matching.
//
// sqwlike: '%' matches any run, '_' one character, the escape character makes the next
// character literal; trailing blanks of the text and of the pattern are not significant.
// `changed` is 1 when the pattern is the one of the previous call with the same state
// word, 2 when it is new; the state word (0 at first) keeps the prepared pattern.
// sqwsndx: nonzero when the two texts have the same sound code.
#pragma once
#include "host/abi/binding.h"

#define QEN_M275_SERVICES(X)                                                                     \
  X(275, 1, int32_t, sqwlike, (const char* text, int32_t length, const char* pattern,              \
                               int32_t pattern_length, int32_t changed, int32_t* state,           \
                               const char* escape),                                               \
    (text, length, pattern, pattern_length, changed, state, escape))                              \
  X(275, 2, int32_t, sqwsndx, (const char* a, int32_t a_length, const char* b, int32_t b_length),   \
    (a, a_length, b, b_length))

QEN_DECLARE_STUBS(QEN_M275_SERVICES)
