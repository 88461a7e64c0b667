// Locale texts written with escapes: a locale keeps a character outside the plain set
// as "<U" four hexadecimal digits ">" (U in either case); these routines turn such a
// text into the session's characters before its patterns and names are read.
#pragma once
#include <cstdint>

inline constexpr int32_t kUvalueTruncated = static_cast<int32_t>(0x80002011u);

// Writes text into out with every escape replaced by its character in the session's
// encoding: the number of bytes written. A code point 0xA4 becomes the byte 0x01; one
// that does not come back as itself from the session's characters becomes a blank for
// 0xA0 and "&#N;" (N its decimal value) otherwise. *status is 0, or kUvalueTruncated
// when out had no room for all of it.
int32_t uvalue2native(const char* text, int32_t length, char* out, int32_t out_length, int32_t* status);

// Moves text into out, blank padded: 1 when the text held "<" and was converted with
// uvalue2native, 0 when it was moved unchanged.
int32_t fixuni(const char* text, int32_t length, char* out, int32_t out_length);
