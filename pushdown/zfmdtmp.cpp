// Label reduction for date and time formats: each literal is read back through the
// picture the format writes at its width (the directive vocabulary of the host's date
// and time writers), the components it fixes are worked out, and the label becomes a
// date, time or datetime literal, a half-open range of them, or a conjunction of
// component tests (YEAR, MONTH, ...) when the label does not fix a complete value.
//
// A label with a two-digit year names that year in every century, so it is tested by
// components with the year taken modulo 100. Every reading is checked by asking the
// format how it displays the value the reading stands for: a literal the format would
// not display that way matches nothing. Missing values are decided by the format's own
// display of each of them.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/abi/m030_formats.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m155_datetime.h"
#include "pushdown/date_templates.h"
#include "pushdown/label_reduce.h"
#include "pushdown/locale_pictures.h"
#include "pushdown/zfmtml.h"
#include "records/date_languages.h"
#include "records/locale_settings.h"

namespace {

// The names of a language date format (LLLDFxxx with LLL a language code), or null when
// the format is not one or its language is not held.
const picture_names* language_of(const std::string& name) {
  if (name.size() < 7 || name.compare(3, 2, "DF") != 0) return nullptr;
  static std::map<std::string, picture_names> by_code;
  for (const qen::date_language& l : qen::kDateLanguages) {
    if (name.compare(0, 3, l.code) != 0) continue;
    picture_names& n = by_code[l.code];
    if (n.months.empty()) {
      n.month_abbreviations.assign(std::begin(l.names->month_abbreviations), std::end(l.names->month_abbreviations));
      n.months.assign(std::begin(l.names->months), std::end(l.names->months));
      if (l.has_weekdays()) {
        n.day_abbreviations.assign(std::begin(l.names->day_abbreviations), std::end(l.names->day_abbreviations));
        n.days.assign(std::begin(l.names->days), std::end(l.names->days));
      }
    }
    return &n;
  }
  return nullptr;
}

// The fixed format whose pictures this host writes a locale format with when the
// locale's own pictures do not read a label; empty for the locale formats it does not
// write.
const char* host_fixed_format(const std::string& name) {
  static const std::pair<const char*, const char*> kFixed[] = {
      {"NLDATE", "WORDDATE"}, {"NLDATEW", "WEEKDATE"}, {"NLDATEMN", "MONNAME"}, {"NLDATEWN", "DOWNAME"},
      {"NLDATEYM", "YYMM"},   {"NLDATM", "DATETIME"},  {"NLTIME", "TIME"},      {"NLTIMAP", "TIMEAMPM"}};
  for (const auto& [locale, fixed] : kFixed)
    if (name == locale) return fixed;
  return "";
}

// The format whose rows of templateinfo serve a format name: its position in
// fmtnamelist, or -1. A locale format is served by its fixed format's rows.
int32_t template_format(const std::string& name) {
  if (name.size() >= 6 && name.compare(0, 2, "NL") == 0 && find_nlfmt(name) != nullptr)
    return find_date_format(host_fixed_format(name));
  return find_date_format(name);
}

// A name read from a label in its list: its position from 1; 0 when no entry is the
// name or begins with it (a name cut short by the width); -1 when several entries begin
// with it, so that the label names no single month or weekday.
int32_t find_name(const std::vector<std::string>& list, size_t count, const std::string& word, bool cut_allowed) {
  for (size_t k = 0; k < list.size() && k < count; ++k)
    if (word == list[k]) return static_cast<int32_t>(k) + 1;
  if (!cut_allowed) return 0;
  int32_t found = 0;
  for (size_t k = 0; k < list.size() && k < count; ++k)
    if (list[k].compare(0, word.size(), word) == 0) {
      if (found != 0) return -1;
      found = static_cast<int32_t>(k) + 1;
    }
  return found;
}

const char kMonth3[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

enum { Y, MO, D, H, MI, S, W, J, Q, kParts };

struct components {
  int32_t value[kParts] = {0};
  bool has[kParts] = {false};
  int32_t fraction = 0, fraction_digits = 0;
  bool two_digit_year = false;
  char ampm = 0;  // 'A' or 'P'
};

// Reads one literal through a picture: false when it does not fit. A label whose name
// stands for several months or weekdays sets *ambiguous.
bool derive_components(const char* picture, const picture_names& names, const std::string& text, components* c,
                       bool* ambiguous) {
  size_t at = 0;
  const size_t n = text.size();
  auto digits = [&](size_t exact, int32_t* out) {
    size_t k = 0;
    int64_t v = 0;
    while (at + k < n && std::isdigit(static_cast<unsigned char>(text[at + k])) && (exact == 0 || k < exact)) {
      v = v * 10 + (text[at + k] - '0');
      if (v > 100000000) return false;
      ++k;
    }
    if (k == 0 || (exact != 0 && k != exact)) return false;
    at += k;
    *out = static_cast<int32_t>(v);
    return true;
  };
  // A name: the characters up to a blank, a digit, "," or "/", a "." when the picture
  // goes on with one, or a "-" before a digit. Unless the names were converted from
  // escapes (then both sides are compared as they stand), a name is upper-cased, except
  // for %ub, with every character outside A-Z and a-z but "." as "*"; for %u1b it must
  // be written with its first letter upper case and its third and later lower case.
  auto word = [&](const std::string& mod, char next, std::string* out) {
    size_t k = at;
    auto digit = [&](size_t i) { return i < n && std::isdigit(static_cast<unsigned char>(text[i])); };
    while (k < n && text[k] != ' ' && !digit(k) && text[k] != ',' && text[k] != '/' && !(text[k] == '.' && next == '.') &&
           !(text[k] == '-' && digit(k + 1)))
      ++k;
    if (k == at) return false;
    *out = text.substr(at, k - at);
    at = k;
    if (names.converted) return true;
    if (mod == "u1") {
      const auto* c = reinterpret_cast<const unsigned char*>(out->data());
      if (!std::isupper(c[0])) return false;
      for (size_t i = 2; i < out->size(); ++i)
        if (!std::islower(c[i])) return false;
    }
    for (char& ch : *out) {
      const auto u = static_cast<unsigned char>(ch);
      if (!std::isalpha(u) || u >= 0x80) ch = ch == '.' ? '.' : '*';
      else if (mod != "u") ch = static_cast<char>(std::toupper(u));
    }
    return true;
  };
  for (const char* p = picture; *p;) {
    if (*p != '%') {
      if (at >= n || text[at] != *p) return false;
      ++at, ++p;
      continue;
    }
    ++p;
    std::string mod;
    while (*p == '0' || *p == 'x' || *p == 'u' || *p == '1' || *p == '.') mod += *p++;
    const char letter = *p ? *p++ : 0;
    if (letter == 'w' && *p == '1') ++p, mod += "w1";
    const bool zero = mod == "0";
    int32_t v = 0;
    std::string w;
    switch (letter) {
      case 'Z': break;
      case 'P':
        while (at < n && text[at] == ' ') ++at;
        break;
      case 'd': case 'e':
        if (!digits(zero ? 2 : 0, &v)) return false;
        c->value[D] = v, c->has[D] = true;
        break;
      case 'm':
        if (!digits(zero ? 2 : 0, &v)) return false;
        c->value[MO] = v, c->has[MO] = true;
        break;
      case 'y':
        if (!digits(zero ? 2 : 0, &v)) return false;
        c->value[Y] = v, c->has[Y] = true;
        c->two_digit_year = zero;
        break;
      case 'Y':
        if (!digits(4, &v)) return false;
        c->value[Y] = v, c->has[Y] = true;
        break;
      case 'H': case 'i': case 'I':
        if (!digits(zero ? 2 : 0, &v)) return false;
        c->value[H] = v, c->has[H] = true;
        break;
      case 'M':
        if (!digits(2, &v)) return false;
        c->value[MI] = v, c->has[MI] = true;
        break;
      case 'S':
        if (!digits(2, &v)) return false;
        c->value[S] = v, c->has[S] = true;
        if (at < n && text[at] == '.' && at + 1 < n && std::isdigit(static_cast<unsigned char>(text[at + 1]))) {
          ++at;
          const size_t start = at;
          if (!digits(0, &v) || at - start > 4) return false;
          c->fraction = v, c->fraction_digits = static_cast<int32_t>(at - start);
        }
        break;
      case 'j':
        if (!digits(0, &v)) return false;
        c->value[J] = v, c->has[J] = true;
        break;
      case 'q':
        if (!digits(1, &v) || v < 1 || v > 4) return false;
        c->value[Q] = v, c->has[Q] = true;
        break;
      case 'w':
        if (!digits(1, &v) || v < 1 || v > 7) return false;
        c->value[W] = mod == "w1" ? (v == 7 ? 1 : v + 1) : v, c->has[W] = true;
        break;
      case 'r': {
        static const char* const roman[] = {"III", "IV", "II", "I"};
        static const int32_t quarter[] = {3, 4, 2, 1};
        bool found = false;
        for (int k = 0; k < 4 && !found; ++k)
          if (text.compare(at, std::strlen(roman[k]), roman[k]) == 0) {
            at += std::strlen(roman[k]);
            c->value[Q] = quarter[k], c->has[Q] = true, found = true;
          }
        if (!found) return false;
        break;
      }
      case 'b': case 'B': {
        if (!word(mod, *p, &w)) return false;
        const auto& list = letter == 'b' ? names.month_abbreviations : names.months;
        const int32_t month = find_name(list, 12, w, mod != "u");
        if (month < 0) *ambiguous = true;
        if (month <= 0) return false;
        c->value[MO] = month, c->has[MO] = true;
        break;
      }
      case 'a': case 'A': {
        if (!word(mod, *p, &w)) return false;
        const auto& list = letter == 'a' ? names.day_abbreviations : names.days;
        const int32_t day = find_name(list, 7, w, true);
        if (day < 0) *ambiguous = true;
        if (day <= 0) return false;
        c->value[W] = day, c->has[W] = true;
        break;
      }
      case 'p':
        if (!word("", *p, &w) || (w != names.am && w != names.pm) || names.am == names.pm) return false;
        c->ampm = w == names.am ? 'A' : 'P';
        break;
      default:
        return false;
    }
  }
  if (at != n) return false;
  if (c->has[H] && c->ampm) {
    if (c->value[H] < 1 || c->value[H] > 12) return false;
    if (c->ampm == 'A' && c->value[H] == 12) c->value[H] = 0;
    if (c->ampm == 'P' && c->value[H] < 12) c->value[H] += 12;
  }
  if (c->has[MI] && c->value[MI] > 59) return false;
  if (c->has[S] && c->value[S] > 59) return false;
  if (c->has[MO] && (c->value[MO] < 1 || c->value[MO] > 12)) return false;
  return true;
}

// A year for building a value: a two-digit year in the current century's window is as
// good as any, the tests take it modulo 100.
int32_t full_year(const components& c) {
  if (!c.has[Y]) return 2000;
  return c.two_digit_year ? 2000 + c.value[Y] : c.value[Y];
}

// The date the components stand for (the first one that shows them all), or missing.
double representative_date(const components& c) {
  const int32_t year = full_year(c);
  if (c.has[J]) {
    int32_t month = 0, day = 0;
    if (zymdjul(year * 1000 + c.value[J], &month, &day) < 0) return NAN;
    return zmdy(month, day, year);
  }
  int32_t month = c.has[MO] ? c.value[MO] : c.has[Q] ? 3 * c.value[Q] - 2 : 1;
  double date = zmdy(month, c.has[D] ? c.value[D] : 1, year);
  if (is_missing_number(date) || std::isnan(date)) return NAN;
  if (c.has[W] && !c.has[D]) {
    // Weekday 1 is Sunday; the host's day 0 (1 January 1960) was a Friday (6).
    for (int k = 0; k < 7; ++k) {
      const int64_t wd = (((static_cast<int64_t>(date + k) + 5) % 7) + 7) % 7 + 1;
      if (wd == c.value[W]) return date + k;
    }
  }
  return date;
}

std::string date_literal(double date) {
  const int32_t y = static_cast<int32_t>(zyear(date, 0)), m = static_cast<int32_t>(zmonth(date, 0)),
                d = static_cast<int32_t>(zday(date, 0));
  if (y < 1000 || y > 9999) return number_text(date);
  char b[32];
  std::snprintf(b, sizeof b, "%02d%.3s%04d", d, kMonth3 + 3 * (m - 1), y);
  return b;
}

std::string time_text(double seconds, int32_t fraction_digits) {
  const int64_t whole = static_cast<int64_t>(std::floor(seconds + 1e-9));
  char b[48];
  std::snprintf(b, sizeof b, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                static_cast<long long>((whole / 60) % 60), static_cast<long long>(whole % 60));
  std::string s = b;
  if (fraction_digits > 0) {
    std::snprintf(b, sizeof b, "%.*f", fraction_digits, seconds - static_cast<double>(whole));
    s += b + 1;  // ".295"
  }
  return s;
}

struct reader {
  fmt_reduce_request* r;
  void* handle;
  int32_t width;
  int32_t decimals;
  bool datetime;
  bool locale = false;  // a locale format: its text is not tied to the whole width
  fmt_model* model = nullptr;  // the format applied to the values a reading stands for
};

// One way of reading a literal: a picture and the names its directives read.
struct reading {
  std::string picture;
  const picture_names* names;
};

bool shows(const reader& rd, double v) {
  int32_t labels = 0;
  const char* out = nullptr;
  if (zfmtml_get(rd.model, &v, &labels, &out) < 0 || labels < 1) return false;
  return label_satisfies(*rd.r, std::string(out, static_cast<size_t>(rd.width)));
}

// Ends a format model when the reduction of one comparison is over.
struct model_guard {
  fmt_model* model = nullptr;
  ~model_guard() { zfmtml_term(model); }
};

// The condition for one literal: a text, "0" when no value shows it, or empty when the
// literal cannot be reduced exactly.
std::string literal_condition(const reader& rd, const std::vector<reading>& readings, const std::string& literal) {
  const std::string& x = rd.r->subject;
  components c;
  std::string text = literal;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // The readings in order; the first that reads the literal gives its components.
  bool read = false, ambiguous = false;
  for (const reading& way : readings) {
    if (!rd.locale && (rd.r->flags & RF_STRIP) == 0 && static_cast<int32_t>(text.size()) != rd.width &&
        way.picture.find("%P") != std::string::npos)
      continue;  // the format right-aligns its text in the whole width
    c = components{};
    if (!text.empty() && derive_components(way.picture.c_str(), *way.names, text, &c, &ambiguous)) {
      read = true;
      break;
    }
  }
  // A name standing for several entries, or names kept as they stand (which an
  // upper-cased label need not match), leave the label to PUT itself.
  bool as_they_stand = false;
  for (const reading& way : readings) as_they_stand = as_they_stand || way.names->converted;
  if (!read && (ambiguous || as_they_stand)) return "";
  if (!read) {
    // Stars (a value the width cannot hold) and negative times are shown without the
    // picture: such a label is left to PUT itself.
    const size_t first = text.find_first_not_of(' ');
    if (text.find('*') != std::string::npos || (first != std::string::npos && text[first] == '-')) return "";
    return "0";
  }
  const bool date_part = c.has[Y] && (c.has[MO] || c.has[J]) && (c.has[D] || c.has[J]);
  const bool time_part = c.has[H] || c.has[MI] || c.has[S];
  const std::string fy = rd.datetime ? "DTEXTYEAR" : "YEAR", fm = rd.datetime ? "DTEXTMONTH" : "MONTH",
                    fd = rd.datetime ? "DTEXTDAY" : "DAY", fw = rd.datetime ? "DTEXTWEEKDAY" : "WEEKDAY";
  double lower = 0, upper = 0;
  if (time_part) {
    if (c.two_digit_year || (rd.datetime && !date_part) || (!rd.datetime && date_part)) return "";
    double date = 0;
    if (rd.datetime) {
      date = representative_date(c);
      if (std::isnan(date)) return "0";
    }
    const double unit = c.has[S] ? (c.fraction_digits ? std::pow(10.0, -c.fraction_digits) : 1.0) : c.has[MI] ? 60.0 : 3600.0;
    const double secs = c.value[H] * 3600.0 + c.value[MI] * 60.0 + c.value[S] +
                        (c.fraction_digits ? c.fraction * unit : 0.0);
    lower = rd.datetime ? zdhms(date, 0, 0, secs) : secs;
    if (c.fraction_digits) lower -= unit / 2;
    upper = lower + unit;
    if (!shows(rd, lower) || (c.fraction_digits == 0 && !shows(rd, upper - unit / 1000))) return "0";
    const int32_t digits = c.fraction_digits ? c.fraction_digits + 1 : 0;
    auto literal_of = [&](double v) {
      if (!rd.datetime)
        return v < 24 * 3600.0 && v >= 0 ? "'" + time_text(v, digits) + "'T" : number_text(v);
      const double day = std::floor(v / 86400.0);
      return "'" + date_literal(day) + ":" + time_text(v - day * 86400.0, digits) + "'DT";
    };
    return "(" + literal_of(lower) + " <= " + x + " AND " + x + " < " + literal_of(upper) + ")";
  }
  const double date = representative_date(c);
  if (std::isnan(date) || is_missing_number(date)) return "0";
  if (c.has[D] && !c.has[J] && static_cast<int32_t>(zday(date, 0)) != c.value[D]) return "0";  // 31FEB
  const double shown_value = rd.datetime ? zdhms(date, 0, 0, 0) : date;
  if (!shows(rd, shown_value)) return "0";
  if (date_part && !c.two_digit_year && !rd.datetime) return "(" + x + " = '" + date_literal(date) + "'D)";
  if (date_part && !c.two_digit_year && rd.datetime)
    return "('" + date_literal(date) + ":0:00:00'DT <= " + x + " AND " + x + " < '" + date_literal(date + 1) +
           ":0:00:00'DT)";
  std::string tests;
  auto add = [&](const std::string& t) { tests += (tests.empty() ? "" : " AND ") + t; };
  if (c.has[Y]) add(c.two_digit_year ? "MOD(" + fy + "(" + x + "),100)=" + std::to_string(c.value[Y])
                                     : fy + "(" + x + ")=" + std::to_string(c.value[Y]));
  if (c.has[J]) {
    if (rd.datetime) return "";
    add("MOD(JULDATE(" + x + "),1000)=" + std::to_string(c.value[J]));
  }
  if (c.has[MO]) add(fm + "(" + x + ")=" + std::to_string(c.value[MO]));
  if (c.has[Q] && !c.has[MO]) {
    const int32_t q = c.value[Q];
    add(fm + "(" + x + ") IN(" + std::to_string(3 * q - 2) + "," + std::to_string(3 * q - 1) + "," +
        std::to_string(3 * q) + ")");
  }
  if (c.has[D]) add(fd + "(" + x + ")=" + std::to_string(c.value[D]));
  if (c.has[W]) add(fw + "(" + x + ")=" + std::to_string(c.value[W]));
  return tests.empty() ? "" : "(" + tests + ")";
}

}  // namespace

bool is_date_format_name(const std::string& name) { return template_format(name) >= 0; }

int32_t reduce_date_label(fmt_reduce_request* r, const std::string& name, int32_t width, int32_t decimals,
                          void* handle) {
  if ((r->flags & (RF_BETWEEN | RF_LIKE | RF_CONTAINS)) != 0) return LR_NOT_SUPPORTED;
  int32_t first = 0, end = 0;
  date_format_rows(template_format(name), &first, &end);
  const picture_names* language = language_of(name);
  // Month and weekday names of language formats narrower than 3 characters stand for
  // no single month or day.
  if (language != nullptr && width < 3 && (name.compare(5, 3, "DWN") == 0 || name.compare(5, 2, "MN") == 0))
    return LR_BAD_WIDTH;
  const picture_names& fixed_names = language != nullptr ? *language : english_names();
  const nlfmt_template* nl = find_nlfmt(name);
  std::vector<reading> readings;
  locale_pictures in_locale;
  if (nl != nullptr) {
    // A locale format reads first through the current locale's two pictures.
    const qen::host_locale* locale = wlocale(nullptr);
    if (locale != nullptr) {
      in_locale = make_locale_pictures(*nl, *locale);
      for (const std::string* p : {&in_locale.first, &in_locale.second})
        if (!p->empty()) readings.push_back({*p, &in_locale.names});
    }
  }
  // The fixed pictures with the format's names; for a locale format a width past the
  // last row is read as the last row's.
  int32_t fixed_width = width;
  if (nl != nullptr && end > first && fixed_width > templateinfo[end - 1].max_width)
    fixed_width = templateinfo[end - 1].max_width;
  for (int32_t k = first; k < end; ++k)
    if (fixed_width >= templateinfo[k].min_width && fixed_width <= templateinfo[k].max_width) {
      readings.push_back({templateinfo[k].picture, &fixed_names});
      break;
    }
  // The format's pictures apply to datetime values when they begin with %Z.
  const bool datetime = end > first && std::strncmp(templateinfo[first].picture, "%Z", 2) == 0;
  if (readings.empty()) return LR_BAD_WIDTH;
  model_guard guard;
  if (zfmtml_init(r->environment, handle, decimals, width, &guard.model) != 0) return LR_NOT_SUPPORTED;
  const reader rd{r, handle, width, decimals, datetime, nl != nullptr, guard.model};
  std::string text;
  int32_t terms = 0;
  for (const auto& literal : r->literals) {
    std::string literal_text = literal;
    if (r->flags & RF_UPCASE) {
      for (char& ch : literal_text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    std::string condition = literal_condition(rd, readings, literal_text);
    if (condition.empty()) return LR_NOT_SUPPORTED;
    if (condition == "0") continue;
    text += (terms++ ? " OR " : "") + condition;
  }
  // Missing values, as the format shows them.
  static const char kLetters[] = "_.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string missing;
  int32_t shown = 0;
  for (const char* m = kLetters; *m; ++m) {
    const double v = missing_number(*m);
    if (!shows(rd, v)) continue;
    missing += std::string(shown++ ? " OR " : "") + r->subject + " = " + number_text(v);
  }
  if (shown == static_cast<int32_t>(std::strlen(kLetters))) missing = r->subject + " IS MISSING";
  if (shown > 0) text += (terms++ ? " OR " : "") + ("(" + missing + ")");
  r->result = terms ? "(" + text + ")" : "0";
  r->flags |= RF_MISSING_DECIDED;
  return LR_DONE;
}
