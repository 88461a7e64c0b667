// The note on the return code of a function call, once per function symbol.
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "host/abi/m038_functions.h"
#include "records/sql_symbol.h"

void sqfncrc(sql_symbol* function, int32_t code) {
  function->once_flag = 1;
  uint32_t masked = static_cast<uint32_t>(code) & kCodeMask;
  int32_t length = function->name_length;
  const char* name = function->name;
  int32_t low = code & 0x7FF;
  if (masked == 0x1D801u) {
    xpmlog(531, length, name);
  } else if (masked == 0x8001D802u) {
    xpmlog(532, length, name);
  } else if (low >= 5 && low <= 14) {
    xpmlog(533, low - 4, length, name);
  } else if (masked == 0x1D804u) {
    // The function marked the argument it found invalid in the argument block.
    const auto* args = static_cast<const qen::fn_args*>(function->word1);
    int32_t bad = 0;
    for (int32_t i = 1; args != nullptr && i < args->count && bad == 0; ++i)
      if (args->slot[i].flags & 0x1) bad = i;
    if (bad > 0)
      xpmlog(533, bad, length, name);
    else
      xpmlog(534, length, name);
  }
}
