// The host's function library (module 38): descriptors by name and the evaluation of
// each function over the argument block. Missing arguments give missing results; an
// argument outside a function's domain gives a missing (or blank) result and the code
// of an invalid argument, which the caller turns into a note naming the argument.
#include "host/functions/library.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/abi/m004_charset.h"
#include "host/abi/m030_formats.h"
#include "host/abi/m155_datetime.h"
#include "host/datetime/calendar.h"
#include "host/formats/format_def.h"
#include "host/functions/intervals.h"
#include "host/functions/probability.h"
#include "host/kernel/kernel.h"

namespace qen::host::fn {
namespace {

// One call as the routines see it.
struct call {
  fn_args* a;
  void* result;
  bool character_result;
  int n() const { return a->count > 0 ? a->count - 1 : 0; }
  bool numeric(int i) const { return a->slot[i].code == 1 || a->slot[i].code == 5; }
  double num(int i) const {
    if (!numeric(i) || a->slot[i].value == nullptr) return cal::missing();
    double v;
    std::memcpy(&v, a->slot[i].value, 8);
    return v;
  }
  bool miss(int i) const { return cal::is_missing(num(i)); }
  std::string_view text(int i) const {
    if (numeric(i) || a->slot[i].value == nullptr) return {};
    auto* t = static_cast<const fn_text*>(a->slot[i].value);
    return t->text ? std::string_view(t->text, t->length) : std::string_view();
  }
  // Any argument as text: numbers as BEST12. without blanks.
  std::string any_text(int i) const {
    if (!numeric(i)) return std::string(text(i));
    double v = num(i);
    char b[12];
    zfmb(v, b);
    std::string s(b, 12);
    size_t f = s.find_first_not_of(' ');
    return f == std::string::npos ? "" : s.substr(f);
  }
  int32_t put(double v) const {
    std::memcpy(result, &v, 8);
    return 0;
  }
  int32_t put(std::string_view s) const {
    auto* t = static_cast<fn_text*>(result);
    size_t n = std::min<size_t>(s.size(), t->capacity);
    if (n) std::memmove(t->text, s.data(), n);
    if (t->capacity > n) std::memset(t->text + n, ' ', t->capacity - n);
    t->length = t->capacity;
    return 0;
  }
  int32_t missing() const { return character_result ? put(std::string_view()) : put(cal::missing()); }
  // Argument i (from 1) is outside the function's domain.
  int32_t bad(int i) const {
    missing();
    a->slot[i].flags |= 0x1;
    return kFnBadArgument + i;
  }
};

using routine = int32_t (*)(const call& c);

struct entry {
  const char* name;
  int16_t min_args, max_args;
  uint32_t flags;
  uint32_t arg_types;
  routine run;
};

constexpr uint32_t N = 1, C = 2, A = 3;
constexpr uint32_t types(std::initializer_list<uint32_t> t) {
  uint32_t v = 0;
  int s = 0;
  for (uint32_t x : t) {
    v |= x << s;
    s += 3;
  }
  return v;
}
constexpr uint32_t kChar = kFnCharacter;

// Numeric functions of one argument with a domain check.
template <double (*F)(double), bool (*Ok)(double)>
int32_t unary(const call& c) {
  if (c.miss(1)) return c.missing();
  double x = c.num(1);
  if (!Ok(x)) return c.bad(1);
  double r = F(x);
  if (!std::isfinite(r)) return c.bad(1);
  return c.put(r);
}
bool any(double) { return true; }
bool nonneg(double x) { return x >= 0; }
bool positive(double x) { return x > 0; }
bool unit(double x) { return x >= -1 && x <= 1; }
bool gamma_ok(double x) { return !(x <= 0 && x == std::floor(x)); }
double sign_of(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
double int_of(double x) { return std::trunc(x); }
double fuzz_of(double x) {
  double r = std::round(x);
  return std::fabs(x - r) <= 1e-12 ? r : x;
}
double log2_of(double x) { return std::log2(x); }

int32_t f_round(const call& c) {
  if (c.miss(1) || (c.n() > 1 && c.miss(2))) return c.missing();
  double x = c.num(1), u = c.n() > 1 ? c.num(2) : 1.0;
  if (u < 0) return c.bad(2);
  if (u == 0) return c.put(x);
  double q = x / u;
  // Round half away from zero, forgiving the representation error of q.
  double r = std::round(q * (1 + 1e-15));
  double v = r * u;
  // A unit like 0.01 leaves binary noise: cut it by printing to 15 digits.
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", v);
  return c.put(std::strtod(b, nullptr));
}

int32_t f_mod(const call& c) {
  if (c.miss(1) || c.miss(2)) return c.missing();
  double y = c.num(2);
  if (y == 0) return c.bad(2);
  return c.put(std::fmod(c.num(1), y));
}

// Statistics over the non-missing arguments.
template <int K>
int32_t stat(const call& c) {
  std::vector<double> v;
  int missing = 0;
  for (int i = 1; i <= c.n(); ++i) {
    if (c.miss(i)) ++missing;
    else v.push_back(c.num(i));
  }
  double n = static_cast<double>(v.size());
  if (K == 3) return c.put(n);                       // N
  if (K == 4) return c.put(static_cast<double>(missing));  // NMISS
  if (v.empty()) return c.missing();
  double sum = 0, mn = v[0], mx = v[0];
  for (double x : v) {
    sum += x;
    mn = std::min(mn, x);
    mx = std::max(mx, x);
  }
  double mean = sum / n;
  double css = 0, uss = 0, m3 = 0, m4 = 0;
  for (double x : v) {
    css += (x - mean) * (x - mean);
    uss += x * x;
  }
  switch (K) {
    case 0: return c.put(sum);
    case 1: return c.put(mean);
    case 2: return c.put(mn);
    case 5: return c.put(mx);
    case 6: return c.put(mx - mn);
    case 7: return n < 2 ? c.missing() : c.put(css / (n - 1));                  // VAR
    case 8: return n < 2 ? c.missing() : c.put(std::sqrt(css / (n - 1)));       // STD
    case 9: return c.put(css);
    case 10: return c.put(uss);
    case 11: return n < 2 || mean == 0 ? c.missing() : c.put(100 * std::sqrt(css / (n - 1)) / mean);  // CV
    case 12: return n < 2 ? c.missing() : c.put(std::sqrt(css / (n - 1)) / std::sqrt(n));            // STDERR
    case 13: {  // SKEWNESS
      if (n < 3) return c.missing();
      double s = std::sqrt(css / (n - 1));
      if (s == 0) return c.missing();
      for (double x : v) m3 += std::pow((x - mean) / s, 3);
      return c.put(n / ((n - 1) * (n - 2)) * m3);
    }
    case 14: {  // KURTOSIS
      if (n < 4) return c.missing();
      double s = std::sqrt(css / (n - 1));
      if (s == 0) return c.missing();
      for (double x : v) m4 += std::pow((x - mean) / s, 4);
      return c.put(n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * m4 - 3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3)));
    }
  }
  return c.missing();
}

// Dates and times.
int32_t f_today(const call& c) { return c.put(static_cast<double>(ztoday())); }
int32_t f_time(const call& c) { return c.put(static_cast<double>(ztime())); }
int32_t f_datetime(const call& c) { return c.put(std::floor(wzdttme())); }
int32_t f_mdy(const call& c) {
  if (c.miss(1) || c.miss(2) || c.miss(3)) return c.missing();
  double m = c.num(1), d = c.num(2), y = c.num(3);
  if (y >= 0 && y < 100) {
    int cutoff = fmt::year_cutoff();
    y += cutoff - cutoff % 100 + (y < cutoff % 100 ? 100 : 0);
  }
  double r = zmdy(static_cast<int32_t>(m), static_cast<int32_t>(d), static_cast<int32_t>(y));
  if (cal::is_missing(r) || m != std::floor(m) || d != std::floor(d)) return c.bad(1);
  return c.put(r);
}
template <int Part, bool Datetime>
int32_t date_part(const call& c) {
  if (c.miss(1)) return c.missing();
  double v = c.num(1);
  double day = Datetime ? cal::day_of_datetime(v) : std::floor(v);
  if (std::fabs(day) > 3.0e6) return c.bad(1);
  cal::date_parts p = cal::parts_of(static_cast<int64_t>(day));
  switch (Part) {
    case 0: return c.put(static_cast<double>(p.year));
    case 1: return c.put(p.month);
    case 2: return c.put(p.day);
    case 3: return c.put(p.quarter);
    case 4: return c.put(p.weekday);
    case 5: return c.put(static_cast<double>((p.year % 100) * 1000 + p.day_of_year));  // JULDATE
  }
  return c.missing();
}
template <int Part>
int32_t time_part(const call& c) {
  if (c.miss(1)) return c.missing();
  double v = c.num(1);
  if (Part == 0) return c.put(zhour(v));
  if (Part == 1) return c.put(zminute(v));
  return c.put(zsecond(v));
}
int32_t f_datepart(const call& c) { return c.miss(1) ? c.missing() : c.put(cal::day_of_datetime(c.num(1))); }
int32_t f_timepart(const call& c) { return c.miss(1) ? c.missing() : c.put(cal::second_of_day(c.num(1))); }
int32_t f_dhms(const call& c) {
  for (int i = 1; i <= 4; ++i)
    if (c.miss(i)) return c.missing();
  return c.put(c.num(1) * 86400.0 + c.num(2) * 3600.0 + c.num(3) * 60.0 + c.num(4));
}
int32_t f_hms(const call& c) {
  for (int i = 1; i <= 3; ++i)
    if (c.miss(i)) return c.missing();
  return c.put(c.num(1) * 3600.0 + c.num(2) * 60.0 + c.num(3));
}
int32_t f_yyq(const call& c) {
  if (c.miss(1) || c.miss(2)) return c.missing();
  double q = c.num(2);
  if (q < 1 || q > 4 || q != std::floor(q)) return c.bad(2);
  double r = zmdy(static_cast<int32_t>(q) * 3 - 2, 1, static_cast<int32_t>(c.num(1)));
  return cal::is_missing(r) ? c.bad(1) : c.put(r);
}
int32_t f_datejul(const call& c) {
  if (c.miss(1)) return c.missing();
  auto v = static_cast<int64_t>(c.num(1));
  int64_t y = v / 1000, doy = v % 1000;
  if (y < 100) y += y < 20 ? 2000 : 1900;
  int32_t m, d;
  if (zymdjul(static_cast<int32_t>(y * 1000 + doy), &m, &d) != 0) return c.bad(1);
  return c.put(zmdy(m, d, static_cast<int32_t>(y)));
}
int32_t f_intck(const call& c) {
  if (c.miss(2) || c.miss(3)) return c.missing();
  double r;
  if (!interval_count(c.text(1), c.num(2), c.num(3), &r)) return c.bad(1);
  return c.put(r);
}
int32_t f_intnx(const call& c) {
  if (c.miss(2) || c.miss(3)) return c.missing();
  std::string_view align = c.n() > 3 ? c.text(4) : std::string_view("B");
  double r;
  int bad = interval_advance(c.text(1), c.num(2), c.num(3), align, &r);
  if (bad) return c.bad(bad);
  return c.put(r);
}
int32_t f_monotonic(const call& c) {
  static double counter = 0;
  return c.put(++counter);
}

// Character functions.
std::string_view strip_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
std::string_view strip_both(std::string_view s) {
  s = strip_right(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}
// Under a multi-byte locale case goes by characters (the character-set services).
int32_t f_upcase(const call& c) {
  std::string s(c.text(1));
  if (global()->locale.multibyte) {
    wzstrup(s.data(), static_cast<int32_t>(s.size()));
    return c.put(s);
  }
  for (char& ch : s) ch = static_cast<char>(global()->upcase[static_cast<uint8_t>(ch)]);
  return c.put(s);
}
int32_t f_lowcase(const call& c) {
  std::string s(c.text(1));
  bool mb = global()->locale.multibyte != 0;
  for (size_t i = 0; i < s.size(); ++i) {
    auto u = static_cast<uint8_t>(s[i]);
    if (mb && u == 0xC3 && i + 1 < s.size()) {
      auto v = static_cast<uint8_t>(s[i + 1]);
      if (v >= 0x80 && v <= 0x9E && v != 0x97) s[i + 1] = static_cast<char>(v + 0x20);
      ++i;
    } else if (!mb || u < 0x80) {
      s[i] = static_cast<char>(global()->xlt[1][u]);
    }
  }
  return c.put(s);
}
// LENGTH: the length without trailing blanks, 1 for an all-blank text.
int32_t f_length(const call& c) {
  size_t n = strip_right(c.text(1)).size();
  return c.put(static_cast<double>(n ? n : 1));
}
int32_t f_index(const call& c) {
  std::string_view s = c.text(1), p = strip_right(c.text(2));
  if (p.empty()) return c.put(0.0);
  size_t k = s.find(p);
  return c.put(k == std::string_view::npos ? 0.0 : static_cast<double>(k + 1));
}
int32_t f_indexc(const call& c) {
  std::string_view s = c.text(1);
  for (size_t k = 0; k < s.size(); ++k)
    for (int i = 2; i <= c.n(); ++i)
      if (c.text(i).find(s[k]) != std::string_view::npos) return c.put(static_cast<double>(k + 1));
  return c.put(0.0);
}
int32_t f_verify(const call& c) {
  std::string_view s = c.text(1);
  for (size_t k = 0; k < s.size(); ++k) {
    bool found = false;
    for (int i = 2; i <= c.n() && !found; ++i) found = c.text(i).find(s[k]) != std::string_view::npos;
    if (!found) return c.put(static_cast<double>(k + 1));
  }
  return c.put(0.0);
}
// SCAN(text, n [, delimiters]): the n-th word; a negative n counts from the end.
int32_t f_scan(const call& c) {
  if (c.miss(2)) return c.missing();
  std::string_view s = c.text(1);
  std::string delims = c.n() > 2 ? std::string(c.text(3)) : std::string(" !$%&()*+,-./;<^|");
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && delims.find(s[i]) != std::string::npos) ++i;
    size_t j = i;
    while (j < s.size() && delims.find(s[j]) == std::string::npos) ++j;
    if (j > i) words.push_back(s.substr(i, j - i));
    i = j;
  }
  auto k = static_cast<long long>(c.num(2));
  if (k == 0) return c.bad(2);
  long long idx = k > 0 ? k - 1 : static_cast<long long>(words.size()) + k;
  if (idx < 0 || idx >= static_cast<long long>(words.size())) return c.put(std::string_view());
  return c.put(words[static_cast<size_t>(idx)]);
}
int32_t f_substr(const call& c) {
  std::string_view s = c.text(1);
  if (c.miss(2) || (c.n() > 2 && c.miss(3))) return c.bad(2);
  auto start = static_cast<long long>(c.num(2));
  long long len = c.n() > 2 ? static_cast<long long>(c.num(3)) : static_cast<long long>(s.size()) - start + 1;
  if (start < 1 || start > static_cast<long long>(s.size())) return c.bad(2);
  if (len < 0 || start + len - 1 > static_cast<long long>(s.size())) {
    if (c.n() > 2) return c.bad(3);
  }
  return c.put(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(std::max(0LL, len))));
}
int32_t f_trim(const call& c) { return c.put(strip_right(c.text(1))); }
int32_t f_strip(const call& c) { return c.put(strip_both(c.text(1))); }
int32_t f_left(const call& c) {
  std::string_view s = c.text(1);
  size_t b = s.find_first_not_of(' ');
  return c.put(b == std::string_view::npos ? std::string_view() : s.substr(b));
}
int32_t f_right(const call& c) {
  std::string_view s = c.text(1);
  std::string_view t = strip_right(s);
  std::string r(s.size() - t.size(), ' ');
  r += t;
  return c.put(r);
}
int32_t f_compress(const call& c) {
  std::string_view s = c.text(1);
  std::string chars = c.n() > 1 ? std::string(c.text(2)) : " ";
  std::string r;
  for (char ch : s)
    if (chars.find(ch) == std::string::npos) r += ch;
  return c.put(r);
}
// CATX(separator, item, ...): the items without leading and trailing blanks, the empty
// ones left out, joined by the separator (its trailing blanks kept).
int32_t f_catx(const call& c) {
  std::string sep(c.text(1));
  std::string r;
  bool first = true;
  for (int i = 2; i <= c.n(); ++i) {
    if (c.numeric(i) && c.miss(i)) continue;
    std::string item(strip_both(c.any_text(i)));
    if (item.empty()) continue;
    if (!first) r += sep;
    r += item;
    first = false;
  }
  return c.put(r);
}
template <int K>  // 0 CAT, 1 CATS, 2 CATT
int32_t f_cat(const call& c) {
  std::string r;
  for (int i = 1; i <= c.n(); ++i) {
    std::string item = c.any_text(i);
    if (K == 1) item = std::string(strip_both(item));
    if (K == 2) item = std::string(strip_right(item));
    r += item;
  }
  return c.put(r);
}
int32_t f_repeat(const call& c) {
  if (c.miss(2)) return c.missing();
  double n = c.num(2);
  if (n < 0) return c.bad(2);
  std::string r;
  std::string_view s = c.text(1);
  for (int i = 0; i <= static_cast<int>(std::min(n, 32767.0)) && r.size() < 32767; ++i) r += s;
  return c.put(r);
}
int32_t f_reverse(const call& c) {
  std::string r(c.text(1));
  std::reverse(r.begin(), r.end());
  return c.put(r);
}
// TRANSLATE(text, to-1, from-1, ...): pairs applied in order, the first pair that
// names a character wins; a shorter to-list gives blanks.
int32_t f_translate(const call& c) {
  std::string r(c.text(1));
  for (char& ch : r) {
    for (int i = 2; i + 1 <= c.n(); i += 2) {
      std::string_view to = c.text(i), from = c.text(i + 1);
      size_t k = from.find(ch);
      if (k != std::string_view::npos) {
        ch = k < to.size() ? to[k] : ' ';
        break;
      }
    }
  }
  return c.put(r);
}
int32_t f_tranwrd(const call& c) {
  std::string s(c.text(1));
  std::string_view from = strip_right(c.text(2)), to = c.text(3);
  if (from.empty()) return c.bad(2);
  std::string r;
  size_t i = 0;
  while (i < s.size()) {
    size_t k = s.find(from, i);
    if (k == std::string::npos) {
      r += s.substr(i);
      break;
    }
    r += s.substr(i, k - i);
    r += to;
    i = k + from.size();
  }
  return c.put(r);
}
int32_t f_byte(const call& c) {
  if (c.miss(1)) return c.missing();
  double v = c.num(1);
  if (v < 0 || v > 255) return c.bad(1);
  char ch = static_cast<char>(static_cast<int>(v));
  return c.put(std::string_view(&ch, 1));
}
int32_t f_rank(const call& c) {
  std::string_view s = c.text(1);
  return c.put(s.empty() ? 0.0 : static_cast<double>(static_cast<uint8_t>(s[0])));
}
int32_t f_coalesce(const call& c) {
  for (int i = 1; i <= c.n(); ++i)
    if (!c.miss(i)) return c.put(c.num(i));
  return c.missing();
}
int32_t f_coalescec(const call& c) {
  for (int i = 1; i <= c.n(); ++i)
    if (!strip_right(c.text(i)).empty()) return c.put(c.text(i));
  return c.put(std::string_view());
}

