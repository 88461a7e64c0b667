// Date, time and datetime formats and informats. Every format writes through a
// picture chosen by width, in the directive vocabulary the label reduction reads back:
// %0d %d day, %0m %m month, %Y %0y year, %0H %i hour, %0M minute, %0S second, %0j day of
// the year, %q quarter, %r roman quarter, %w weekday digit, %a %A weekday names, %b %ub
// %u1b %B month names, %p AM/PM, %P the padding point, %Z a datetime value.
#include <cctype>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m030_supervisor.h"
#include "host/datetime/calendar.h"
#include "host/formats/format_def.h"
#include "host/kernel/kernel.h"

namespace qen::host::fmt {
namespace {

// Pictures by width, rows in rising widths.
const picture_row kDate[] = {{5, 6, "%P%0d%ub"}, {7, 8, "%P%0d%ub%0y"}, {9, 10, "%P%0d%ub%Y"}, {11, 11, "%P%0d-%ub-%Y"}};
// The leading %Z tells w_picture that the value counts seconds and must be split into day and
// time. Width 16 is just enough for 01JAN60:00:00:00; the four-digit year with seconds starts at
// width 19.
const picture_row kDateTime[] = {{7, 8, "%Z%P%0d%ub%0y"},          {9, 9, "%Z%P%0d%ub%Y"},
                                 {10, 12, "%Z%P%0d%ub%0y:%0H"},      {13, 15, "%Z%P%0d%ub%0y:%0H:%0M"},
                                 {16, 18, "%Z%P%0d%ub%0y:%0H:%0M:%0S"}, {19, 40, "%Z%P%0d%ub%Y:%0H:%0M:%0S"}};
const picture_row kTime[] = {{2, 4, "%P%i"}, {5, 7, "%P%i:%0M"}, {8, 20, "%P%i:%0M:%0S"}};
const picture_row kTimeAmPm[] = {{2, 4, "%P%p"}, {5, 8, "%P%i %p"}, {9, 10, "%P%i:%0M %p"}, {11, 20, "%P%i:%0M:%0S %p"}};
// These pictures use %0H where kTime uses %i, and w_picture wraps the hours at 24 when it sees
// %0H: 25 hours show as 01:00:00 here but as 25:00:00 through kTime.
const picture_row kTod[] = {{2, 4, "%P%0H"}, {5, 7, "%P%0H:%0M"}, {8, 20, "%P%0H:%0M:%0S"}};
const picture_row kHhmm[] = {{2, 4, "%P%i"}, {5, 20, "%P%i:%0M"}};
const picture_row kMonyy[] = {{5, 6, "%P%ub%0y"}, {7, 7, "%P%ub%Y"}};
const picture_row kWordDate[] = {{3, 8, "%P%b"}, {9, 11, "%P%B"}, {12, 17, "%P%b %d, %Y"}, {18, 32, "%P%B %d, %Y"}};
const picture_row kWordDatx[] = {{3, 8, "%P%u1b"}, {9, 11, "%P%B"}, {12, 17, "%P%d %u1b %Y"}, {18, 32, "%P%d %B %Y"}};
const picture_row kWeekDate[] = {{3, 8, "%P%a"},          {9, 14, "%P%A"},           {15, 16, "%P%a, %b %d, %0y"},
                                 {17, 22, "%P%a, %b %d, %Y"}, {23, 28, "%P%A, %b %d, %Y"}, {29, 37, "%P%A, %B %d, %Y"}};
const picture_row kWeekDatx[] = {{3, 8, "%P%a"},               {9, 14, "%P%A"},
                                 {15, 16, "%P%a, %d %u1b %0y"},  {17, 22, "%P%a, %d %u1b %Y"},
                                 {23, 28, "%P%A, %d %u1b %Y"},   {29, 37, "%P%A, %d %B %Y"}};
const picture_row kJulian[] = {{5, 6, "%P%0y%0j"}, {7, 7, "%P%Y%0j"}};
const picture_row kJulDate[] = {{5, 6, "%P%0y%0j"}, {7, 32, "%P%Y%0j"}};
const picture_row kJulDay[] = {{3, 32, "%P%j"}};
const picture_row kDtWkDatx[] = {{3, 8, "%Z%P%a"},                {9, 14, "%Z%P%A"},
                                 {15, 16, "%Z%P%a, %d %u1b %0y"},   {17, 22, "%Z%P%a, %d %u1b %Y"},
                                 {23, 28, "%Z%P%A, %d %u1b %Y"},    {29, 37, "%Z%P%A, %d %B %Y"}};
const picture_row kYear[] = {{2, 3, "%P%0y"}, {4, 32, "%P%Y"}};
const picture_row kMonth[] = {{1, 32, "%P%m"}};
const picture_row kQtr[] = {{1, 32, "%P%q"}};
const picture_row kQtrR[] = {{3, 32, "%P%r"}};
const picture_row kDay[] = {{2, 32, "%P%d"}};
const picture_row kWeekday[] = {{1, 32, "%P%w"}};
const picture_row kDowName[] = {{1, 32, "%P%A"}};
const picture_row kMonName[] = {{1, 32, "%P%B"}};
const picture_row kYyq[] = {{4, 5, "%P%0yQ%q"}, {6, 32, "%P%YQ%q"}};
// With the x prefix, %y writes the year in full, so the third quarter of 2024 comes out as
// 2024QIII.
const picture_row kYyqr[] = {{6, 32, "%P%xyQ%r"}};
const picture_row kYymm[] = {{5, 6, "%P%0yM%0m"}, {7, 32, "%P%YM%0m"}};
const picture_row kMmyy[] = {{5, 6, "%P%0mM%0y"}, {7, 32, "%P%0mM%Y"}};
const picture_row kYymon[] = {{5, 6, "%P%0y%ub"}, {7, 32, "%P%Y%ub"}};
const picture_row kDtDate[] = {{5, 6, "%Z%P%0d%ub"}, {7, 8, "%Z%P%0d%ub%0y"}, {9, 9, "%Z%P%0d%ub%Y"}};
const picture_row kDtMonyy[] = {{5, 6, "%Z%P%ub%0y"}, {7, 7, "%Z%P%ub%Y"}};
const picture_row kDtYear[] = {{2, 3, "%Z%P%0y"}, {4, 4, "%Z%P%Y"}};
const picture_row kIsoDate[] = {{10, 10, "%P%Y-%0m-%0d"}};
const picture_row kIsoDateTime[] = {{19, 26, "%Z%P%Y-%0m-%0dT%0H:%0M:%0S"}};
const picture_row kIsoTime[] = {{8, 15, "%P%0H:%0M:%0S"}};
// Rows only the language date formats (xxxDFkind) have; the others write as DDMMYYP
// (DFDD), DATETIME (DFDT), MONYY (DFMY), WORDDATX (DFWDX) and WEEKDATX (DFWKX).
const picture_row kDfDe[] = {{5, 6, "%P%0d%ub"}, {7, 8, "%P%0d%ub%0y"}, {9, 9, "%P%0d%ub%Y"}};
// %w1 numbers the weekdays differently from %w: weekday 1 is written as 7 and the others one
// lower.
const picture_row kDfDn[] = {{1, 32, "%P%w1"}};
const picture_row kDfDwn[] = {{1, 32, "%P%xA"}};
const picture_row kDfMn[] = {{1, 32, "%P%xB"}};

// The MMDDYY, DDMMYY and YYMMDD families with their separator letters.
struct family {
  const char* stem;
  const char* order;  // "mdy", "dmy", "ymd"
  char separator;
};
std::vector<std::string>& owned_pictures() {
  static std::vector<std::string> p;
  // Callers keep c_str() pointers into these strings. A growing vector would move short strings
  // and leave those pointers dangling, so the room is set aside first; the families below need 126
  // pictures.
  p.reserve(4096);
  return p;
}
const char* keep(std::string s) {
  owned_pictures().push_back(std::move(s));
  return owned_pictures().back().c_str();
}
std::string part(char c, bool four) {
  return c == 'm' ? "%0m" : c == 'd' ? "%0d" : four ? "%Y" : "%0y";
}
// Makes the width rows of one date family. Narrow widths drop the trailing parts, middle widths
// show a two-digit year and the widest row a four-digit one: "dmy" with '/' gives %0d/%0m/%0y at
// width 8 and %0d/%0m/%Y at width 10.
std::vector<picture_row> family_rows(const char* order, char sep) {
  std::string p1 = part(order[0], true), p1s = part(order[0], false);
  std::string a = part(order[0], false), b = part(order[1], false), c = part(order[2], false);
  std::string c4 = part(order[2], true), a4 = part(order[0], true);
  bool year_first = order[0] == 'y';
  std::string s = sep ? std::string(1, sep) : "";
  std::vector<picture_row> r;
  r.push_back({2, 3, keep(std::string("%P") + a)});
  // Two parts take 4 characters, so the separator first appears at width 5. Three parts take 6 and
  // need 8 with both separators, so widths 6 and 7 are written without them.
  if (sep) {
    r.push_back({4, 4, keep(std::string("%P") + a + b)});
    r.push_back({5, 5, keep(std::string("%P") + a + s + b)});
    r.push_back({6, 7, keep(std::string("%P") + a + b + c)});
    r.push_back({8, 9, keep(std::string("%P") + a + s + b + s + c)});
    r.push_back({10, 10, keep(std::string("%P") + (year_first ? a4 : a) + s + b + s + (year_first ? c : c4))});
  } else {
    r.push_back({4, 5, keep(std::string("%P") + a + b)});
    r.push_back({6, 7, keep(std::string("%P") + a + b + c)});
    r.push_back({8, 8, keep(std::string("%P") + (year_first ? a4 : a) + b + (year_first ? c : c4))});
  }
  return r;
}

// `kind` tells w_picture how to take the value: 1 is a count of days, 2 a time in seconds, 3 a
// datetime in seconds.
format_info dinfo(int16_t minw, int16_t maxw, int16_t defw, uint8_t kind, int16_t maxd = 0) {
  return format_info{minw, maxw, defw, 0, maxd, 0, 0, 0, 0, kind};
}

int32_t w_picture(const format_def& f, double v, int32_t w, int32_t d, char* out);
int32_t r_date(const format_def& f, const char* t, int32_t len, int32_t d, double* v);

// The definitions point straight into the row lists of family_storage, so a stored list must not
// be changed after its rows have been given to add().
struct date_table {
  std::vector<format_def> defs;
  std::vector<std::vector<picture_row>> family_storage;
};

// Registers a format and an informat under the same name, with the same width limits. The variant
// matters to reading, where it selects the order of day, month and year; w_picture does not look
// at it.
void add(date_table& t, const char* name, format_info info, const picture_row* rows, int32_t n, int32_t variant = 0) {
  format_def f{name, kFormatKind, info};
  f.write_number = &w_picture;
  f.rows = rows;
  f.row_count = n;
  f.variant = variant;
  t.defs.push_back(f);
  format_def i{name, kInformatKind, info};
  i.read_number = &r_date;
  i.rows = rows;
  i.row_count = n;
  i.variant = variant;
  t.defs.push_back(i);
}

// Expands to two arguments, the array and its row count, and so needs a real array, not a pointer.
#define ROWS(a) a, static_cast<int32_t>(sizeof(a) / sizeof(a[0]))

// A language date format writes only: its labels are read back by the PUT reduction,
// not by an informat.
void add_language(date_table& t, const char* name, format_info info, const picture_row* rows, int32_t n,
                  const date_language* language, int32_t variant = 0) {
  format_def f{name, kFormatKind, info};
  f.write_number = &w_picture;
  f.rows = rows;
  f.row_count = n;
  f.variant = variant;
  f.language = language;
  t.defs.push_back(f);
}

void add_languages(date_table& d, const std::vector<picture_row>& day_month_year) {
  static std::vector<std::string> names;
  // The definitions hold pointers into these names, so the vector must never grow past its
  // reserve. There is room for every language with every kind, even though some languages skip the
  // weekday kinds.
  names.reserve(std::size(kDateLanguages) * std::size(kDateLanguageKinds));
  for (const date_language& l : kDateLanguages) {
    auto name = [&](const char* kind) {
      names.push_back(std::string(l.code) + "DF" + kind);
      return names.back().c_str();
    };
    const int32_t dmy = static_cast<int32_t>(day_month_year.size());
    add_language(d, name("DD"), dinfo(2, 10, 8, 1), day_month_year.data(), dmy, &l, 2);
    add_language(d, name("DE"), dinfo(5, 9, 7, 1), ROWS(kDfDe), &l);
    add_language(d, name("DN"), dinfo(1, 32, 1, 1), ROWS(kDfDn), &l);
    add_language(d, name("DT"), dinfo(7, 40, 16, 3, 39), ROWS(kDateTime), &l);
    if (l.has_weekdays()) add_language(d, name("DWN"), dinfo(1, 32, 9, 1), ROWS(kDfDwn), &l);
    add_language(d, name("MN"), dinfo(1, 32, 9, 1), ROWS(kDfMn), &l);
    add_language(d, name("MY"), dinfo(5, 7, 5, 1), ROWS(kMonyy), &l);
    add_language(d, name("WDX"), dinfo(3, 32, 18, 1), ROWS(kWordDatx), &l);
    if (l.has_weekdays()) add_language(d, name("WKX"), dinfo(3, 37, 29, 1), ROWS(kWeekDatx), &l);
  }
}

// The whole table is built on the first call and lives until the program ends, so the pointers
// that find_date_format returns stay valid.
date_table& dates() {
  static date_table t = [] {
    date_table d;
    d.family_storage.reserve(64);
    add(d, "DATE", dinfo(5, 11, 7, 1), ROWS(kDate));
    add(d, "DATETIME", dinfo(7, 40, 16, 3, 39), ROWS(kDateTime));
    add(d, "TIME", dinfo(2, 20, 8, 2, 19), ROWS(kTime));
    add(d, "TIMEAMPM", dinfo(2, 20, 11, 2, 19), ROWS(kTimeAmPm));
    add(d, "TOD", dinfo(2, 20, 8, 2, 19), ROWS(kTod));
    add(d, "HHMM", dinfo(2, 20, 5, 2), ROWS(kHhmm));
    add(d, "MONYY", dinfo(5, 7, 5, 1), ROWS(kMonyy));
    add(d, "WORDDATE", dinfo(3, 32, 18, 1), ROWS(kWordDate));
    add(d, "WORDDATX", dinfo(3, 32, 18, 1), ROWS(kWordDatx));
    add(d, "WEEKDATE", dinfo(3, 37, 29, 1), ROWS(kWeekDate));
    add(d, "WEEKDATX", dinfo(3, 37, 29, 1), ROWS(kWeekDatx));
    add(d, "JULIAN", dinfo(5, 7, 5, 1), ROWS(kJulian));
    add(d, "JULDATE", dinfo(5, 32, 5, 1), ROWS(kJulDate));
    add(d, "JULDAY", dinfo(3, 32, 3, 1), ROWS(kJulDay));
    add(d, "DTWKDATX", dinfo(3, 37, 29, 3), ROWS(kDtWkDatx));
    add(d, "YEAR", dinfo(2, 32, 4, 1), ROWS(kYear));
    add(d, "MONTH", dinfo(1, 32, 2, 1), ROWS(kMonth));
    add(d, "QTR", dinfo(1, 32, 1, 1), ROWS(kQtr));
    add(d, "QTRR", dinfo(3, 32, 3, 1), ROWS(kQtrR));
    add(d, "DAY", dinfo(2, 32, 2, 1), ROWS(kDay));
    add(d, "WEEKDAY", dinfo(1, 32, 1, 1), ROWS(kWeekday));
    add(d, "DOWNAME", dinfo(1, 32, 9, 1), ROWS(kDowName));
    add(d, "MONNAME", dinfo(1, 32, 9, 1), ROWS(kMonName));
    add(d, "YYQ", dinfo(4, 32, 6, 1), ROWS(kYyq));
    add(d, "YYQR", dinfo(6, 32, 8, 1), ROWS(kYyqr));
    add(d, "YYMM", dinfo(5, 32, 7, 1), ROWS(kYymm));
    add(d, "MMYY", dinfo(5, 32, 7, 1), ROWS(kMmyy));
    add(d, "YYMON", dinfo(5, 32, 7, 1), ROWS(kYymon));
    add(d, "DTDATE", dinfo(5, 9, 7, 3), ROWS(kDtDate));
    add(d, "DTMONYY", dinfo(5, 7, 5, 3), ROWS(kDtMonyy));
    add(d, "DTYEAR", dinfo(2, 4, 4, 3), ROWS(kDtYear));
    add(d, "IS8601DA", dinfo(10, 10, 10, 1), ROWS(kIsoDate));
    add(d, "E8601DA", dinfo(10, 10, 10, 1), ROWS(kIsoDate));
    add(d, "IS8601DT", dinfo(19, 26, 19, 3, 6), ROWS(kIsoDateTime));
    add(d, "E8601DT", dinfo(19, 26, 19, 3, 6), ROWS(kIsoDateTime));
    add(d, "IS8601TM", dinfo(8, 15, 8, 2, 6), ROWS(kIsoTime));
    add(d, "E8601TM", dinfo(8, 15, 8, 2, 6), ROWS(kIsoTime));
    // Locale formats in the session's locale (English names, as the fallback pictures).
    add(d, "NLDATE", dinfo(3, 32, 20, 1), ROWS(kWordDate));
    add(d, "NLDATEW", dinfo(3, 37, 29, 1), ROWS(kWeekDate));
    add(d, "NLDATEMN", dinfo(1, 32, 9, 1), ROWS(kMonName));
    add(d, "NLDATEWN", dinfo(1, 32, 9, 1), ROWS(kDowName));
    add(d, "NLDATEYM", dinfo(5, 32, 7, 1), ROWS(kYymm));
    add(d, "NLDATM", dinfo(7, 40, 20, 3, 39), ROWS(kDateTime));
    add(d, "NLTIME", dinfo(2, 20, 8, 2, 19), ROWS(kTime));
    add(d, "NLTIMAP", dinfo(2, 20, 11, 2, 19), ROWS(kTimeAmPm));
    static const family fams[] = {{"MMDDYY", "mdy", '/'}, {"DDMMYY", "dmy", '/'}, {"YYMMDD", "ymd", '-'}};
    static const char* letters = "BCDNPS";
    // Runs parallel to `letters`: B is a blank, C a colon, D a dash, N no separator, P a period, S
    // a slash. MMDDYYD therefore writes with dashes, and k = -1 stands for the plain name with the
    // family's own separator.
    static const char seps[] = {' ', ':', '-', 0, '.', '/'};
    static std::vector<std::string> names;
    // Reserved because the definitions keep pointers into these strings; the loops add 21 names.
    names.reserve(32);
    for (const auto& fm : fams) {
      for (int k = -1; k < 6; ++k) {
        char sep = k < 0 ? fm.separator : seps[k];
        names.push_back(std::string(fm.stem) + (k < 0 ? "" : std::string(1, letters[k])));
        d.family_storage.push_back(family_rows(fm.order, sep));
        const auto& rows = d.family_storage.back();
        // Without separators a full date is 8 characters long, and family_rows has no row beyond
        // that width.
        int16_t maxw = sep ? 10 : 8;
        add(d, names.back().c_str(), dinfo(2, maxw, 8, 1), rows.data(), static_cast<int32_t>(rows.size()),
            fm.order[0] == 'm' ? 1 : fm.order[0] == 'd' ? 2 : 3);
      }
    }
    d.family_storage.push_back(family_rows("dmy", '.'));
    add_languages(d, d.family_storage.back());
    return d;
  }();
  return t;
}

// Month m starts at 3 * (m - 1). Both the writing of %ub and month_of rely on three letters per
// month with no gaps.
const char* kMonth3 = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

std::string two(int64_t v) {
  char b[24];
  std::snprintf(b, sizeof b, "%02lld", static_cast<long long>(v));
  return b;
}

// A name as the language formats write it: first letter upper case, the rest lower.
std::string capitalized(const char* upper_name) {
  std::string s = upper_name;
  for (size_t i = 1; i < s.size(); ++i) s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  return s;
}

// Null when no row covers the width; w_picture then fills the field with stars.
const picture_row* row_for(const format_def& f, int32_t w) {
  for (int32_t i = 0; i < f.row_count; ++i)
    if (w >= f.rows[i].min_width && w <= f.rows[i].max_width) return &f.rows[i];
  return nullptr;
}

// Splits the value into calendar and clock parts, expands the picture row chosen by the width,
// adds decimals if there is room, and right-aligns the result. A value that cannot be shown, such
// as an infinite one or a year outside 0 to 9999, becomes stars, while a missing value is written
// by put_missing.
int32_t w_picture(const format_def& f, double v, int32_t w, int32_t d, char* out) {
  if (cal::is_missing(v)) return put_missing(v, w, out);
  const picture_row* row = row_for(f, w);
  if (row == nullptr || !std::isfinite(v)) return stars(w, out);
  const char* p = row->picture;
  bool datetime = std::strncmp(p, "%Z", 2) == 0;
  int kind = datetime ? 3 : f.info.datetime_kind;
  double secs = 0, day = 0;
  const double scale = std::pow(10.0, d > 0 ? d : 0);
  if (kind == 3) {
    // Rounded before the split, so 23:59:59.999 at one decimal carries into the next day.
    double whole = d > 0 ? std::round(v * scale) / scale : std::floor(v);
    // Rounding down keeps the seconds from going negative: -1 becomes day -1 with 86399 seconds.
    day = std::floor(whole / cal::kSecondsPerDay);
    secs = whole - day * cal::kSecondsPerDay;
  } else if (kind == 2) {
    secs = v;
  } else {
    day = std::floor(v);
  }
  // Checked before the conversion to an integer, so a huge value never reaches the calendar. The
  // limit is about 8200 years to either side of day 0.
  if (std::fabs(day) > 3.0e6) return stars(w, out);
  cal::date_parts dp = cal::parts_of(static_cast<int64_t>(day));
  if (dp.year < 0 || dp.year > 9999) return stars(w, out);
  // Time parts: a time may run past 24 hours or be negative; fractions are rounded to d.
  bool negative = kind == 2 && secs < 0;
  double a = std::fabs(secs);
  // Without decimals the seconds are cut, so 59.9 stays 59. With one decimal 59.96 becomes 60.0,
  // and because this precedes the split below, it carries into the minutes.
  a = d > 0 ? std::round(a * scale) / scale : std::floor(a);
  int64_t total = static_cast<int64_t>(std::floor(a));
  double fraction = a - static_cast<double>(total);
  int64_t hours = total / 3600, minutes = (total / 60) % 60, seconds = total % 60;
  if (kind == 3 || std::strstr(p, "%0H")) hours %= 24;
  bool ampm = std::strstr(p, "%p") != nullptr;
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  int64_t hour12 = hours % 12 == 0 ? 12 : hours % 12;
  std::string s;
  if (negative) s += '-';
  for (const char* c = p; *c; ++c) {
    if (*c != '%') {
      s += *c;
      continue;
    }
    ++c;
    // Collects the marks between '%' and the letter: "%0d" gives "0" and "%u1b" gives "u1". Only
    // exactly "0" asks for zero padding.
    std::string dir;
    while (*c == '0' || *c == 'x' || *c == 'u' || *c == '1' || *c == '.') dir += *c++;
    if (*c == 0) break;
    char letter = *c;
    // Here the 1 follows the letter instead of preceding it, so it must be consumed now or it
    // would be printed as text.
    if (letter == 'w' && c[1] == '1') {
      ++c;
      dir += "w1";
    }
    bool zero = dir == "0";
    switch (letter) {
      case 'Z': case 'P': break;
      case 'd': s += zero ? two(dp.day) : std::to_string(dp.day); break;
      case 'm': s += zero ? two(dp.month) : std::to_string(dp.month); break;
      case 'y': s += zero ? two(dp.year % 100) : std::to_string(dp.year); break;
      case 'Y': s += std::to_string(dp.year); break;
      case 'H': s += zero ? two(hours) : std::to_string(hours); break;
      // The hour follows the clock of the picture: 12-hour when %p occurs anywhere in it,
      // otherwise the full count, which for a time may exceed 23.
      case 'i': case 'I': s += std::to_string(ampm ? hour12 : hours); break;
      case 'M': s += two(minutes); break;
      case 'S': s += two(seconds); break;
      case 'j': {
        char b[16];
        std::snprintf(b, sizeof b, "%03d", dp.day_of_year);
        s += zero ? b : std::to_string(dp.day_of_year);
        break;
      }
      case 'q': s += std::to_string(dp.quarter); break;
      case 'r': { static const char* r[] = {"I", "II", "III", "IV"}; s += r[dp.quarter - 1]; break; }
      case 'w':
        if (dir.find("w1") != std::string::npos) s += std::to_string(dp.weekday == 1 ? 7 : dp.weekday - 1);
        else s += std::to_string(dp.weekday);
        break;
      case 'p': s += hours < 12 ? "AM" : "PM"; break;
      case 'a':
        s += f.language ? capitalized(f.language->names->day_abbreviations[dp.weekday - 1])
                        : std::string(cal::kWeekdays[dp.weekday - 1], 3);
        break;
      case 'A': s += f.language ? capitalized(f.language->names->days[dp.weekday - 1]) : cal::kWeekdays[dp.weekday - 1]; break;
      case 'b':
        // "u" gives the abbreviation in upper case, JAN. Both "%b" and "%u1b" give Jan, since "u1"
        // is not equal to "u".
        if (f.language) s += dir == "u" ? f.language->names->month_abbreviations[dp.month - 1]
                                        : capitalized(f.language->names->month_abbreviations[dp.month - 1]);
        else if (dir == "u") s += std::string(kMonth3 + 3 * (dp.month - 1), 3);
        else s += std::string(cal::kMonths[dp.month - 1], 3);
        break;
      case 'B': s += f.language ? capitalized(f.language->names->months[dp.month - 1]) : cal::kMonths[dp.month - 1]; break;
      default: s += letter; break;
    }
  }
  // Decimals of the seconds, when the picture ends with them and the width has room.
  int32_t plen = static_cast<int32_t>(std::strlen(p));
  // Decimals are added only if the point and all d digits fit. 3661.25 with width 11 and 2
  // decimals is 1:01:01 so far, 7 characters; 7 + 1 + 2 fits, and the result is 1:01:01.25. If
  // they do not fit, they are left out and no stars appear.
  if (d > 0 && plen >= 3 && std::strcmp(p + plen - 3, "%0S") == 0 && static_cast<int32_t>(s.size()) + 1 + d <= w) {
    char b[48];
    std::snprintf(b, sizeof b, "%.*f", d, fraction);
    // If the fraction prints as 1.00, the whole seconds are already in the text and can no longer
    // carry, so nines are written. Otherwise the leading 0 is skipped and the point kept.
    s += (b[0] == '1') ? std::string(".") + std::string(static_cast<size_t>(d), '9') : std::string(b + 1);
  }
  if (static_cast<int32_t>(s.size()) > w) {
    // A lone name (DOWNAME, MONNAME) is cut to the width; anything else does not fit.
    if (std::strcmp(p, "%P%A") == 0 || std::strcmp(p, "%P%B") == 0 || std::strcmp(p, "%P%xA") == 0 ||
        std::strcmp(p, "%P%xB") == 0)
      s.resize(static_cast<size_t>(w));
    else return stars(w, out);
  }
  return put_right(s, w, out);
}

// Reading: the text is cut into runs of digits and of letters; separators are skipped.
struct token {
  bool digits;
  std::string text;
};

// A change between digits and letters also ends a run, so 01JAN60 gives 01, JAN and 60 without
// separators. Letters are stored in upper case. Signs count as separators and are lost.
std::vector<token> tokens_of(const std::string& s) {
  std::vector<token> t;
  for (size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      size_t j = i;
      while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
      t.push_back({true, s.substr(i, j - i)});
      i = j;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      size_t j = i;
      while (j < s.size() && ((s[j] >= 'A' && s[j] <= 'Z') || (s[j] >= 'a' && s[j] <= 'z'))) ++j;
      t.push_back({false, upper(s.substr(i, j - i))});
      i = j;
    } else {
      ++i;
    }
  }
  return t;
}

// Only the first three letters count, so JAN and JANUARY both give 1. The result is 0 for shorter
// or unknown names.
int month_of(const std::string& name) {
  if (name.size() < 3) return 0;
  for (int m = 0; m < 12; ++m)
    if (name.compare(0, 3, kMonth3 + 3 * m, 3) == 0) return m + 1;
  return 0;
}

// Places a year of one or two digits in the hundred years that begin at the cutoff. With 1920, the
// year 20 becomes 1920, and 19 becomes 1919 and then 2019. `digits` is the length as typed, so
// 0019 stays the year 19.
int64_t widen_year(int64_t y, size_t digits) {
  if (digits > 2) return y;
  int cutoff = year_cutoff();
  int64_t r = y + (cutoff - cutoff % 100);
  if (y < cutoff % 100) r += 100;
  return r;
}

// The calendar decides whether the date exists; if it does not, `v` is left untouched.
bool make_date(int64_t y, int m, int d, double* v) {
  int64_t n;
  if (!cal::day_number(y, m, d, &n)) return false;
  *v = static_cast<double>(n);
  return true;
}

// h[:m[:s[.f]]] [AM|PM]: seconds of the day (or of the duration).
bool read_time(std::string s, double* v) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  s = upper(s.substr(b));
  int ampm = 0;
  if (s.size() >= 2 && (s.compare(s.size() - 2, 2, "AM") == 0 || s.compare(s.size() - 2, 2, "PM") == 0)) {
    ampm = s[s.size() - 2] == 'A' ? 1 : 2;
    s.resize(s.size() - 2);
    while (!s.empty() && s.back() == ' ') s.pop_back();
  }
  bool neg = !s.empty() && s[0] == '-';
  if (neg) s.erase(0, 1);
  double parts[3] = {0, 0, 0};
  int n = 0;
  size_t i = 0;
  // `i` may equal the length so that a trailing separator is noticed: "12:" leads to an empty
  // piece and is rejected.
  while (i <= s.size() && n < 3) {
    size_t j = s.find_first_of(":. ", i);
    // The period separates parts as well, so 12.30 reads as 12 hours 30 minutes; only in the third
    // part does it begin a fraction.
    if (n == 2) j = std::string::npos;   // the seconds keep their fraction
    std::string piece = s.substr(i, j == std::string::npos ? std::string::npos : j - i);
    if (piece.empty() || piece.find_first_not_of("0123456789.") != std::string::npos) return false;
    parts[n++] = std::strtod(piece.c_str(), nullptr);
    if (j == std::string::npos) break;
    i = j + 1;
  }
  // Minutes and seconds must stay below 60, but hours have no limit without AM or PM, since the
  // value may be a duration: 30:15 gives 108900 seconds.
  if (n >= 2 && parts[1] >= 60) return false;
  if (n == 3 && parts[2] >= 60) return false;
  double h = parts[0];
  if (ampm) {
    // With AM or PM the hour must lie from 1 to 12. 12 AM becomes 0, 12 PM stays 12, and 1 PM
    // becomes 13.
    if (h > 12 || h < 1) return false;
    if (ampm == 1 && h == 12) h = 0;
    if (ampm == 2 && h < 12) h += 12;
  }
  double r = h * 3600 + parts[1] * 60 + parts[2];
  *v = neg ? -r : r;
  return true;
}

