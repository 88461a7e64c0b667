// Printing library and member names in messages, and building qualified name records:
// names are upper-cased unless their library keeps case, and printed in double quotes
// when the statement asks for quoted names.
#include <cstring>

#include "runtime/double_quotes.h"

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

namespace {

constexpr uint32_t kKeepsCase = 0x200;

void upcase_into(char* out, const char* in, int32_t length) {
  const uint8_t* up = qen::binding::g_global->xlt[2];
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<char>(up[static_cast<uint8_t>(in[i])]);
}

}  // namespace

// 1 when the library keeps names as written, 0 when it upper-cases them, -1 when the
// library cannot be looked up (names then stay as written).
int32_t library_keeps_case(SQLGCB* gcb, const char* libref, int32_t* code) {
  if (code) *code = 0;
  qen::ds::library_info info;
  std::memset(&info, 0, sizeof info);
  int32_t rc = xhlinf2(gcb->host_task, libref, &info);
  if (code) *code = rc;
  if (rc < 0) return -1;
  return (info.attributes & kKeepsCase) ? 1 : 0;
}

void sqlpma(SQLGCB* gcb, int32_t keep_case, int32_t length, const char* name) {
  if (gcb->opts.option_bits & OPT_QUOTE_NAMES) {
    // A double quote inside a quoted name is doubled.
    if (length <= 0 || std::memchr(name, '"', static_cast<size_t>(length)) == nullptr) {
      xpsn("\"%*s\"", length, name);
      return;
    }
    char* doubled = static_cast<char*>(sqlmem(gcb, 2 * length, 0));
    const int32_t n = double_quotes(name, length, doubled);
    xpsn("\"%*s\"", n, doubled);
    return;
  }
  if (keep_case || length <= 0) {
    xpsn("%*v", length, name);
    return;
  }
  char local[32];
  char* copy = length <= 32 ? local : static_cast<char*>(sqlmem(gcb, length, 0));
  upcase_into(copy, name, length);
  xpsn("%*v", length, copy);
  if (copy != local) gcb->stmt_pool->methods->release(gcb->stmt_pool, copy, static_cast<size_t>(length), 0);
}

void sqlplm(SQLGCB* gcb, const char* libref, int32_t member_length, const char* member, const char* display,
            int32_t display_length) {
  if (display_length > 0) {
    xpsn("%*s", display_length, display);
    return;
  }
  xpsn("%8b.", libref);
  sqlpma(gcb, library_keeps_case(gcb, libref, nullptr) != 0 ? 1 : 0, member_length, member);
}

void sqlpfn3(SQLGCB* gcb, const char* libref, const char* name, int32_t length, char* record) {
  std::memset(record, 0, 64);
  int32_t code = 0;
  int32_t keeps = library_keeps_case(gcb, libref, &code);
  if (keeps < 0 && code < 0) xprrlog(0, code);
  std::memcpy(record, libref, 8);
  if (length < 0) length = 0;
  if (length > 32) length = 32;
  int16_t n = static_cast<int16_t>(length);
  std::memcpy(record + 20, &n, sizeof n);
  if (keeps == 0)
    upcase_into(record + 22, name, length);
  else
    std::memcpy(record + 22, name, static_cast<size_t>(length));
}