// Distributions; a parameter outside its domain is an invalid argument.
bool all_present(const call& c) {
  for (int i = 1; i <= c.n(); ++i)
    if (c.miss(i)) return false;
  return true;
}
double chi_cdf(double x, const double* p) { return gamma_p(p[0] / 2, x / 2); }
double t_cdf(double x, const double* p) {
  double df = p[0], b = beta_i(df / (df + x * x), df / 2, 0.5) / 2;
  return x >= 0 ? 1 - b : b;
}
double f_cdf(double x, const double* p) { return x <= 0 ? 0 : beta_i(p[0] * x / (p[0] * x + p[1]), p[0] / 2, p[1] / 2); }
double gam_cdf(double x, const double* p) { return gamma_p(p[0], x); }
double beta_cdf(double x, const double* p) { return beta_i(x, p[0], p[1]); }
int32_t put_finite(const call& c, double r, int bad_arg) { return std::isfinite(r) ? c.put(r) : c.bad(bad_arg); }

int32_t f_probnorm(const call& c) { return c.miss(1) ? c.missing() : c.put(normal_cdf(c.num(1))); }
int32_t f_probit(const call& c) {
  if (c.miss(1)) return c.missing();
  double p = c.num(1);
  return p > 0 && p < 1 ? c.put(normal_quantile(p)) : c.bad(1);
}
int32_t f_probchi(const call& c) {
  if (!all_present(c)) return c.missing();
  if (c.num(2) <= 0) return c.bad(2);
  double p[] = {c.num(2)};
  return c.put(c.num(1) <= 0 ? 0 : chi_cdf(c.num(1), p));
}
int32_t f_probt(const call& c) {
  if (!all_present(c)) return c.missing();
  if (c.num(2) <= 0) return c.bad(2);
  double p[] = {c.num(2)};
  return c.put(t_cdf(c.num(1), p));
}
int32_t f_probf(const call& c) {
  if (!all_present(c)) return c.missing();
  if (c.num(2) <= 0) return c.bad(2);
  if (c.num(3) <= 0) return c.bad(3);
  double p[] = {c.num(2), c.num(3)};
  return c.put(f_cdf(c.num(1), p));
}
int32_t f_probgam(const call& c) {
  if (!all_present(c)) return c.missing();
  if (c.num(2) <= 0) return c.bad(2);
  return c.put(c.num(1) <= 0 ? 0 : gamma_p(c.num(2), c.num(1)));
}
int32_t f_probbeta(const call& c) {
  if (!all_present(c)) return c.missing();
  if (c.num(1) < 0 || c.num(1) > 1) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  if (c.num(3) <= 0) return c.bad(3);
  return c.put(beta_i(c.num(1), c.num(2), c.num(3)));
}
// PROBBNML(p, n, m): P(X <= m) for X binomial(n, p).
int32_t f_probbnml(const call& c) {
  if (!all_present(c)) return c.missing();
  double p = c.num(1), n = c.num(2), m = std::floor(c.num(3));
  if (p < 0 || p > 1) return c.bad(1);
  if (n < 1 || n != std::floor(n)) return c.bad(2);
  if (m < 0 || m > n) return c.bad(3);
  if (m >= n || p == 0) return c.put(1.0);
  if (p == 1) return c.put(0.0);
  return c.put(beta_i(1 - p, n - m, m + 1));
}
// POISSON(mean, n): P(X <= n).
int32_t f_poisson(const call& c) {
  if (!all_present(c)) return c.missing();
  double mu = c.num(1), n = std::floor(c.num(2));
  if (mu < 0) return c.bad(1);
  if (n < 0) return c.bad(2);
  return c.put(mu == 0 ? 1.0 : 1 - gamma_p(n + 1, mu));
}
int32_t f_cinv(const call& c) {
  if (!all_present(c)) return c.missing();
  if (!(c.num(1) > 0 && c.num(1) < 1)) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  double p[] = {c.num(2)};
  return put_finite(c, invert(&chi_cdf, p, c.num(1), 0, std::fmax(1.0, c.num(2)) * 4), 1);
}
int32_t f_tinv(const call& c) {
  if (!all_present(c)) return c.missing();
  if (!(c.num(1) > 0 && c.num(1) < 1)) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  double p[] = {c.num(2)}, q = c.num(1);
  double r = q >= 0.5 ? invert(&t_cdf, p, q, 0, 16) : -invert(&t_cdf, p, 1 - q, 0, 16);
  return put_finite(c, r, 1);
}
int32_t f_finv(const call& c) {
  if (!all_present(c)) return c.missing();
  if (!(c.num(1) > 0 && c.num(1) < 1)) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  if (c.num(3) <= 0) return c.bad(3);
  double p[] = {c.num(2), c.num(3)};
  return put_finite(c, invert(&f_cdf, p, c.num(1), 0, 16), 1);
}
int32_t f_gaminv(const call& c) {
  if (!all_present(c)) return c.missing();
  if (!(c.num(1) > 0 && c.num(1) < 1)) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  double p[] = {c.num(2)};
  return put_finite(c, invert(&gam_cdf, p, c.num(1), 0, std::fmax(1.0, c.num(2)) * 4), 1);
}
int32_t f_betainv(const call& c) {
  if (!all_present(c)) return c.missing();
  if (!(c.num(1) > 0 && c.num(1) < 1)) return c.bad(1);
  if (c.num(2) <= 0) return c.bad(2);
  if (c.num(3) <= 0) return c.bad(3);
  double p[] = {c.num(2), c.num(3)};
  return put_finite(c, invert(&beta_cdf, p, c.num(1), 0, 1), 1);
}
int32_t f_digamma(const call& c) {
  if (c.miss(1)) return c.missing();
  double x = c.num(1);
  if (x <= 0 && x == std::floor(x)) return c.bad(1);
  if (x < 0) return c.put(digamma(1 - x) - M_PI / std::tan(M_PI * x));
  return c.put(digamma(x));
}
// TRUNC(x, length): the number as stored in length bytes (3..8).
int32_t f_trunc(const call& c) {
  if (c.miss(1) || c.miss(2)) return c.missing();
  double n = c.num(2);
  if (n < 3 || n > 8) return c.bad(2);
  double x = c.num(1);
  uint8_t b[8];
  std::memcpy(b, &x, 8);
  int keep = static_cast<int>(n);
  for (int i = 0; i < 8 - keep; ++i) b[i] = 0;   // little-endian: the low mantissa bytes first
  std::memcpy(&x, b, 8);
  return c.put(x);
}
int32_t f_collate(const call& c) {
  if (c.miss(1)) return c.missing();
  double a = c.num(1), b = c.n() > 1 && !c.miss(2) ? c.num(2) : 255;
  if (a < 0 || a > 255) return c.bad(1);
  if (b < a) return c.put(std::string_view());
  std::string r;
  for (int i = static_cast<int>(a); i <= static_cast<int>(std::fmin(b, 255)); ++i) r += static_cast<char>(i);
  return c.put(r);
}

