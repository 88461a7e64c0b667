// Translation through the host's translation tables; a multi-byte locale hands it to
// the host's character-set services.
#include "runtime/wztxxlt.h"

#include <cstring>

#include "host/abi/m004_charset.h"

int32_t wztxxlt(int32_t table, const char* source, char* destination, int32_t length) {
  if (table < 0 || table > 4) return static_cast<int32_t>(0x8000200Au);
  if (length <= 0) return 0;
  qen::host_global* g = qen::binding::g_global;
  if (g->locale.multibyte) {
    if (table != 2) return wzsxstl(table, source, destination, length);
    if (destination != source) std::memmove(destination, source, static_cast<size_t>(length));
    return wzstrup(destination, length);
  }
  const uint8_t* t = g->xlt[table];
  for (int32_t i = 0; i < length; ++i)
    destination[i] = static_cast<char>(t[static_cast<uint8_t>(source[i])]);
  return 0;
}
