// The multi-byte text services of module 4 for a UTF-8 session: case-insensitive
// comparison and equality, table translation and upper-casing. Folding covers ASCII
// and the Latin-1 letters (two-byte sequences C3 A0..BE fold to C3 80..9E, except the
// division sign); other sequences compare as bytes, which keeps UTF-8 order.
// wzsxadd and wzsxoff convert between code points and the session's characters.
#include <cstring>
#include <string>

#include "host/abi/m004_charset.h"
#include "host/kernel/kernel.h"

namespace qen::host {
namespace {

// Upper-cases one UTF-8 unit at text[i] into out (1 or 2 bytes); returns its length.
int fold_unit(const uint8_t* text, int32_t i, int32_t length, uint8_t out[2]) {
  uint8_t c = text[i];
  if (c < 0x80) {
    out[0] = (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c;
    return 1;
  }
  if (c == 0xC3 && i + 1 < length) {
    uint8_t d = text[i + 1];
    out[0] = c;
    out[1] = (d >= 0xA0 && d <= 0xBE && d != 0xB7) ? static_cast<uint8_t>(d - 0x20) : d;
    return 2;
  }
  out[0] = c;
  return 1;
}

// Folding keeps every sequence's length, so positions in the folded copies are
// positions in the texts.
std::string folded(const char* text, int32_t length) {
  std::string out(text, static_cast<size_t>(length));
  auto u = reinterpret_cast<uint8_t*>(out.data());
  for (int32_t i = 0; i < length;) {
    uint8_t f[2];
    int n = fold_unit(u, i, length, f);
    std::memcpy(u + i, f, static_cast<size_t>(n));
    i += n;
  }
  return out;
}

int32_t compare_folded(const char* a, int32_t a_length, const char* b, int32_t b_length) {
  if (a == nullptr || a_length < 0) a_length = 0;
  if (b == nullptr || b_length < 0) b_length = 0;
  std::string x = folded(a, a_length), y = folded(b, b_length);
  int32_t n = a_length > b_length ? a_length : b_length;
  for (int32_t i = 0; i < n; ++i) {
    auto cx = static_cast<uint8_t>(i < a_length ? x[static_cast<size_t>(i)] : ' ');
    auto cy = static_cast<uint8_t>(i < b_length ? y[static_cast<size_t>(i)] : ' ');
    if (cx != cy) return cx > cy ? i + 1 : -(i + 1);
  }
  return 0;
}

int32_t h_wzsxcmn(const char* a, int32_t a_length, const char* b, int32_t b_length, int32_t) {
  return compare_folded(a, a_length, b, b_length);
}

int32_t h_wzsxeqn(const char* a, int32_t a_length, const char* b, int32_t b_length) {
  if (a_length != b_length) return 0;
  return compare_folded(a, a_length, b, b_length) == 0 ? 1 : 0;
}

int32_t h_wzstrup(char* text, int32_t length) {
  if (text == nullptr) return 0;
  auto u = reinterpret_cast<uint8_t*>(text);
  for (int32_t i = 0; i < length;) {
    uint8_t out[2];
    int n = fold_unit(u, i, length, out);
    std::memcpy(u + i, out, static_cast<size_t>(n));
    i += n;
  }
  return 0;
}

// Tables other than upper case are byte tables; under UTF-8 only ASCII bytes translate,
// so a sequence is never split.
int32_t h_wzsxstl(int32_t table, const char* source, char* destination, int32_t length) {
  if (table < 0 || table > 4) return static_cast<int32_t>(0x8000200Au);
  if (destination != source) std::memmove(destination, source, static_cast<size_t>(length > 0 ? length : 0));
  if (table == 2) return h_wzstrup(destination, length);
  const uint8_t* t = global()->xlt[table];
  for (int32_t i = 0; i < length; ++i) {
    auto c = static_cast<uint8_t>(destination[i]);
    if (c < 0x80 && t[c] < 0x80) destination[i] = static_cast<char>(t[c]);
  }
  return 0;
}

// A code point into the session's characters: UTF-8 under a multi-byte locale, else
// Latin-1 (0 bytes written when it has no such character).
int32_t h_wzsxadd(uint32_t cp, char* out, int32_t room) {
  uint8_t b[4];
  int n = 0;
  if (!global()->locale.multibyte) {
    if (cp > 0xFF) return 0;
    b[n++] = static_cast<uint8_t>(cp);
  } else if (cp < 0x80) {
    b[n++] = static_cast<uint8_t>(cp);
  } else if (cp < 0x800) {
    b[n++] = static_cast<uint8_t>(0xC0 | (cp >> 6));
    b[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    b[n++] = static_cast<uint8_t>(0xE0 | (cp >> 12));
    b[n++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    b[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    b[n++] = static_cast<uint8_t>(0xF0 | (cp >> 18));
    b[n++] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    b[n++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    b[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  } else {
    return 0;
  }
  if (n > room) return 0;
  std::memcpy(out, b, static_cast<size_t>(n));
  return n;
}

// The code point of the first character; returns its length in bytes (0 for none).
int32_t h_wzsxoff(const char* text, int32_t length, uint32_t* cp) {
  if (text == nullptr || length <= 0) return 0;
  auto u = reinterpret_cast<const uint8_t*>(text);
  if (!global()->locale.multibyte || u[0] < 0x80) {
    *cp = u[0];
    return 1;
  }
  int n = u[0] >= 0xF0 ? 4 : u[0] >= 0xE0 ? 3 : u[0] >= 0xC0 ? 2 : 1;
  if (n > length || n == 1) {
    *cp = u[0];
    return 1;
  }
  uint32_t v = u[0] & (0x3F >> (n - 1));
  for (int k = 1; k < n; ++k) v = (v << 6) | (u[k] & 0x3F);
  *cp = v;
  return n;
}

registrar r([] {
  QEN_PROVIDE(wzsxcmn, &h_wzsxcmn);
  QEN_PROVIDE(wzsxeqn, &h_wzsxeqn);
  QEN_PROVIDE(wzsxstl, &h_wzsxstl);
  QEN_PROVIDE(wzstrup, &h_wzstrup);
  QEN_PROVIDE(wzsxadd, &h_wzsxadd);
  QEN_PROVIDE(wzsxoff, &h_wzsxoff);
});

}  // namespace
}  // namespace qen::host
