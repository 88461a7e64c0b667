// Searches and verification in blank-padded texts.
#include "runtime/wzstsrch.h"

#include <cstring>

// Scans byte texts from the left and reports the 0-based position of the first hit. Bytes are
// compared exactly as they stand, without case folding or special treatment of blanks, and the
// buffers are only read.
int32_t wzstndx(const char* text, int32_t length, const char* pattern, int32_t pattern_length) {
  if (pattern == nullptr) return 0;
  if (pattern_length < 0) pattern_length = static_cast<int32_t>(std::strlen(pattern));
  // This test precedes the one on the text, so an empty pattern gives 0 even when the text is
  // null.
  if (pattern_length == 0) return 0;
  if (text == nullptr || length <= 0 || pattern_length > length) return -1;
  // With length 5 and a pattern of 3 bytes the last start tried is 2, which keeps memcmp inside
  // the text.
  for (int32_t i = 0; i + pattern_length <= length; ++i)
    if (text[i] == pattern[0] && std::memcmp(text + i, pattern, static_cast<size_t>(pattern_length)) == 0)
      return i;
  return -1;
}

int32_t wzstpos(const char* text, int32_t length, char c) {
  if (text == nullptr) return -1;
  for (int32_t i = 0; i < length; ++i)
    if (text[i] == c) return i;
  return -1;
}

int32_t wzstnot(const char* text, int32_t length, char c) {
  if (text == nullptr) return -1;
  for (int32_t i = 0; i < length; ++i)
    if (text[i] != c) return i;
  return -1;
}

int32_t vzsntl(const char* text, int32_t length, char c) { return wzstnot(text, length, c); }

int32_t wzstver(const char* text, int32_t length, const char* set, int32_t set_length) {
  if (text == nullptr || length <= 0) return -1;
  for (int32_t i = 0; i < length; ++i) {
    bool found = false;
    // A null or empty set contains nothing, so the result is then position 0.
    for (int32_t j = 0; set != nullptr && j < set_length; ++j)
      if (set[j] == text[i]) {
        found = true;
        break;
      }
    if (!found) return i;
  }
  return -1;
}
