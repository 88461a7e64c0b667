// Module 155, date and time: the clock and the calendar arithmetic of the host.
// Dates are days since 1960-01-01, times seconds since midnight, datetimes seconds since
// 1960-01-01 00:00:00. A missing argument gives a missing result.
#pragma once
#include "host/abi/binding.h"

// Datetimes travel as double because seconds since 1960 pass the int32_t limit of 2147483647 in
// January 2028. By these units, day 1 at 01:00:00.5 is 86400 + 3600 + 0.5 = 90000.5. The datetime
// argument of zyear, zmonth and zday is needed because a bare number is ambiguous: 86400 is a day
// in 2196 as a date, but 1960-01-02 00:00:00 as a datetime. zymdjul has outputs for month and day
// only, so a caller takes the year from yyyyddd / 1000.
#define QEN_M155_SERVICES(X)                                                                    \
  X(155, 1, int32_t, ztoday, (), ())                                                             \
  X(155, 2, int32_t, ztime, (), ())                                                              \
  X(155, 3, double, wzdttme, (), ())                                                             \
  X(155, 4, double, zmdy, (int32_t month, int32_t day, int32_t year), (month, day, year))        \
  X(155, 5, int32_t, zymdjul, (int32_t yyyyddd, int32_t* month, int32_t* day),                  \
    (yyyyddd, month, day))                                                                       \
  X(155, 6, double, zdhms, (double date, int32_t hour, int32_t minute, double seconds),          \
    (date, hour, minute, seconds))                                                               \
  X(155, 7, double, zdatprt, (double datetime), (datetime))                                      \
  X(155, 8, double, zyear, (double value, int32_t datetime), (value, datetime))                  \
  X(155, 9, double, zmonth, (double value, int32_t datetime), (value, datetime))                 \
  X(155, 10, double, zday, (double value, int32_t datetime), (value, datetime))                  \
  X(155, 11, double, zhour, (double value), (value))                                             \
  X(155, 12, double, zminute, (double value), (value))                                           \
  X(155, 13, double, zsecond, (double value), (value))

QEN_DECLARE_STUBS(QEN_M155_SERVICES)
