// The debug service: internal inconsistencies written to the log, as a text formatted
// by the host's formatter (xebug) or as a message of catalog 375 by number (xebugm).
#include <string>

#include "host/abi/m197_debug.h"
#include "host/kernel/kernel.h"
#include "host/messages/catalog.h"
#include "host/messages/formatter.h"
#include "host/print/print.h"

namespace qen::host {
namespace {

void h_xebug(const char* format, va_list args) {
  std::string text = "ERROR: ";
  format_append(text, format, args);
  print_flush(destination::log);
  print_append(destination::log, text);
  print_out(destination::log);
}

void h_xebugm(int32_t number) {
  const char* t = message_text(375, number);
  std::string text = "ERROR: Internal inconsistency ";
  text += std::to_string(number);
  text += ": ";
  std::string body = t ? t : "no text for this message.";
  if (body.rfind("ERROR: ", 0) == 0) body.erase(0, 7);
  text += body;
  print_flush(destination::log);
  print_append(destination::log, text);
  print_out(destination::log);
}

registrar r([] {
  QEN_PROVIDE(xebug, &h_xebug);
  QEN_PROVIDE(xebugm, &h_xebugm);
});

}  // namespace
}  // namespace qen::host
