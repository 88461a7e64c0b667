// Comparisons of blank-padded texts, with and without case folding.
#pragma once
#include <cstdint>

// 0 when equal (the shorter text padded with blanks), else +/- the 1-based position of
// the first difference, positive when a is greater. wzstcmn folds case.
int32_t wzstcmn(const char* a, int32_t a_length, const char* b, int32_t b_length, int32_t flag);
int32_t wzstcom(const char* a, int32_t a_length, const char* b, int32_t b_length);
// 1 when the lengths are equal and the texts equal ignoring case.
int32_t wzsteqn(const char* a, int32_t a_length, const char* b, int32_t b_length);
// 0, or the difference of the first unequal folded bytes of n.
int32_t wzbcup(const char* a, const char* b, int32_t n);
