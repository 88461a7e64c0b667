// The named switches of the debug text, and the error limit.
#include <cstring>

#include "driver/sqxdrv.h"

namespace {

constexpr int32_t kDebugTextLength = 200;

// Position of the word in the 200 characters of the debug text, or -1.
int32_t find_word(const char* text, const char* word) {
  int32_t n = static_cast<int32_t>(std::strlen(word));
  if (n == 0 || n > kDebugTextLength) return -1;
  // The text may be shorter than 200 characters when it ends in a NUL.
  int32_t len = 0;
  while (len < kDebugTextLength && text[len] != 0) ++len;
  for (int32_t i = 0; i + n <= len; ++i)
    if (std::memcmp(text + i, word, static_cast<size_t>(n)) == 0) return i;
  return -1;
}

}  // namespace

int32_t sqldbg(SQLGCB* gcb, const char* word) {
  if (gcb->debug_text == nullptr) return 0;
  if (find_word(gcb->debug_text, "$all$") >= 0) return 1;
  return find_word(gcb->debug_text, word) >= 0 ? 1 : 0;
}

int32_t sqldbgi(SQLGCB* gcb, const char* word, int32_t fallback) {
  if (gcb->debug_text == nullptr) return fallback;
  int32_t at = find_word(gcb->debug_text, word);
  if (at < 0) return fallback;
  const char* text = gcb->debug_text;
  int32_t i = at + static_cast<int32_t>(std::strlen(word));
  bool negative = false;
  if (i < kDebugTextLength && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= kDebugTextLength || text[i] < '0' || text[i] > '9') return fallback;
  int64_t v = 0;
  while (i < kDebugTextLength && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i++] - '0');
    if (v > INT32_MAX) return fallback;
  }
  return static_cast<int32_t>(negative ? -v : v);
}

int32_t sqlxelr(SQLGCB* gcb) {
  int32_t c = gcb->error_count;
  gcb->error_count = c + 1;
  return c >= gcb->error_limit ? 1 : 0;
}
