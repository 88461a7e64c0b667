// Writing a text as a double-quoted literal.
#pragma once
#include <cstdint>

// Returns the length written (quotes included), or -(unconsumed input + output length + 1)
// when the output is too short.
int32_t zquote(const char* text, int32_t length, char* output, int32_t output_length);
