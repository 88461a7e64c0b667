// Numeric formats and informats: w.d, BEST, E, COMMA, DOLLAR, Z, PERCENT and HEX, and
// the number texts behind them. A value that does not fit its width is written with
// fewer decimals, then as BEST would write it, and only then as '*'.
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/abi/m030_supervisor.h"
#include "host/datetime/calendar.h"
#include "host/formats/format_def.h"
#include "host/kernel/kernel.h"

namespace qen::host::fmt {

// The MISSING option's character, '.' while the option service is not there.
char missing_char() {
  if (lookup(xoptcgt_module, xoptcgt_slot) == nullptr) return '.';
  int32_t rc = 0;
  const char* v = xoptcgt("MISSING", &rc);
  return rc == 0 && v != nullptr && v[0] != 0 ? v[0] : '.';
}

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

int32_t stars(int32_t w, char* out) {
  if (w > 0) std::memset(out, '*', static_cast<size_t>(w));
  return kFormatStars;
}

int32_t put_right(std::string_view text, int32_t w, char* out) {
  if (w <= 0) return 0;
  auto n = static_cast<int32_t>(text.size());
  if (n > w) return stars(w, out);
  std::memset(out, ' ', static_cast<size_t>(w - n));
  std::memcpy(out + (w - n), text.data(), static_cast<size_t>(n));
  return 0;
}

int32_t put_left(std::string_view text, int32_t w, char* out) {
  if (w <= 0) return 0;
  auto n = static_cast<int32_t>(text.size());
  if (n > w) n = w;
  std::memcpy(out, text.data(), static_cast<size_t>(n));
  if (w > n) std::memset(out + n, ' ', static_cast<size_t>(w - n));
  return 0;
}

int32_t put_missing(double v, int32_t w, char* out) {
  char c = cal::missing_letter(v);
  if (c == '.') c = missing_char();
  return put_right(std::string_view(&c, 1), w, out);
}

namespace {

// "-0", "-0.00": a value that rounds to zero is written without its sign.
void drop_negative_zero(std::string& s) {
  if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
}

void strip_fraction_zeros(std::string& s) {
  size_t dot = s.find('.');
  if (dot == std::string::npos) return;
  size_t end = s.size();
  while (end > dot + 1 && s[end - 1] == '0') --end;
  if (end == dot + 1) end = dot;
  s.resize(end);
}

int significant_digits(const std::string& s) {
  int n = 0;
  bool started = false;
  size_t e = s.find('E');
  for (size_t i = 0; i < (e == std::string::npos ? s.size() : e); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') continue;
    if (c != '0') started = true;
    if (started) ++n;
  }
  // Trailing zeros of an integer count only up to the last non-zero digit.
  if (e == std::string::npos && s.find('.') == std::string::npos) {
    size_t k = s.size();
    while (k > 0 && s[k - 1] == '0') {
      --k;
      --n;
    }
  }
  return n;
}

// The significant digits of the shortest text that reads back as v (std::to_chars),
// at most 15.
int shortest_digits(double v) {
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  int n = 0;
  for (const char* p = buf; p < r.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') ++n;
  return n < 15 ? n : 15;
}

// At most the significant digits an E text of v can show in width w: the mantissa
// keeps the room its sign, "E" and exponent leave (a mantissa of two digits or more
// also holds the point), and rounds v to no more digits than the shortest text that
// reads back as v, nor more than 15. The exponent is taken at its shortest of the
// neighbouring powers, so the bound is never too small.
// Characters std::to_string writes for e (its digits and a minus sign).
int int_chars(int e) {
  int n = e < 0 ? 2 : 1;
  for (unsigned a = e < 0 ? 0u - static_cast<unsigned>(e) : static_cast<unsigned>(e); a >= 10; a /= 10) ++n;
  return n;
}

int e_digits_bound(double v, int32_t w) {
  const int ex = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  const int exp_chars = std::min({int_chars(ex - 1), int_chars(ex), int_chars(ex + 1)});
  const int room = w - (v < 0 ? 1 : 0) - 1 - exp_chars;
  if (room < 1) return 0;
  const int by_width = room >= 3 ? room - 1 : 1;
  return std::min(by_width, shortest_digits(v));
}

bool fixed_best(double v, int32_t w, std::string* out) {
  double a = std::fabs(v);
  int neg = v < 0 ? 1 : 0;
  int32_t avail = w - neg;
  int k = static_cast<int>(std::floor(std::log10(a))) + 1;  // digits before the point
  int dec;
  if (k > 0) {
    if (k > avail || k > 15) {
      if (k > avail) return false;
    }
    dec = avail - k - 1;
    if (dec > 15 - k) dec = 15 - k;
    if (dec < 0) dec = 0;
  } else {
    dec = avail - 2;
    if (dec > 15 - k) dec = 15 - k;
    if (dec < 1) return false;
  }
  for (; dec >= 0; --dec) {
    std::string s = fixed_text(v, dec);
    strip_fraction_zeros(s);
    if (static_cast<int32_t>(s.size()) <= w) {
      if (s == "0" || s == "-0") return false;
      *out = s;
      return true;
    }
  }
  return false;
}

bool e_best(double v, int32_t w, std::string* out) {
  double a = std::fabs(v);
  int neg = v < 0 ? 1 : 0;
  int exp10 = static_cast<int>(std::floor(std::log10(a)));
  for (int digits = 14; digits >= 0; --digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits, a);
    // Re-read the exponent: rounding may have carried into it.
    char* e = std::strchr(buf, 'e');
    int ex = std::atoi(e + 1);
    *e = 0;
    std::string m = buf;
    strip_fraction_zeros(m);
    std::string s = cat(neg ? "-" : "", m, "E", std::to_string(ex));
    (void)exp10;
    if (static_cast<int32_t>(s.size()) <= w) {
      *out = s;
      return true;
    }
  }
  return false;
}

}  // namespace

// Rounded half away from zero on the decimal digits (a printf rounds the binary value
// to even), forgiving the last bits of representation error.
std::string fixed_text(double v, int32_t d) {
  if (d < 0) d = 0;
  if (d > 31) d = 31;
  // The powers of ten up to 10^22 are exact doubles, as pow gives them.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  double scaled = v * (d <= 22 ? kPowers[d] : std::pow(10.0, d));
  if (std::fabs(scaled) < 1e15) {
    double r = std::round(scaled + std::copysign(std::fabs(scaled) * 4e-16, scaled));
    // r is a whole number below 10^15 + 1, exact as an integer: its digits are those
    // "%.0f" would write, without the decimal conversion of the C library.
    const auto whole = static_cast<int64_t>(std::fabs(r));
    char digits[24];
    const auto n = static_cast<int32_t>(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
    // A value that rounds to zero is written without its sign.
    char text[64];
    int32_t at = 0;
    if (r < 0 && whole != 0) text[at++] = '-';
    if (d == 0) {
      std::memcpy(text + at, digits, static_cast<size_t>(n));
      return std::string(text, static_cast<size_t>(at + n));
    }
    // The digits with zeros leading up to d + 1 of them, the point before the last d.
    char padded[40];
    const int32_t lead = n <= d ? d + 1 - n : 0;
    std::memset(padded, '0', static_cast<size_t>(lead));
    std::memcpy(padded + lead, digits, static_cast<size_t>(n));
    const int32_t before = n + lead - d;
    std::memcpy(text + at, padded, static_cast<size_t>(before));
    at += before;
    text[at++] = '.';
    std::memcpy(text + at, padded + before, static_cast<size_t>(d));
    return std::string(text, static_cast<size_t>(at + d));
  }
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", d, v);
  std::string s = buf;
  drop_negative_zero(s);
  return s;
}

bool best_text(double v, int32_t w, std::string* out) {
  if (v == 0) {
    out->assign(1, '0');
    return w >= 1;
  }
  if (!std::isfinite(v)) return false;
  std::string f, e;
  bool has_f = fixed_best(v, w, &f);
  // A whole number below 10^15 has as many significant digits as its shortest text
  // that reads back: its fixed text, when it fits, always wins.
  if (has_f && v == std::floor(v) && std::fabs(v) < 1e15) {
    *out = std::move(f);
    return true;
  }
  // The E form rounds v to at most 15 significant digits, and never has more than the
  // shortest digits that read back as v: a fixed text with that many already wins the
  // comparison below, and the E form need not be tried.
  if (has_f && significant_digits(f) >= e_digits_bound(v, w)) {
    *out = f;
    return true;
  }
  bool has_e = e_best(v, w, &e);
  if (has_f && (!has_e || significant_digits(f) >= significant_digits(e))) {
    *out = f;
    return true;
  }
  if (has_e) {
    *out = e;
    return true;
  }
  return false;
}

int32_t write_best(double v, int32_t w, char* out) {
  if (cal::is_missing(v)) return put_missing(v, w, out);
  std::string s;
  if (!best_text(v, w, &s)) return stars(w, out);
  return put_right(s, w, out);
}

int32_t write_fixed(double v, int32_t w, int32_t d, char* out) {
  if (cal::is_missing(v)) return put_missing(v, w, out);
  if (!std::isfinite(v)) return stars(w, out);
  for (int32_t dec = d; dec >= 0; --dec) {
    std::string s = fixed_text(v, dec);
    if (static_cast<int32_t>(s.size()) <= w) {
      put_right(s, w, out);
      return dec == d ? 0 : kFormatFitted;
    }
  }
  std::string s;
  if (best_text(v, w, &s)) {
    put_right(s, w, out);
    return kFormatFitted;
  }
  return stars(w, out);
}

namespace {

int32_t w_fixed(const format_def&, double v, int32_t w, int32_t d, char* out) { return write_fixed(v, w, d, out); }
int32_t w_best(const format_def&, double v, int32_t w, int32_t, char* out) { return write_best(v, w, out); }

int32_t w_e(const format_def&, double v, int32_t w, int32_t, char* out) {
  if (cal::is_missing(v)) return put_missing(v, w, out);
  if (!std::isfinite(v)) return stars(w, out);
  // Sign position (blank for positive), one digit, the point, digits, E, sign, exponent.
  for (int digits = w - 7; digits >= -1; --digits) {
    char buf[128];
    if (digits >= 0) std::snprintf(buf, sizeof buf, "%.*E", digits, v);
    else std::snprintf(buf, sizeof buf, "%.0E", v);
    std::string s = buf;
    if (v >= 0) s = cat(" ", s);
    if (static_cast<int32_t>(s.size()) <= w) return put_right(s, w, out);
    if (v >= 0 && static_cast<int32_t>(s.size()) - 1 <= w) return put_right(s.substr(1), w, out);
  }
  return stars(w, out);
}

std::string group_thousands(const std::string& s, char sep) {
  size_t start = s[0] == '-' ? 1 : 0;
  size_t dot = s.find('.');
  size_t int_end = dot == std::string::npos ? s.size() : dot;
  std::string r = s.substr(0, start);
  for (size_t i = start; i < int_end; ++i) {
    r += s[i];
    size_t left = int_end - i - 1;
    if (left > 0 && left % 3 == 0) r += sep;
  }
  r += s.substr(int_end);
  return r;
}

// COMMA (variant 0) and DOLLAR (1).
int32_t w_comma(const format_def& f, double v, int32_t w, int32_t d, char* out) {
  if (cal::is_missing(v)) return put_missing(v, w, out);
  if (!std::isfinite(v)) return stars(w, out);
  for (int32_t dec = d; dec >= 0; --dec) {
    std::string s = group_thousands(fixed_text(v, dec), ',');
    if (f.variant == 1) s = s[0] == '-' ? cat("-$", s.substr(1)) : cat("$", s);
    if (static_cast<int32_t>(s.size()) <= w) {
      put_right(s, w, out);
      return dec == d ? 0 : kFormatFitted;
    }
  }
  return write_fixed(v, w, d, out) == 0 ? kFormatFitted : kFormatStars;
}

int32_t w_z(const format_def&, double v, int32_t w, int32_t d, char* out) {
  if (cal::is_missing(v)) return put_missing(v, w, out);
  std::string s = fixed_text(v, d);
  bool neg = !s.empty() && s[0] == '-';
  std::string digits = neg ? s.substr(1) : s;
  int32_t room = w - (neg ? 1 : 0);
  if (static_cast<int32_t>(digits.size()) > room) return write_fixed(v, w, d, out);
  digits.insert(0, static_cast<size_t>(room) - digits.size(), '0');
  return put_right(cat(neg ? "-" : "", digits), w, out);
}

int32_t w_percent(const format_def&, double v, int32_t w, int32_t d, char* out) {
  if (cal::is_missing(v)) return put_missing(v, w, out);
  if (!std::isfinite(v)) return stars(w, out);
  for (int32_t dec = d; dec >= 0; --dec) {
    std::string s = fixed_text(std::fabs(v) * 100.0, dec) + "%";
    if (v < 0 && s.find_first_not_of("0.%") != std::string::npos) s = cat("(", s, ")");
    if (static_cast<int32_t>(s.size()) <= w) {
      put_right(s, w, out);
      return dec == d ? 0 : kFormatFitted;
    }
  }
  return stars(w, out);
}

// HEX: the integer part in two's complement; width 16 writes the bits of the double.
int32_t w_hex(const format_def&, double v, int32_t w, int32_t, char* out) {
  uint64_t bits;
  if (w >= 16) {
    std::memcpy(&bits, &v, 8);
  } else {
    if (cal::is_missing(v)) return put_missing(v, w, out);
    if (!(std::fabs(v) < 9.2e18)) return stars(w, out);
    bits = static_cast<uint64_t>(static_cast<int64_t>(v));
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016" PRIX64, bits);
  return put_right(std::string_view(buf + 16 - (w < 16 ? w : 16), static_cast<size_t>(w < 16 ? w : 16)), w, out);
}

// Numeric informats: w.d, BEST, E, COMMA, DOLLAR, PERCENT, Z.
int32_t r_number(const format_def& f, const char* t, int32_t len, int32_t d, double* v) {
  std::string s(t, static_cast<size_t>(len > 0 ? len : 0));
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) {
    *v = cal::missing();
    return 0;
  }
  s = s.substr(b, s.find_last_not_of(' ') - b + 1);
  if (s.size() == 1 && (s[0] == '.' || s[0] == missing_char())) {
    *v = cal::missing();
    return 0;
  }
  bool negative = false, percent = false;
  if (f.variant == 1) {  // COMMA, DOLLAR, PERCENT: separators, currency and parentheses
    std::string c;
    for (char ch : s) {
      if (ch == ',' || ch == '$' || ch == ' ') continue;
      if (ch == '%') {
        percent = true;
        continue;
      }
      if (ch == '(' || ch == ')') {
        negative = true;
        continue;
      }
      c += ch;
    }
    s = c;
  }
  if (s.empty()) {
    *v = cal::missing();
    return kInvalidData;
  }
  char* end = nullptr;
  errno = 0;
  double x = std::strtod(s.c_str(), &end);
  if (end == s.c_str() || *end != 0 || !std::isfinite(x) || s.find_first_of("xXnNiI") != std::string::npos) {
    *v = cal::missing();
    return kInvalidData;
  }
  if (d > 0 && s.find_first_of(".eE") == std::string::npos) x /= std::pow(10.0, d);
  if (negative) x = -x;
  if (percent) x /= 100.0;
  *v = x;
  return 0;
}

int32_t r_hex(const format_def&, const char* t, int32_t len, int32_t, double* v) {
  std::string s(t, static_cast<size_t>(len > 0 ? len : 0));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = s.find_first_not_of(' ');
  s = b == std::string::npos ? "" : s.substr(b);
  if (s.empty() || s.size() > 16 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    *v = cal::missing();
    return kInvalidData;
  }
  uint64_t bits = std::strtoull(s.c_str(), nullptr, 16);
  if (s.size() == 16) std::memcpy(v, &bits, 8);
  else *v = static_cast<double>(bits);
  return 0;
}

}  // namespace

// Table entries of the numeric formats (used by builtin.cpp).
extern const num_writer kFixedWriter = &w_fixed;
extern const num_writer kBestWriter = &w_best;
extern const num_writer kEWriter = &w_e;
extern const num_writer kCommaWriter = &w_comma;
extern const num_writer kZWriter = &w_z;
extern const num_writer kPercentWriter = &w_percent;
extern const num_writer kHexWriter = &w_hex;
extern const num_reader kNumberReader = &r_number;
extern const num_reader kHexReader = &r_hex;

}  // namespace qen::host::fmt
