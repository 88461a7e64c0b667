// The date and time services of module 155: the clock and calendar parts.
#include <sys/time.h>

#include <cmath>
#include <ctime>

#include "host/abi/m155_datetime.h"
#include "host/datetime/calendar.h"
#include "host/kernel/kernel.h"

namespace qen::host {
namespace {

// Local wall-clock time as a datetime with the fraction of the second.
double now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec;
  tm local{};
  localtime_r(&t, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets. Subtracting kEpoch moves the
  // day count from 1970 to 1960.
  int64_t day = cal::days_from_civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - cal::kEpoch;
  // Half past one in the morning on 1960-01-02 is day 1, giving 86400 + 3600 + 1800 = 91800.
  return static_cast<double>(day) * cal::kSecondsPerDay + local.tm_hour * 3600.0 + local.tm_min * 60.0 +
         local.tm_sec + tv.tv_usec / 1e6;
}

int32_t h_ztoday() { return static_cast<int32_t>(cal::day_of_datetime(now())); }
int32_t h_ztime() { return static_cast<int32_t>(cal::second_of_day(std::floor(now()))); }
double h_wzdttme() { return now(); }

double h_zmdy(int32_t month, int32_t day, int32_t year) {
  int64_t n;
  // An impossible date such as 30 February gives the ordinary missing value, not an error.
  if (!cal::day_number(year, month, day, &n)) return cal::missing();
  return static_cast<double>(n);
}

int32_t h_zymdjul(int32_t yyyyddd, int32_t* month, int32_t* day) {
  // 2024060 splits into year 2024 and day 60, which is 29 February.
  int32_t year = yyyyddd / 1000, doy = yyyyddd % 1000;
  int64_t first;
  if (!cal::day_number(year, 1, 1, &first) || doy < 1 || doy > (cal::leap(year) ? 366 : 365))
    return static_cast<int32_t>(0x80002011u);
  // Day 1 of the year is first itself, hence the subtraction.
  cal::date_parts p = cal::parts_of(first + doy - 1);
  *month = p.month;
  *day = p.day;
  return 0;
}

double h_zdhms(double date, int32_t hour, int32_t minute, double seconds) {
  if (cal::is_missing(date) || cal::is_missing(seconds)) return cal::missing();
  // Hours and minutes are not limited to a day: date 0 with hour 25 gives 90000, an hour into day
  // 1.
  return date * cal::kSecondsPerDay + hour * 3600.0 + minute * 60.0 + seconds;
}

// A missing value comes back unchanged and keeps its code, whereas h_zdhms replaces it with the
// ordinary one.
double h_zdatprt(double dt) { return cal::is_missing(dt) ? dt : cal::day_of_datetime(dt); }

double part(double v, int32_t datetime, int which) {
  if (cal::is_missing(v)) return v;
  double day = datetime ? cal::day_of_datetime(v) : std::floor(v);
  // The bound keeps the conversion to an integer day in range; larger values of either sign give
  // missing.
  if (std::fabs(day) > 7e6) return cal::missing();
  cal::date_parts p = cal::parts_of(static_cast<int64_t>(day));
  return which == 0 ? static_cast<double>(p.year) : which == 1 ? p.month : p.day;
}

double h_zyear(double v, int32_t dt) { return part(v, dt, 0); }
double h_zmonth(double v, int32_t dt) { return part(v, dt, 1); }
double h_zday(double v, int32_t dt) { return part(v, dt, 2); }
// second_of_day counts from the midnight before, so -1 becomes 86399 and the hour is 23.
double h_zhour(double v) { return cal::is_missing(v) ? v : std::floor(cal::second_of_day(v) / 3600.0); }
double h_zminute(double v) { return cal::is_missing(v) ? v : std::floor(std::fmod(cal::second_of_day(v), 3600.0) / 60.0); }
// The fraction is kept here, while hour and minute are floored.
double h_zsecond(double v) { return cal::is_missing(v) ? v : std::fmod(cal::second_of_day(v), 60.0); }

registrar r([] {
  QEN_PROVIDE(ztoday, &h_ztoday);
  QEN_PROVIDE(ztime, &h_ztime);
  QEN_PROVIDE(wzdttme, &h_wzdttme);
  QEN_PROVIDE(zmdy, &h_zmdy);
  QEN_PROVIDE(zymdjul, &h_zymdjul);
  QEN_PROVIDE(zdhms, &h_zdhms);
  QEN_PROVIDE(zdatprt, &h_zdatprt);
  QEN_PROVIDE(zyear, &h_zyear);
  QEN_PROVIDE(zmonth, &h_zmonth);
  QEN_PROVIDE(zday, &h_zday);
  QEN_PROVIDE(zhour, &h_zhour);
  QEN_PROVIDE(zminute, &h_zminute);
  QEN_PROVIDE(zsecond, &h_zsecond);
});

}  // namespace
}  // namespace qen::host
