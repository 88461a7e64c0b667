// Writing a text as a double-quoted literal, embedded quotes doubled.
#include "runtime/zquote.h"

// Builds the literal in one forward pass, checking the room before each write, so a call that
// fails leaves a partial literal in the output.
int32_t zquote(const char* text, int32_t length, char* output, int32_t output_length) {
  int32_t o = 0;
  int32_t i = 0;
  if (length < 0) length = 0;
  if (o >= output_length) return -(length + output_length + 1);
  output[o++] = '"';
  for (; i < length; ++i) {
    int32_t need = text[i] == '"' ? 2 : 1;
    // Quoting "ab" into 2 bytes fails at b with one byte unconsumed: -(1 + 2 + 1) = -4.
    if (o + need > output_length) return -((length - i) + output_length + 1);
    output[o++] = text[i];
    if (need == 2) output[o++] = '"';
  }
  if (o >= output_length) return -(0 + output_length + 1);
  output[o++] = '"';
  return o;
}
