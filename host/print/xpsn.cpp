// Formatted printing with the host's formatter: appended to the selected destination
// (xpsn), put out with it (xpsnout), written on the log (xpsnlog, xpslog), or formatted
// into a caller's buffer (xpsnstr, xpslstr). The print handle names no destination of
// its own here: the selection decides.
#include <cstring>
#include <string>

#include "host/abi/m030_supervisor.h"
#include "host/kernel/kernel.h"
#include "host/messages/formatter.h"
#include "host/print/print.h"

namespace qen::host {
namespace {

bool ends_with_new_line(const char* format) {
  size_t n = format ? std::strlen(format) : 0;
  return n >= 2 && format[n - 2] == '%' && format[n - 1] == 'n' && (n < 3 || format[n - 3] != '%');
}

int32_t h_xpsn(const char* format, va_list args) {
  print_format(selected_destination(), format, args);
  return 0;
}

int32_t h_xpsnout(void*, const char* format, va_list args) {
  destination d = selected_destination();
  print_format(d, format, args);
  if (!ends_with_new_line(format)) print_out(d);
  return 0;
}

// Log text ends its line unless it ended the line itself.
int32_t h_xpslog(const char* format, va_list args) {
  print_format(destination::log, format, args);
  if (!ends_with_new_line(format)) print_out(destination::log);
  return 0;
}

int32_t h_xpsnlog(void*, const char* format, va_list args) { return h_xpslog(format, args); }

int32_t into(char* buffer, int32_t size, const char* format, va_list args) {
  std::string text;
  format_append(text, format, args);
  if (buffer == nullptr || size <= 0) return static_cast<int32_t>(text.size());
  size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size);
  std::memcpy(buffer, text.data(), n);
  if (n < static_cast<size_t>(size)) buffer[n] = 0;
  return static_cast<int32_t>(n);
}

int32_t h_xpsnstr(void*, char* buffer, int32_t size, const char* format, va_list args) {
  return into(buffer, size, format, args);
}

int32_t h_xpslstr(char* buffer, int32_t size, const char* format, va_list args) {
  return into(buffer, size, format, args);
}

registrar r([] {
  provide_fn(30, xpsn_slot, static_cast<xpsn_fn>(&h_xpsn));
  provide_fn(30, xpsnout_slot, static_cast<xpsnh_fn>(&h_xpsnout));
  provide_fn(30, xpsnlog_slot, static_cast<xpsnh_fn>(&h_xpsnlog));
  provide_fn(30, xpslog_slot, static_cast<xpsn_fn>(&h_xpslog));
  provide_fn(30, xpsnstr_slot, static_cast<xpsnstr_fn>(&h_xpsnstr));
  provide_fn(30, xpslstr_slot, static_cast<xpslstr_fn>(&h_xpslstr));
});

}  // namespace
}  // namespace qen::host