const std::vector<entry>& table() {
  static const std::vector<entry> t = [] {
    std::vector<entry> v = {
      {"ABS", 1, 1, 0, N, &unary<std::fabs, any>},
      {"ARCOS", 1, 1, 0, N, &unary<std::acos, unit>},
      {"ARSIN", 1, 1, 0, N, &unary<std::asin, unit>},
      {"ATAN", 1, 1, 0, N, &unary<std::atan, any>},
      {"BYTE", 1, 1, kChar | kFnLength1, N, &f_byte},
      {"CAT", 1, 32767, kChar | kFnLength200, A, &f_cat<0>},
      {"CATS", 1, 32767, kChar | kFnLength200, A, &f_cat<1>},
      {"CATT", 1, 32767, kChar | kFnLength200, A, &f_cat<2>},
      {"CATX", 2, 32767, kChar | kFnLength200, types({C, A}), &f_catx},
      {"CEIL", 1, 1, 0, N, &unary<std::ceil, any>},
      {"COALESCE", 1, 32767, 0, N, &f_coalesce},
      {"COALESCEC", 1, 32767, kChar | kFnLength200, C, &f_coalescec},
      {"COMPRESS", 1, 2, kChar | kFnLengthArg1, C, &f_compress},
      {"COS", 1, 1, 0, N, &unary<std::cos, any>},
      {"COSH", 1, 1, 0, N, &unary<std::cosh, any>},
      {"CSS", 1, 32767, 0, N, &stat<9>},
      {"CV", 1, 32767, 0, N, &stat<11>},
      {"DATE", 0, 0, 0, N, &f_today},
      {"DATEJUL", 1, 1, 0, N, &f_datejul},
      {"DATEPART", 1, 1, 0, N, &f_datepart},
      {"DATETIME", 0, 0, 0, N, &f_datetime},
      {"DAY", 1, 1, 0, N, &date_part<2, false>},
      {"DHMS", 4, 4, 0, N, &f_dhms},
      {"DTEXTDAY", 1, 1, 0, N, &date_part<2, true>},
      {"DTEXTMONTH", 1, 1, 0, N, &date_part<1, true>},
      {"DTEXTWEEKDAY", 1, 1, 0, N, &date_part<4, true>},
      {"DTEXTYEAR", 1, 1, 0, N, &date_part<0, true>},
      {"ERF", 1, 1, 0, N, &unary<std::erf, any>},
      {"ERFC", 1, 1, 0, N, &unary<std::erfc, any>},
      {"EXP", 1, 1, 0, N, &unary<std::exp, any>},
      {"FLOOR", 1, 1, 0, N, &unary<std::floor, any>},
      {"FUZZ", 1, 1, 0, N, &unary<fuzz_of, any>},
      {"GAMMA", 1, 1, 0, N, &unary<std::tgamma, gamma_ok>},
      {"HMS", 3, 3, 0, N, &f_hms},
      {"HOUR", 1, 1, 0, N, &time_part<0>},
      {"INDEX", 2, 2, 0, C, &f_index},
      {"INDEXC", 2, 32767, 0, C, &f_indexc},
      {"INT", 1, 1, 0, N, &unary<int_of, any>},
      {"INTCK", 3, 3, 0, types({C, N}), &f_intck},
      {"INTNX", 3, 4, 0, types({C, N, N, C}), &f_intnx},
      {"JULDATE", 1, 1, 0, N, &date_part<5, false>},
      {"KURTOSIS", 1, 32767, 0, N, &stat<14>},
      {"LEFT", 1, 1, kChar | kFnLengthArg1, C, &f_left},
      {"LENGTH", 1, 1, 0, C, &f_length},
      {"LGAMMA", 1, 1, 0, N, &unary<std::lgamma, positive>},
      {"LOG", 1, 1, 0, N, &unary<std::log, positive>},
      {"LOG10", 1, 1, 0, N, &unary<std::log10, positive>},
      {"LOG2", 1, 1, 0, N, &unary<log2_of, positive>},
      {"LOWCASE", 1, 1, kChar | kFnLengthArg1, C, &f_lowcase},
      {"MAX", 1, 32767, 0, N, &stat<5>},
      {"MDY", 3, 3, 0, N, &f_mdy},
      {"MEAN", 1, 32767, 0, N, &stat<1>},
      {"MIN", 1, 32767, 0, N, &stat<2>},
      {"MINUTE", 1, 1, 0, N, &time_part<1>},
      {"MOD", 2, 2, 0, N, &f_mod},
      {"MONOTONIC", 0, 0, 0, N, &f_monotonic},
      {"MONTH", 1, 1, 0, N, &date_part<1, false>},
      {"N", 1, 32767, 0, N, &stat<3>},
      {"NMISS", 1, 32767, 0, N, &stat<4>},
      {"QTR", 1, 1, 0, N, &date_part<3, false>},
      {"RANGE", 1, 32767, 0, N, &stat<6>},
      {"RANK", 1, 1, 0, C, &f_rank},
      {"REPEAT", 2, 2, kChar | kFnLength200, types({C, N}), &f_repeat},
      {"REVERSE", 1, 1, kChar | kFnLengthArg1, C, &f_reverse},
      {"RIGHT", 1, 1, kChar | kFnLengthArg1, C, &f_right},
      {"ROUND", 1, 2, 0, N, &f_round},
      {"SCAN", 2, 3, kChar | kFnLength200, types({C, N, C}), &f_scan},
      {"SECOND", 1, 1, 0, N, &time_part<2>},
      {"SIGN", 1, 1, 0, N, &unary<sign_of, any>},
      {"SIN", 1, 1, 0, N, &unary<std::sin, any>},
      {"SINH", 1, 1, 0, N, &unary<std::sinh, any>},
      {"SKEWNESS", 1, 32767, 0, N, &stat<13>},
      {"SQRT", 1, 1, 0, N, &unary<std::sqrt, nonneg>},
      {"STD", 1, 32767, 0, N, &stat<8>},
      {"STDERR", 1, 32767, 0, N, &stat<12>},
      {"STRIP", 1, 1, kChar | kFnLengthArg1, C, &f_strip},
      {"SUBSTR", 2, 3, kChar | kFnLengthArg1, types({C, N}), &f_substr},
      {"SUM", 1, 32767, 0, N, &stat<0>},
      {"TAN", 1, 1, 0, N, &unary<std::tan, any>},
      {"TANH", 1, 1, 0, N, &unary<std::tanh, any>},
      {"TIME", 0, 0, 0, N, &f_time},
      {"TIMEPART", 1, 1, 0, N, &f_timepart},
      {"TODAY", 0, 0, 0, N, &f_today},
      {"TRANSLATE", 3, 32767, kChar | kFnLengthArg1, C, &f_translate},
      {"TRANWRD", 3, 3, kChar | kFnLength200, C, &f_tranwrd},
      {"TRIM", 1, 1, kChar | kFnLengthArg1, C, &f_trim},
      {"TRIMN", 1, 1, kChar | kFnLengthArg1, C, &f_trim},
      {"UPCASE", 1, 1, kChar | kFnLengthArg1, C, &f_upcase},
      {"USS", 1, 32767, 0, N, &stat<10>},
      {"VAR", 1, 32767, 0, N, &stat<7>},
      {"VERIFY", 2, 32767, 0, C, &f_verify},
      {"WEEKDAY", 1, 1, 0, N, &date_part<4, false>},
      {"YEAR", 1, 1, 0, N, &date_part<0, false>},
      {"BETAINV", 3, 3, 0, N, &f_betainv},
      {"CINV", 2, 2, 0, N, &f_cinv},
      {"COLLATE", 1, 2, kChar | kFnLength200, N, &f_collate},
      {"DIGAMMA", 1, 1, 0, N, &f_digamma},
      {"FINV", 3, 3, 0, N, &f_finv},
      {"GAMINV", 2, 2, 0, N, &f_gaminv},
      {"POISSON", 2, 2, 0, N, &f_poisson},
      {"PROBBETA", 3, 3, 0, N, &f_probbeta},
      {"PROBBNML", 3, 3, 0, N, &f_probbnml},
      {"PROBCHI", 2, 2, 0, N, &f_probchi},
      {"PROBF", 3, 3, 0, N, &f_probf},
      {"PROBGAM", 2, 2, 0, N, &f_probgam},
      {"PROBIT", 1, 1, 0, N, &f_probit},
      {"PROBNORM", 1, 1, 0, N, &f_probnorm},
      {"PROBT", 2, 2, 0, N, &f_probt},
      {"TINV", 2, 2, 0, N, &f_tinv},
      {"TRUNC", 2, 2, 0, N, &f_trunc},
      {"YYQ", 2, 2, 0, N, &f_yyq},
    };
    std::sort(v.begin(), v.end(), [](const entry& a, const entry& b) { return std::strcmp(a.name, b.name) < 0; });
    return v;
  }();
  return t;
}

