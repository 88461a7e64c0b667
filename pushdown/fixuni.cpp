// Escaped locale texts: "<Uxxxx>" escapes turned into the session's characters through
// the host's character-set conversion (wzsxadd, wzsxoff).
#include "pushdown/fixuni.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/abi/m004_charset.h"

namespace {

// The code point of an escape at text[i], or -1 when no escape starts there.
int64_t escape_at(const char* text, int32_t length, int32_t i) {
  // An escape is exactly seven characters, so the length test comes first and keeps text[i + 6]
  // inside the text.
  if (i + 7 > length || text[i] != '<' || (text[i + 1] != 'U' && text[i + 1] != 'u') || text[i + 6] != '>') return -1;
  int64_t cp = 0;
  for (int32_t k = i + 2; k < i + 6; ++k) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[k])));
    const char* digit = std::strchr("0123456789ABCDEF", c);
    // strchr also matches the terminating zero of the digit string, so without the test for '\0' a
    // zero byte would pass as a digit of value 16.
    if (c == '\0' || digit == nullptr) return -1;
    cp = cp * 16 + (digit - "0123456789ABCDEF");
  }
  return cp;
}

}  // namespace

int32_t uvalue2native(const char* text, int32_t length, char* out, int32_t out_length, int32_t* status) {
  *status = 0;
  int32_t written = 0;
  // Copies all n bytes or none, so a converted character or a "&#N;" is never cut in the middle;
  // the first refusal ends the conversion.
  auto put = [&](const char* bytes, int32_t n) {
    if (written + n > out_length) {
      *status = kUvalueTruncated;
      return false;
    }
    std::memcpy(out + written, bytes, static_cast<size_t>(n));
    written += n;
    return true;
  };
  for (int32_t i = 0; i < length;) {
    const int64_t cp = escape_at(text, length, i);
    if (cp < 0) {
      // A malformed escape such as "<U00G9>" is not an error: its "<" is copied here and the rest
      // follows byte by byte.
      if (!put(text + i, 1)) break;
      ++i;
      continue;
    }
    i += 7;
    char bytes[16];
    int32_t n = 0;
    if (cp == 0xA4) {
      bytes[n++] = '\x01';
    } else {
      n = wzsxadd(static_cast<uint32_t>(cp), bytes, 4);
      uint32_t back = 0;
      // Converting back exposes a substitute character: the result counts only if all n bytes are
      // read and give cp again. Otherwise U+20AC is written as "&#8364;".
      if (n <= 0 || wzsxoff(bytes, n, &back) != n || back != cp) {
        if (cp == 0xA0) bytes[0] = ' ', n = 1;
        else n = std::snprintf(bytes, sizeof bytes, "&#%lld;", static_cast<long long>(cp));
      }
    }
    if (!put(bytes, n)) break;
  }
  return written;
}

int32_t fixuni(const char* text, int32_t length, char* out, int32_t out_length) {
  // Any "<" counts, so a text with no valid escape still returns 1.
  const bool escaped = length > 0 && std::memchr(text, '<', static_cast<size_t>(length)) != nullptr;
  int32_t written = 0;
  if (escaped) {
    int32_t status = 0;
    written = uvalue2native(text, length, out, out_length, &status);
  } else {
    written = length < out_length ? length : out_length;
    if (written > 0) std::memcpy(out, text, static_cast<size_t>(written));
  }
  if (written < out_length) std::memset(out + written, ' ', static_cast<size_t>(out_length - written));
  return escaped ? 1 : 0;
}
