// Date and time functions: the clock, calendar parts, construction from parts, and the
// interval functions INTCK and INTNX.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m155_datetime.h"
#include "host/formats/format_def.h"
#include "host/functions/intervals.h"
#include "host/functions/call.h"

namespace qen::host::fn {
namespace {

// Dates and times.
int32_t f_today(const call& c) { return c.put(static_cast<double>(ztoday())); }
int32_t f_time(const call& c) { return c.put(static_cast<double>(ztime())); }
// The floor drops the fraction, leaving whole seconds.
int32_t f_datetime(const call& c) { return c.put(std::floor(wzdttme())); }
int32_t f_mdy(const call& c) {
  if (c.miss(1) || c.miss(2) || c.miss(3)) return c.missing();
  double m = c.num(1), d = c.num(2), y = c.num(3);
  // Places a two-digit year in the hundred years that begin at the cutoff. With a cutoff of 1926,
  // 26 becomes 1926, while 25 is below 26 and becomes 1900 + 100 + 25 = 2025.
  if (y >= 0 && y < 100) {
    int cutoff = fmt::year_cutoff();
    y += cutoff - cutoff % 100 + (y < cutoff % 100 ? 100 : 0);
  }
  // A month, day or year that does not fit is reported against argument 1, as is a date the
  // calendar refuses.
  if (!fits_int32(m) || !fits_int32(d) || !fits_int32(y)) return c.bad(1);
  double r = zmdy(static_cast<int32_t>(m), static_cast<int32_t>(d), static_cast<int32_t>(y));
  // A fractional month or day is refused; a fraction in the year was simply cut off by the cast.
  if (cal::is_missing(r) || m != std::floor(m) || d != std::floor(d)) return c.bad(1);
  return c.put(r);
}
// One body serves both the date and the datetime functions; Part selects the field and Datetime
// says whether the value must first be reduced to its day.
template <int Part, bool Datetime>
int32_t date_part(const call& c) {
  if (c.miss(1)) return c.missing();
  double v = c.num(1);
  // Rounds down rather than toward zero, so -0.5 belongs to day -1.
  double day = Datetime ? cal::day_of_datetime(v) : std::floor(v);
  // Bounds the day before it is cast and handed to the calendar; an infinite value is stopped here
  // as well.
  if (std::fabs(day) > 3.0e6) return c.bad(1);
  cal::date_parts p = cal::parts_of(static_cast<int64_t>(day));
  switch (Part) {
    case 0: return c.put(static_cast<double>(p.year));
    case 1: return c.put(p.month);
    case 2: return c.put(p.day);
    case 3: return c.put(p.quarter);
    case 4: return c.put(p.weekday);
    // Two-digit year, then three digits for the day of the year: 29 February 2024 is day 60 and
    // gives 24060.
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
// The parts are added without range checks, so 25 hours simply carry into the next day: (0, 25, 0,
// 0) gives 90000.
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
  if (!fits_int32(c.num(1))) return c.bad(1);
  // The quarter's first month is q * 3 - 2, so 1, 2, 3 and 4 give 1, 4, 7 and 10.
  double r = zmdy(static_cast<int32_t>(q) * 3 - 2, 1, static_cast<int32_t>(c.num(1)));
  return cal::is_missing(r) ? c.bad(1) : c.put(r);
}
int32_t f_datejul(const call& c) {
  if (c.miss(1)) return c.missing();
  if (std::fabs(c.num(1)) > 1e9) return c.bad(1);  // beyond any year the calendar holds
  auto v = static_cast<int64_t>(c.num(1));
  // The last three digits are the day of the year: 2024060 splits into 2024 and 60. The bound
  // above keeps the recombined number within 32 bits.
  int64_t y = v / 1000, doy = v % 1000;
  if (y < 100) y += y < 20 ? 2000 : 1900;
  int32_t m, d;
  // The day number is turned into month and day first, which also rejects a day the year does not
  // have.
  if (zymdjul(static_cast<int32_t>(y * 1000 + doy), &m, &d) != 0) return c.bad(1);
  return c.put(zmdy(m, d, static_cast<int32_t>(y)));
}
int32_t f_intck(const call& c) {
  if (c.miss(2) || c.miss(3)) return c.missing();
  double r;
  // The count reports only success or failure, so each failure is charged to the interval name,
  // argument 1.
  if (!interval_count(c.text(1), c.num(2), c.num(3), &r)) return c.bad(1);
  return c.put(r);
}
int32_t f_intnx(const call& c) {
  if (c.miss(2) || c.miss(3)) return c.missing();
  // With three arguments the alignment is "B".
  std::string_view align = c.n() > 3 ? c.text(4) : std::string_view("B");
  double r;
  int bad = interval_advance(c.text(1), c.num(2), c.num(3), align, &r);
  // interval_advance returns the number of the argument at fault, or 0, and it is passed on
  // unchanged.
  if (bad) return c.bad(bad);
  return c.put(r);
}
int32_t f_monotonic(const call& c) {
  // One counter for the whole process: the first call returns 1, and every caller of the function
  // advances the same sequence.
  static double counter = 0;
  return c.put(++counter);
}


}  // namespace

// DATE and TODAY share a routine. Those with no arguments must not read a slot, as both their
// counts are 0.
std::vector<entry> date_functions() {
  return {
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
      {"HMS", 3, 3, 0, N, &f_hms},
      {"HOUR", 1, 1, 0, N, &time_part<0>},
      {"INTCK", 3, 3, 0, types({C, N}), &f_intck},
      {"INTNX", 3, 4, 0, types({C, N, N, C}), &f_intnx},
      {"JULDATE", 1, 1, 0, N, &date_part<5, false>},
      {"MDY", 3, 3, 0, N, &f_mdy},
      {"MINUTE", 1, 1, 0, N, &time_part<1>},
      {"MONOTONIC", 0, 0, 0, N, &f_monotonic},
      {"MONTH", 1, 1, 0, N, &date_part<1, false>},
      {"QTR", 1, 1, 0, N, &date_part<3, false>},
      {"SECOND", 1, 1, 0, N, &time_part<2>},
      {"TIME", 0, 0, 0, N, &f_time},
      {"TIMEPART", 1, 1, 0, N, &f_timepart},
      {"TODAY", 0, 0, 0, N, &f_today},
      {"WEEKDAY", 1, 1, 0, N, &date_part<4, false>},
      {"YEAR", 1, 1, 0, N, &date_part<0, false>},
      {"YYQ", 2, 2, 0, N, &f_yyq},
  };
}

}  // namespace qen::host::fn
