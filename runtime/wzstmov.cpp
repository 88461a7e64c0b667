// Copies of texts into fixed-length fields and concatenation of pieces into a field.
#include "runtime/wzstmov.h"

#include <cstdarg>
#include <cstring>

// Assembles byte texts in a caller's buffer of fixed size and cuts off what does not fit. In two
// of the routines a negative field length selects a NUL-terminated result, with one byte held back
// for the terminator; otherwise the unused room is filled with blanks. The returned counts leave
// out both padding and NUL.
int32_t wzstmov(const char* source, int32_t source_length, char* destination, int32_t destination_length) {
  if (destination == nullptr) return 0;
  bool nul_form = destination_length < 0;
  // A length of -10 gives room for 9 bytes, so the NUL lands at index 9 at the latest.
  int32_t room = nul_form ? -destination_length - 1 : destination_length;
  if (source == nullptr || source_length < 0) source_length = 0;
  int32_t n = source_length < room ? source_length : room;
  if (n > 0) std::memmove(destination, source, static_cast<size_t>(n));
  if (nul_form) {
    destination[n] = 0;
  } else if (room > n) {
    std::memset(destination + n, ' ', static_cast<size_t>(room - n));
  }
  return n;
}

int32_t vzmp(const char* source, int32_t source_length, char* destination, int32_t destination_length) {
  if (destination == nullptr || destination_length <= 0) return 0;
  if (source == nullptr || source_length < 0) source_length = 0;
  int32_t n = source_length < destination_length ? source_length : destination_length;
  if (n > 0) std::memmove(destination, source, static_cast<size_t>(n));
  if (destination_length > n) std::memset(destination + n, ' ', static_cast<size_t>(destination_length - n));
  return n;
}

int32_t wzstcat(char* destination, int32_t field_length, int32_t separator, int32_t count, ...) {
  bool nul_form = field_length < 0;
  // For a negative d, ~d equals -d - 1, the same room that wzstmov computes.
  int32_t room = nul_form ? ~field_length : field_length;
  int32_t used = 0;
  va_list args;
  va_start(args, count);
  // A full field ends the loop early, and the remaining argument pairs are simply not fetched.
  for (int32_t i = 0; i < count && used < room; ++i) {
    const char* text = va_arg(args, const char*);
    int32_t length = va_arg(args, int32_t);
    if (length > 0 && text != nullptr) {
      int32_t n = length < room - used ? length : room - used;
      std::memmove(destination + used, text, static_cast<size_t>(n));
      used += n;
    }
    // A skipped empty piece still gets its separator: "a", "" and "b" with a comma give "a,,b".
    // The last piece gets none.
    if (separator >= 0 && i + 1 < count && used < room) destination[used++] = static_cast<char>(separator);
  }
  va_end(args);
  if (nul_form) {
    destination[used] = 0;
  } else if (room > used) {
    std::memset(destination + used, ' ', static_cast<size_t>(room - used));
  }
  return used;
}
