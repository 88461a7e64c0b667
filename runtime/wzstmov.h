// Copies of texts into fixed-length fields, blank padded or NUL-terminated, and the
// concatenation of pieces into a field.
#pragma once
#include <cstdint>

// Copies min(lengths) bytes and blank-fills the rest; a negative destination length d is
// a buffer of -d - 1 bytes that gets a NUL after the copy. Returns the bytes copied.
int32_t wzstmov(const char* source, int32_t source_length, char* destination, int32_t destination_length);
// The blank-padded copy without the NUL form.
int32_t vzmp(const char* source, int32_t source_length, char* destination, int32_t destination_length);
// (destination, field length, separator byte or -1, count, then count pairs of
// const char* text and int32_t length). Returns the bytes written before padding.
int32_t wzstcat(char* destination, int32_t field_length, int32_t separator, int32_t count, ...);
