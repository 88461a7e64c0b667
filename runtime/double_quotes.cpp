// Doubling the double quotes of a quoted name (see double_quotes.h).
#include "runtime/double_quotes.h"

int32_t double_quotes(const char* name, int32_t length, char* out) {
  int32_t n = 0;
  for (int32_t i = 0; i < length; ++i) {
    out[n++] = name[i];
    if (name[i] == '"') out[n++] = '"';
  }
  return n;
}
