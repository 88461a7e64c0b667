// Character formats and informats: $w., $CHARw., $Fw., $UPCASEw. and $HEXw.
#include <cstdio>
#include <cstring>

#include "host/formats/format_def.h"

namespace qen::host::fmt {
namespace {

// $, $CHAR and $F (variant 0), $UPCASE (1): the text left-aligned, cut or blank padded.
int32_t w_char(const format_def& f, const char* t, int32_t len, int32_t w, char* out) {
  // A null text or a length of zero or less is written as an empty text, giving a field of blanks.
  put_left(std::string_view(t ? t : "", static_cast<size_t>(t && len > 0 ? len : 0)), w, out);
  // Folding is done on the finished field and touches only the letters a to z; other bytes stay as
  // they are.
  if (f.variant == 1)
    for (int32_t i = 0; i < w; ++i)
      if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
  return 0;
}

// Each byte becomes two hex digits, so "AB" gives 4142. The loop stops once the width is filled;
// with an odd width the last byte's second digit is cut off.
int32_t w_hexc(const format_def&, const char* t, int32_t len, int32_t w, char* out) {
  std::string s;
  for (int32_t i = 0; i < len && static_cast<int32_t>(s.size()) < w; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", static_cast<uint8_t>(t[i]));
    s += b;
  }
  return put_left(s, w, out);
}

// $ (variant 0) drops leading blanks, $CHAR and $F (variant 2) keep them; $UPCASE (1).
int32_t r_char(const format_def& f, const char* t, int32_t len, char* out, int32_t w) {
  int32_t b = 0;
  if (f.variant != 2)
    while (b < len && t[b] == ' ') ++b;
  std::string s(t + b, static_cast<size_t>(len - b > 0 ? len - b : 0));
  // For "$" a field holding just a period reads as blank; the other variants keep the period as
  // text.
  if (f.variant == 0 && s.size() == 1 && s[0] == '.') s = " ";
  if (f.variant == 1) s = upper(s);
  return put_left(s, w, out);
}

int32_t r_hexc(const format_def&, const char* t, int32_t len, char* out, int32_t w) {
  std::string s;
  for (int32_t i = 0; i + 1 < len + 1 && i < len; i += 2) {
    // An odd digit at the end is completed with 0: "414" reads as the bytes 41 and 40 in hex.
    char pair[3] = {t[i], i + 1 < len ? t[i + 1] : '0', 0};
    if (pair[0] == ' ') break;
    // Both characters must be hex digits. One bad pair discards the bytes read so far and leaves a
    // blank field.
    if (std::strspn(pair, "0123456789abcdefABCDEF") != 2) {
      put_left("", w, out);
      return kInvalidData;
    }
    s += static_cast<char>(std::strtol(pair, nullptr, 16));
  }
  return put_left(s, w, out);
}

}  // namespace

extern const char_writer kCharWriter = &w_char;
extern const char_writer kHexCharWriter = &w_hexc;
extern const char_reader kCharReader = &r_char;
extern const char_reader kHexCharReader = &r_hexc;

}  // namespace qen::host::fmt
