// Searches and verification in blank-padded texts. Positions count from 0; -1 is none.
#pragma once
#include <cstdint>

// First occurrence of pattern; an empty pattern gives 0, a negative pattern length a
// NUL-terminated pattern; an empty text -1.
int32_t wzstndx(const char* text, int32_t length, const char* pattern, int32_t pattern_length);
int32_t wzstpos(const char* text, int32_t length, char c);
// First character that differs from c.
int32_t wzstnot(const char* text, int32_t length, char c);
int32_t vzsntl(const char* text, int32_t length, char c);
// First character that is not in the set.
int32_t wzstver(const char* text, int32_t length, const char* set, int32_t set_length);
