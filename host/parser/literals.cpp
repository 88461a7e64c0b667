// Date, time and datetime literal values: days and seconds counted from 1 January 1960.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "host/parser/parser_impl.h"

namespace qen::host::parser {

namespace {

// Days from 1960-01-01 of a proleptic Gregorian date (days_from_civil).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last.
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted to round down: year -1 gives
  // -400 / 400 = -1.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March: 1 March gives 0, and 1 January gives (153 * 10 + 2) / 5 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1960-01-01 the year is 1959, era 4, yoe 359 and doe 131427: 584388 + 131427 - 719468 +
  // 3653 = 0.
  return era * 146097 + doe - 719468 + 3653;  // 1960-01-01 lies 3653 days before 1970-01-01
}

// Century years are leap years only when divisible by 400: 29 February is valid in 2000 but not in
// 1900.
bool valid_day(int64_t y, int64_t m, int64_t d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  int dm = kDays[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) dm = 29;
  return d <= dm;
}

std::string trim(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

bool all_digits(std::string_view s) {
  // Without this an empty part would pass as a number and be read as 0.
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// The result is written only on success; a refused text leaves *days as it was.
bool date_value(std::string_view text, double* days) {
  std::string t = upper(trim(text));
  int64_t y, m, d;
  if (t.size() == 10 && t[4] == '-' && t[7] == '-' && all_digits(t.substr(0, 4)) &&
      all_digits(t.substr(5, 2)) && all_digits(t.substr(8, 2))) {
    y = std::atoi(t.substr(0, 4).c_str());
    m = std::atoi(t.substr(5, 2).c_str());
    d = std::atoi(t.substr(8, 2).c_str());
  } else {
    // ddMONyy or ddMONyyyy, the day with one or two digits.
    size_t i = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    // The shortest form is the day, three letters and two year digits, so the substr calls below
    // stay within the text.
    if (i < 1 || i > 2 || t.size() < i + 5) return false;
    d = std::atoi(t.substr(0, i).c_str());
    static const char* const kMon[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::string mon = t.substr(i, 3);
    m = 0;
    for (int k = 0; k < 12; ++k)
      if (mon == kMon[k]) m = k + 1;
    if (m == 0) return false;
    std::string ys = t.substr(i + 3);
    if (!all_digits(ys) || (ys.size() != 2 && ys.size() != 4)) return false;
    y = std::atoi(ys.c_str());
    if (ys.size() == 2) y += y < 20 ? 2000 : 1900;  // two-digit years: 1920 .. 2019
  }
  if (!valid_day(y, m, d)) return false;
  *days = static_cast<double>(days_from_civil(y, m, d));
  return true;
}

bool time_value(std::string_view text, double* seconds) {
  std::string t = upper(trim(text));
  int add = -1;  // AM/PM
  if (t.size() > 2 && (t.ends_with("AM") || t.ends_with("PM"))) {
    add = t.ends_with("PM") ? 12 : 0;
    t = trim(t.substr(0, t.size() - 2));
  }
  size_t c1 = t.find(':');
  if (c1 == std::string::npos) return false;
  size_t c2 = t.find(':', c1 + 1);
  std::string hs = t.substr(0, c1);
  std::string ms = t.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
  // Seconds may be left out: "9:30" is read as 9:30:00.
  std::string ss = c2 == std::string::npos ? "0" : t.substr(c2 + 1);
  if (!all_digits(hs) || !all_digits(ms) || ms.size() != 2) return false;
  char* end = nullptr;
  double sec = std::strtod(ss.c_str(), &end);
  // The whole part must be a number below 60; a fraction such as 15.5 is accepted.
  if (end == ss.c_str() || *end != '\0' || sec < 0 || sec >= 60) return false;
  int h = std::atoi(hs.c_str());
  int mi = std::atoi(ms.c_str());
  if (mi > 59) return false;
  if (add >= 0) {
    if (h < 1 || h > 12) return false;
    // The remainder turns 12 into 0 first: 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13.
    h = h % 12 + add;
  }
  if (h > 23) return false;
  *seconds = h * 3600.0 + mi * 60.0 + sec;
  return true;
}

bool datetime_value(std::string_view text, double* seconds) {
  std::string t = trim(text);
  // The first colon ends the date and the later ones belong to the time: "01JAN1960:10:30" gives 0
  // days and 37800 seconds.
  size_t c = t.find(':');
  if (c == std::string::npos) return false;
  double days = 0, secs = 0;
  if (!date_value(t.substr(0, c), &days) || !time_value(t.substr(c + 1), &secs)) return false;
  *seconds = days * 86400.0 + secs;
  return true;
}

}  // namespace qen::host::parser
