// Calendar intervals: every interval is numbered from a fixed origin, so counting is a
// difference of numbers and advancing is a number plus n turned back into a value.
#include "host/functions/intervals.h"

#include <cmath>
#include <string>

#include "host/datetime/calendar.h"

namespace qen::host::fn {
namespace {

enum unit { kDay, kWeek, kMonth, kQtr, kSemi, kYear, kHour, kMinute, kSecond, kBad };

struct parsed {
  unit u = kBad;
  bool datetime = false;  // DT intervals, and HOUR/MINUTE/SECOND, work on seconds
};

parsed parse(std::string_view s) {
  std::string n;
  for (char c : s)
    if (c != ' ') n += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  parsed p;
  if (n.rfind("DT", 0) == 0) {
    p.datetime = true;
    n = n.substr(2);
  }
  static const std::pair<const char*, unit> names[] = {{"DAY", kDay},   {"WEEK", kWeek},     {"MONTH", kMonth},
                                                       {"QTR", kQtr},   {"SEMIYEAR", kSemi}, {"YEAR", kYear},
                                                       {"HOUR", kHour}, {"MINUTE", kMinute}, {"SECOND", kSecond}};
  for (const auto& [name, u] : names)
    if (n == name) p.u = u;
  if (p.u >= kHour) p.datetime = true;
  return p;
}

// Months per interval for the calendar units.
int months_of(unit u) { return u == kMonth ? 1 : u == kQtr ? 3 : u == kSemi ? 6 : 12; }

// The number of the interval holding day d.
double index_of_day(unit u, double d) {
  if (u == kDay) return d;
  if (u == kWeek) return std::floor((d - 2) / 7);  // 1960-01-03 was a Sunday
  cal::date_parts p = cal::parts_of(static_cast<int64_t>(d));
  return std::floor(static_cast<double>(p.year * 12 + p.month - 1) / months_of(u));
}

double first_day(unit u, double index) {
  if (u == kDay) return index;
  if (u == kWeek) return index * 7 + 2;
  double m = index * months_of(u);
  auto y = static_cast<int64_t>(std::floor(m / 12));
  int month = static_cast<int>(m - static_cast<double>(y) * 12) + 1;
  int64_t n = 0;
  cal::day_number(y, month, 1, &n);
  return static_cast<double>(n);
}

double seconds_of(unit u) { return u == kHour ? 3600.0 : u == kMinute ? 60.0 : 1.0; }

}  // namespace

bool interval_count(std::string_view interval, double from, double to, double* result) {
  parsed p = parse(interval);
  if (p.u == kBad) return false;
  if (p.u >= kHour) {
    double s = seconds_of(p.u);
    *result = std::floor(to / s) - std::floor(from / s);
    return true;
  }
  double a = p.datetime ? cal::day_of_datetime(from) : std::floor(from);
  double b = p.datetime ? cal::day_of_datetime(to) : std::floor(to);
  if (std::fabs(a) > 3e6 || std::fabs(b) > 3e6) return false;
  *result = index_of_day(p.u, b) - index_of_day(p.u, a);
  return true;
}

int interval_advance(std::string_view interval, double start, double n, std::string_view alignment, double* result) {
  parsed p = parse(interval);
  if (p.u == kBad) return 1;
  n = std::trunc(n);
  char a = alignment.empty() ? 'B' : static_cast<char>(alignment[0] >= 'a' ? alignment[0] - 32 : alignment[0]);
  if (a != 'B' && a != 'M' && a != 'E' && a != 'S') return 4;
  if (p.u >= kHour) {
    double s = seconds_of(p.u);
    double b = (std::floor(start / s) + n) * s;
    *result = a == 'E' ? b + s - 1 : a == 'M' ? b + std::floor(s / 2) : a == 'S' ? start + n * s : b;
    return 0;
  }
  double day = p.datetime ? cal::day_of_datetime(start) : std::floor(start);
  if (std::fabs(day) > 3e6) return 2;
  // Every calendar interval is at least a day long: more of them than the calendar has
  // days leaves it (and the day numbers below their integer range).
  if (std::fabs(n) > 3e6) return 3;
  double index = index_of_day(p.u, day) + n;
  double first = first_day(p.u, index), last = first_day(p.u, index + 1) - 1;
  double r = first;
  if (a == 'E') r = last;
  else if (a == 'M') r = std::floor((first + last) / 2);
  else if (a == 'S') {
    // The same place in the new interval, kept inside it (31 January + 1 month: 28/29 February).
    r = first + (day - first_day(p.u, index - n));
    if (r > last) r = last;
  }
  if (p.datetime) r = r * cal::kSecondsPerDay + (a == 'S' ? cal::second_of_day(start) : a == 'E' ? 86399 : 0);
  *result = r;
  return 0;
}

}  // namespace qen::host::fn