// What the type of argument i (from 1) must be by the descriptor: 1, 2 or 0 (any).
uint32_t required_type(uint32_t arg_types, int i) {
  uint32_t v = arg_types;
  for (int k = 1; k < i && v > 7; ++k) v >>= 3;
  uint32_t t = v & 7 & 3;
  return t == 3 ? 0 : t;
}

int32_t run(size_t index, fn_args* a, void* result) {
  const entry& e = table()[index];
  if (a == nullptr || result == nullptr) return kFnCannotCall;
  call c{a, result, (e.flags & kChar) != 0};
  int n = c.n();
  if (n < e.min_args || n > (e.max_args == 0 && e.min_args == 0 ? 0 : e.max_args)) return kFnCannotCall;
  for (int i = 1; i <= n; ++i) {
    uint32_t want = required_type(e.arg_types, i);
    uint8_t code = a->slot[i].code;
    bool is_num = code == 1 || code == 5, is_char = code == 2 || code == 6;
    if ((!is_num && !is_char) || a->slot[i].value == nullptr) return kFnCannotCall;
    if ((want == 1 && !is_num) || (want == 2 && !is_char)) return kFnCannotCall;
  }
  return e.run(c);
}

template <size_t I>
int32_t entry_point(fn_args* a, void* result) {
  return run(I, a, result);
}