// Interprets the tokens by the variant first and then by the format's name, so a caller can choose
// the syntax by changing those two fields. False means that the text does not have the shape or
// names no real date.
bool read_date_tokens(const format_def& f, const std::vector<token>& t, double* v) {
  const char* name = f.name;
  auto num = [](const token& k) { return std::strtoll(k.text.c_str(), nullptr, 10); };
  if (f.variant >= 1 && f.variant <= 3) {
    // MMDDYY (1), DDMMYY (2), YYMMDD (3): three numbers, or one run of 6 or 8 digits.
    int64_t a, b, c;
    size_t year_digits;
    if (t.size() == 3 && t[0].digits && t[1].digits && t[2].digits) {
      a = num(t[0]);
      b = num(t[1]);
      c = num(t[2]);
      year_digits = (f.variant == 3 ? t[0] : t[2]).text.size();
    } else if (t.size() == 1 && t[0].digits && (t[0].text.size() == 6 || t[0].text.size() == 8)) {
      const std::string& s = t[0].text;
      bool eight = s.size() == 8;
      // An unbroken run is cut by the digits of the year: 20240315 in year-first order gives 2024,
      // 03 and 15, while 150324 in day-first order gives 15, 03 and 24.
      if (f.variant == 3) {
        size_t yl = eight ? 4 : 2;
        a = std::stoll(s.substr(0, yl));
        b = std::stoll(s.substr(yl, 2));
        c = std::stoll(s.substr(yl + 2, 2));
      } else {
        a = std::stoll(s.substr(0, 2));
        b = std::stoll(s.substr(2, 2));
        c = std::stoll(s.substr(4));
      }
      year_digits = eight ? 4 : 2;
    } else {
      return false;
    }
    if (f.variant == 1) return make_date(widen_year(c, year_digits), static_cast<int>(a), static_cast<int>(b), v);
    if (f.variant == 2) return make_date(widen_year(c, year_digits), static_cast<int>(b), static_cast<int>(a), v);
    return make_date(widen_year(a, year_digits), static_cast<int>(b), static_cast<int>(c), v);
  }
  std::string n = name;
  if (n == "DATE" || n == "DTDATE") {
    if (t.size() != 3 || !t[0].digits || t[1].digits || !t[2].digits) return false;
    int m = month_of(t[1].text);
    return m && make_date(widen_year(num(t[2]), t[2].text.size()), m, static_cast<int>(num(t[0])), v);
  }
  if (n == "MONYY" || n == "DTMONYY") {
    if (t.size() != 2 || t[0].digits || !t[1].digits) return false;
    int m = month_of(t[0].text);
    return m && make_date(widen_year(num(t[1]), t[1].text.size()), m, 1, v);
  }
  if (n == "JULIAN" || n == "JULDATE") {
    if (t.size() != 1 || !t[0].digits || (t[0].text.size() != 5 && t[0].text.size() != 7)) return false;
    // The last three digits are the day of the year and the rest is the year: 2024060 is day 60 of
    // 2024, which is the first of January plus 59.
    size_t yl = t[0].text.size() - 3;
    int64_t y = widen_year(std::stoll(t[0].text.substr(0, yl)), yl);
    int doy = std::stoi(t[0].text.substr(yl));
    double first;
    if (!make_date(y, 1, 1, &first) || doy < 1 || doy > (cal::leap(y) ? 366 : 365)) return false;
    *v = first + doy - 1;
    return true;
  }
  if (n == "IS8601DA" || n == "E8601DA") {
    if (t.size() != 3 || !t[0].digits || !t[1].digits || !t[2].digits) return false;
    // The year is taken as written and not widened by the cutoff.
    return make_date(num(t[0]), static_cast<int>(num(t[1])), static_cast<int>(num(t[2])), v);
  }
  if (n == "YEAR") {
    if (t.size() != 1 || !t[0].digits) return false;
    return make_date(widen_year(num(t[0]), t[0].text.size()), 1, 1, v);
  }
  return false;
}

