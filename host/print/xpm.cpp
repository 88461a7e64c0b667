// Message printing: a catalog-375 message formatted with its arguments and appended to
// the selected destination (xpm), put out with it (xpmout), written on the log (xpmlog),
// or formatted into a caller's buffer (xpmstr).
#include <cstring>
#include <string>

#include "host/abi/m030_supervisor.h"
#include "host/kernel/kernel.h"
#include "host/messages/catalog.h"
#include "host/messages/formatter.h"
#include "host/print/print.h"

namespace qen::host {
namespace {

constexpr int32_t kSqlCatalog = 375;

// A number the catalog lacks still says which message was meant.
const char* text_of(int32_t number, std::string& fallback) {
  if (const char* t = message_text(kSqlCatalog, number)) return t;
  fallback = "NOTE: Message " + std::to_string(number) + " of catalog 375.";
  return fallback.c_str();
}

void put(destination d, int32_t number, va_list args, bool out) {
  std::string fallback;
  print_format(d, text_of(number, fallback), args);
  if (out) print_out(d);
}

int32_t h_xpm(int32_t number, va_list args) {
  put(selected_destination(), number, args, false);
  return 0;
}

int32_t h_xpmout(int32_t number, va_list args) {
  put(selected_destination(), number, args, true);
  return 0;
}

// A log message starts on a line of its own and ends its line.
int32_t h_xpmlog(int32_t number, va_list args) {
  print_flush(destination::log);
  put(destination::log, number, args, true);
  return 0;
}

int32_t h_xpmstr(char* buffer, int32_t size, int32_t number, va_list args) {
  std::string fallback;
  std::string text;
  format_append(text, text_of(number, fallback), args);
  if (buffer == nullptr || size <= 0) return static_cast<int32_t>(text.size());
  size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size);
  std::memcpy(buffer, text.data(), n);
  if (n < static_cast<size_t>(size)) buffer[n] = 0;
  return static_cast<int32_t>(n);
}

registrar r([] {
  provide_fn(30, xpm_slot, static_cast<xpm_fn>(&h_xpm));
  provide_fn(30, xpmout_slot, static_cast<xpm_fn>(&h_xpmout));
  provide_fn(30, xpmlog_slot, static_cast<xpm_fn>(&h_xpmlog));
  provide_fn(30, xpmstr_slot, static_cast<xpmstr_fn>(&h_xpmstr));
});

}  // namespace

void log_message(int32_t number, ...) {
  va_list args;
  va_start(args, number);
  h_xpmlog(number, args);
  va_end(args);
}

}  // namespace qen::host
