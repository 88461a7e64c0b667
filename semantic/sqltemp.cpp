// Temporary names: "#TEM", a letter saying who made it, then the statement's temporary
// counter in 3 digits (10 digits once it passes 999).
#include "semantic/sqltree.h"

#include <cstdio>

#include "records/sqlgcb.h"

// The name is kept in the control block until the next one is made.
const char* sqltemp(SQLGCB* gcb, char letter) {
  static_assert(sizeof gcb->temp_name_state >= kTempNameSize);
  char* out = reinterpret_cast<char*>(gcb->temp_name_state);
  const auto n = static_cast<uint32_t>(++gcb->temp_number);
  if (n <= 999)
    std::snprintf(out, kTempNameSize, "#TEM%c%03u", letter, n);
  else
    std::snprintf(out, kTempNameSize, "#TEM%c%010u", letter, n);
  return out;
}