// A blank field or a lone period is a valid missing value and returns 0. Text that cannot be read
// also sets missing but returns kInvalidData, so the caller can tell the two apart.
int32_t r_date(const format_def& f, const char* t, int32_t len, int32_t, double* v) {
  std::string s(t, static_cast<size_t>(len > 0 ? len : 0));
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos || (s.substr(b, s.find_last_not_of(' ') - b + 1) == ".")) {
    *v = cal::missing();
    return 0;
  }
  s = s.substr(b, s.find_last_not_of(' ') - b + 1);
  bool ok = false;
  int kind = f.info.datetime_kind;
  std::string n = f.name;
  if (kind == 2) {
    ok = read_time(s, v);
  } else if (n == "DATETIME" || n == "IS8601DT" || n == "E8601DT") {
    // The date part ends at the first ':', 'T' or blank after the year.
    size_t cut = std::string::npos;
    size_t letters = s.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The search starts at the month's letters so that a blank between day and month does not end
    // the date. In 01JAN60:10:20 the year begins at position 5 and the cut is the colon at 7,
    // leaving 10:20 as the time.
    size_t from = (n == "DATETIME" && letters != std::string::npos) ? letters : 0;
    size_t digits = s.find_first_of("0123456789", from == 0 ? 0 : from);
    // Skips to the second dash, so the 'T' or blank is looked for only after the month: in
    // 2024-03-15T10:20:30 that dash is at position 7 and the cut at 10.
    if (n != "DATETIME") digits = s.find_first_of("-", 0), digits = s.find_first_of("-", digits + 1);
    if (digits != std::string::npos) cut = s.find_first_of(n == "DATETIME" ? ": " : "T ", digits);
    // A copy under a date format's name makes read_date_tokens use that format's rules for the
    // date half; the shared definition is not changed.
    format_def date_part = f;
    date_part.name = n == "DATETIME" ? "DATE" : "IS8601DA";
    date_part.variant = 0;
    double day = 0, secs = 0;
    std::string dpart = s.substr(0, cut);
    ok = read_date_tokens(date_part, tokens_of(dpart), &day);
    // With no time part the seconds stay 0 and the value is midnight of that day.
    if (ok && cut != std::string::npos) ok = read_time(s.substr(cut + 1), &secs);
    if (ok) *v = day * cal::kSecondsPerDay + secs;
  } else {
    ok = read_date_tokens(f, tokens_of(s), v);
  }
  if (!ok) {
    *v = cal::missing();
    return kInvalidData;
  }
  return 0;
}

}  // namespace

int32_t write_picture(const format_def& f, double v, int32_t w, int32_t d, char* out) { return w_picture(f, v, w, d, out); }
int32_t read_date_like(const format_def& f, const char* t, int32_t len, double* v) { return r_date(f, t, len, 0, v); }

int32_t year_cutoff() {
  int32_t v = 0;
  // The option is asked for only when its service is registered. A failed call or a value below
  // 1582 falls back to 1920.
  if (lookup(xoptigt_module, xoptigt_slot) != nullptr && xoptigt("YEARCUTOFF", &v) == 0 && v >= 1582) return v;
  return 1920;
}

// Names are compared exactly, in upper case. A language date format asked for as an informat gives
// null, because only its writing half is registered.
const format_def* find_date_format(std::string_view name, int32_t kind) {
  for (const auto& f : dates().defs)
    if (f.kind == kind && name == f.name) return &f;
  return nullptr;
}

// Skips the informat half of each pair, so a name registered by add() is visited once.
void for_each_date_format(void (*visit)(const format_def&)) {
  for (const auto& f : dates().defs)
    if (f.kind == kFormatKind) visit(f);
}

}  // namespace qen::host::fmt
