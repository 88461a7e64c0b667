// Tuning values (`fishmagic`, `sqlmagk`). SQLMAGIC holds the word MAGIC followed by up to
// eleven numbers, each ended by a comma: the first nine are percentages, the last two row
// counts. Reading stops at the first item that is missing, empty or not a number, and
// every entry from there on keeps its default. Keywords are matched as whole words, so
// NOFORCEINDEX does not switch FORCEINDEX on.
#include "planner/sqlmagic.h"

#include <cctype>
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m040_macro.h"

namespace {

constexpr double kDefaults[11] = {0.1, 0.25, 0.1, 0.15, 0.1, 0.5, 0.33, 0.8, 0.5, 100000, 10000};

// The macro value, released on leaving.
struct macro_value {
  SQLGCB* gcb;
  const char* text = nullptr;
  int32_t length = 0;
  explicit macro_value(SQLGCB* g) : gcb(g) {
    if (xjsymgc(gcb->source_track, "SQLMAGIC", 8, &text, &length, 78, 0) <= 0) {
      text = nullptr;
      length = 0;
    }
  }
  ~macro_value() {
    if (text != nullptr) xjsymfr(gcb->source_track, text);
  }
};

// First position of `word` in text[0, length), or -1.
int32_t find(const char* text, int32_t length, const char* word) {
  const int32_t n = static_cast<int32_t>(std::strlen(word));
  for (int32_t i = 0; i + n <= length; ++i)
    if (std::memcmp(text + i, word, static_cast<size_t>(n)) == 0) return i;
  return -1;
}

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

}  // namespace

double plan_magic_default(int32_t i) { return i >= 0 && i < 11 ? kDefaults[i] : 0; }

void fishmagic(SQLGCB* gcb, plan_magic* record) {
  for (int32_t i = 0; i < 11; ++i) record->m[i] = kDefaults[i];
  macro_value v(gcb);
  const int32_t at = v.text != nullptr ? find(v.text, v.length, "MAGIC") : -1;
  if (at >= 0) {
    const char* p = v.text + at + 5;
    int32_t left = v.length - at - 5;
    for (int32_t i = 0; i < 11 && left > 0; ++i) {
      const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(left)));
      if (comma == nullptr || comma == p) break;
      int32_t word1 = 0, number = 0;
      if (wzrlchr(p, static_cast<int32_t>(comma - p), 0, &word1, &number) != 0) break;
      record->m[i] = i < 9 ? number / 100.0 : static_cast<double>(number);
      left -= static_cast<int32_t>(comma - p) + 1;
      p = comma + 1;
    }
  }
  gcb->plan_magic_factors = record;
}

int32_t sqlmagk(SQLGCB* gcb, const char* keyword) {
  if (keyword == nullptr) return 0;
  macro_value v(gcb);
  if (v.text == nullptr) return 0;
  const int32_t n = static_cast<int32_t>(std::strlen(keyword));
  for (int32_t from = 0; from + n <= v.length;) {
    const int32_t at = find(v.text + from, v.length - from, keyword);
    if (at < 0) return 0;
    const int32_t i = from + at;
    const bool starts = i == 0 || !word_char(v.text[i - 1]);
    const bool ends = i + n == v.length || !word_char(v.text[i + n]);
    if (starts && ends) return 1;
    from = i + 1;
  }
  return 0;
}
