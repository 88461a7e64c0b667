// LIKE and SOUNDS-LIKE matching of module 275. A pattern is prepared once into a list
// of items (any run, any one character, a literal character) and kept under the
// caller's state word until the caller says it changed.
#include <mutex>
#include <string>
#include <vector>

#include "host/abi/m275_match.h"
#include "host/kernel/kernel.h"

namespace qen::host {
namespace {

enum item_kind : uint8_t { kRun, kOne, kChar };
struct item {
  item_kind kind;
  char c;
};
using prepared = std::vector<item>;

std::vector<prepared>& cache() {
  static std::vector<prepared> c;
  return c;
}

prepared prepare(const char* p, int32_t n, const char* escape) {
  while (n > 0 && p[n - 1] == ' ') {
    // A blank after an escape character is literal and stays.
    if (escape && n >= 2 && p[n - 2] == *escape) break;
    --n;
  }
  prepared r;
  for (int32_t i = 0; i < n; ++i) {
    char c = p[i];
    if (escape && c == *escape && i + 1 < n) {
      r.push_back({kChar, p[++i]});
    } else if (c == '%') {
      if (r.empty() || r.back().kind != kRun) r.push_back({kRun, 0});
    } else if (c == '_') {
      r.push_back({kOne, 0});
    } else {
      r.push_back({kChar, c});
    }
  }
  return r;
}

// Greedy matching with one backtracking point per run.
bool match(const prepared& p, const char* t, int32_t n) {
  while (n > 0 && t[n - 1] == ' ') --n;
  size_t pi = 0;
  int32_t ti = 0;
  size_t star = std::string::npos;
  int32_t star_t = 0;
  while (ti < n) {
    if (pi < p.size() && (p[pi].kind == kOne || (p[pi].kind == kChar && p[pi].c == t[ti]))) {
      ++pi;
      ++ti;
    } else if (pi < p.size() && p[pi].kind == kRun) {
      star = pi++;
      star_t = ti;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ti = ++star_t;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi].kind == kRun) ++pi;
  return pi == p.size();
}

int32_t h_sqwlike(const char* text, int32_t length, const char* pattern, int32_t pattern_length, int32_t changed,
                  int32_t* state, const char* escape) {
  if (pattern_length < 0) pattern_length = 0;
  if (length < 0) length = 0;
  if (state == nullptr) return match(prepare(pattern, pattern_length, escape), text, length) ? 1 : 0;
  auto& c = cache();
  if (*state <= 0 || static_cast<size_t>(*state) > c.size()) {
    c.push_back(prepare(pattern, pattern_length, escape));
    *state = static_cast<int32_t>(c.size());
  } else if (changed != 1) {
    c[static_cast<size_t>(*state - 1)] = prepare(pattern, pattern_length, escape);
  }
  return match(c[static_cast<size_t>(*state - 1)], text, length) ? 1 : 0;
}

// The sound code: the first letter, then the digits of the following consonant groups,
// a repeated digit written once (also across H and W), vowels separating repeats.
std::string sound_code(const char* t, int32_t n) {
  static const char* digits = "01230120022455012623010202";  // A..Z
  std::string r;
  char last = 0;
  for (int32_t i = 0; i < n; ++i) {
    char c = t[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c < 'A' || c > 'Z') continue;
    char d = digits[c - 'A'];
    if (r.empty()) {
      r += c;
      last = d;
      continue;
    }
    if (c == 'H' || c == 'W') continue;
    if (d == '0') {
      last = 0;
      continue;
    }
    if (d != last) r += d;
    last = d;
  }
  return r;
}

int32_t h_sqwsndx(const char* a, int32_t a_length, const char* b, int32_t b_length) {
  if (a_length < 0) a_length = 0;
  if (b_length < 0) b_length = 0;
  return sound_code(a, a_length) == sound_code(b, b_length) ? 1 : 0;
}

registrar r([] {
  QEN_PROVIDE(sqwlike, &h_sqwlike);
  QEN_PROVIDE(sqwsndx, &h_sqwsndx);
});

}  // namespace
}  // namespace qen::host
