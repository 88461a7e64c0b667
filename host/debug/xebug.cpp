// The debug service: a printf-style text written to the log as an internal note.
#include <cstdio>
#include <string>

#include "host/abi/m197_debug.h"
#include "host/kernel/kernel.h"

namespace qen::host {
namespace {

void h_xebug(const char* format, va_list args) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  log_write(std::string("ERROR: ") + text);
}

registrar r([] { QEN_PROVIDE(xebug, &h_xebug); });

}  // namespace
}  // namespace qen::host