template <size_t... I>
const fn_entry* make_entries(std::index_sequence<I...>) {
  static const fn_entry e[] = {&entry_point<I>...};
  return e;
}

constexpr size_t kMaxEntries = 128;
const fn_entry* entries() { return make_entries(std::make_index_sequence<kMaxEntries>()); }

// A handle is the address of the function's table entry.
const entry* entry_of(const void* handle) {
  const auto& t = table();
  auto* e = static_cast<const entry*>(handle);
  if (e < t.data() || e >= t.data() + t.size()) return nullptr;
  return e;
}

int32_t h_xfxfn(void*, void* handle, fn_args* a, void* result) {
  const entry* e = entry_of(handle);
  if (e == nullptr) return kFnCannotCall;
  return run(static_cast<size_t>(e - table().data()), a, result);
}

int32_t h_xfxfp(void*, void* handle, void** out) {
  const entry* e = entry_of(handle);
  if (e == nullptr || out == nullptr) return kFnNotFound;
  *out = reinterpret_cast<void*>(entries()[e - table().data()]);
  return 0;
}

registrar r([] {
  static_assert(sizeof(function_descriptor) == 20);
  QEN_PROVIDE(xfxfn, &h_xfxfn);
  QEN_PROVIDE(xfxfp, &h_xfxfp);
});

}  // namespace

int32_t lookup(std::string_view name, function_descriptor* d, void** handle) {
  const auto& t = table();
  auto it = std::lower_bound(t.begin(), t.end(), name,
                             [](const entry& e, std::string_view n) { return n.compare(e.name) > 0; });
  if (it == t.end() || name != it->name) return kFnNotFound;
  if (d) {
    *d = function_descriptor{it->min_args, it->max_args, it->flags, it->arg_types,
                             static_cast<int32_t>(it - t.begin()), 0};
  }
  if (handle) *handle = const_cast<entry*>(&*it);
  return 0;
}

}  // namespace qen::host::fn
