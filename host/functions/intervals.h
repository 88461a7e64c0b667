// Calendar intervals of INTCK and INTNX: DAY, WEEK, MONTH, QTR, SEMIYEAR, YEAR on dates,
// their DT forms on datetimes, and HOUR, MINUTE, SECOND on times and datetimes.
#pragma once
#include <string_view>

namespace qen::host::fn {

// Interval boundaries crossed from `from` to `to`; false for an unknown interval.
bool interval_count(std::string_view interval, double from, double to, double* result);
// The start ('B'), middle ('M'), end ('E') or same place ('S') of the interval n
// intervals after the one holding `start`; 0, or the number of the bad argument.
int interval_advance(std::string_view interval, double start, double n, std::string_view alignment, double* result);

}  // namespace qen::host::fn
