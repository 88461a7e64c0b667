// Calendar arithmetic shared by the host's date services, formats and functions:
// day numbers from 1960-01-01 (proleptic Gregorian), missing values, interval names.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qen::host::cal {

inline constexpr double kSecondsPerDay = 86400.0;

inline bool is_missing(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return (b >> 48) == 0xFFFFu;
}

// The missing value whose code byte is `code` (0xFE the ordinary one).
inline double missing(uint8_t code = 0xFE) {
  uint64_t b = 0xFFFF000000000000ull | (static_cast<uint64_t>(code) << 40);
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}

inline uint8_t missing_code(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return static_cast<uint8_t>((b >> 40) & 0xFF);
}

// The character a missing value is written with: '.', '_' or 'A'..'Z'.
inline char missing_letter(double v) {
  int order = -static_cast<int>(static_cast<int8_t>(missing_code(v)));
  if (order == 1) return '_';
  if (order >= 3 && order <= 28) return static_cast<char>('A' + order - 3);
  return '.';
}

// The missing value of '.', '_' or a letter; 0 bytes for other characters.
inline bool missing_of(char c, double* out) {
  if (c == '.') { *out = missing(0xFE); return true; }
  if (c == '_') { *out = missing(0xFF); return true; }
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (c >= 'A' && c <= 'Z') { *out = missing(static_cast<uint8_t>(-(3 + (c - 'A')) & 0xFF)); return true; }
  return false;
}

inline bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
inline int days_in_month(int64_t y, int m) {
  static const int d[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : d[m - 1];
}

// Days since 1970-01-01 of a civil date (any year).
inline int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

inline void civil_from_days(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

inline const int64_t kEpoch = days_from_civil(1960, 1, 1);

// Day number of a date; false when the date is not valid.
inline bool day_number(int64_t y, int m, int d, int64_t* out) {
  if (m < 1 || m > 12 || d < 1 || y < 1582 || y > 20000 || d > days_in_month(y, m)) return false;
  *out = days_from_civil(y, m, d) - kEpoch;
  return true;
}

struct date_parts {
  int64_t year;
  int month;
  int day;
  int weekday;     // 1 Sunday .. 7 Saturday
  int day_of_year;
  int quarter;
};

inline date_parts parts_of(int64_t day) {
  date_parts p{};
  civil_from_days(day + kEpoch, &p.year, &p.month, &p.day);
  int64_t w = (day % 7 + 7) % 7;   // 1960-01-01 was a Friday
  p.weekday = static_cast<int>((w + 5) % 7) + 1;
  p.day_of_year = static_cast<int>(day + kEpoch - days_from_civil(p.year, 1, 1)) + 1;
  p.quarter = (p.month - 1) / 3 + 1;
  return p;
}

// The day of a datetime, and the second of its day.
inline double day_of_datetime(double dt) { return std::floor(dt / kSecondsPerDay); }
inline double second_of_day(double t) { return t - std::floor(t / kSecondsPerDay) * kSecondsPerDay; }

inline const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
inline const char* const kWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};

}  // namespace qen::host::cal
