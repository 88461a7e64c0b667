// Accumulating the current row into the summary accumulators: counts, extremes, and
// moments as sums shifted by the first value seen, each sum tested against the double
// range before it grows. Distinct arguments accumulate a value only the first time its
// key is met.
#include <cmath>
#include <cstring>

#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "operators/sqxsstat.h"

namespace {

constexpr double kDblMax = 1.7976931348623157e308;
constexpr double kSquareLimit = 1.3407807929943e154;

// Whether sum + d stays within the double range.
bool fits(double sum, double d) { return d >= 0 ? !(sum > kDblMax - d) : !(sum < -(kDblMax + d)); }

double read_number(const char* at, int32_t length) {
  double v = 0;
  if (length >= 8) std::memcpy(&v, at, sizeof v);
  else wzrftrc(at, length, &v);
  return v;
}

bool all_blank(const char* at, int32_t length) {
  for (int32_t i = 0; i < length; ++i)
    if (at[i] != ' ') return false;
  return true;
}

bool take_first(stat_accumulator* a, int32_t bit) {
  if ((a->first & bit) == 0) return false;
  a->first &= ~bit;
  return true;
}

void add_checked(stat_accumulator* a, int32_t bit, double* sum, double d) {
  if (a->overflow & bit) return;
  if (take_first(a, bit)) *sum = d;
  else if (!fits(*sum, d)) a->overflow |= bit;
  else *sum += d;
}

void numeric_value(stat_accumulator* a, double x) {
  const int32_t m = a->mask;
  if (m & SM_N) a->n += 1;
  if (m & SM_MAX) {
    if (take_first(a, SM_MAX) || x > a->maximum) a->maximum = x;
  }
  if (m & SM_MIN) {
    if (take_first(a, SM_MIN) || x < a->minimum) a->minimum = x;
  }
  if (m & SM_MOMENTS) {
    if (take_first(a, SM_MOMENTS)) a->moments = 1;
    else a->moments += 1;
  }
  // The shifted sums need the origin even when no statistic asked for it by name.
  if ((m & (SM_ORIGIN | SM_SHIFTED | SM_SQUARES)) && take_first(a, SM_ORIGIN)) a->origin = x;
  double d = x - a->origin;
  if (m & SM_SHIFTED) add_checked(a, SM_SHIFTED, &a->shifted_sum, d);
  if (m & SM_SQUARES) {
    if (a->overflow & SM_SHIFTED) d = 0;
    if (!(a->overflow & SM_SQUARES)) {
      if (d > kSquareLimit || d < -kSquareLimit) a->overflow |= SM_SQUARES;
      else add_checked(a, SM_SQUARES, &a->shifted_squares, d * d);
    }
  }
  if (m & SM_SUM) add_checked(a, SM_SUM, &a->sum, x);
}

void missing_value(stat_accumulator* a, double x) {
  // Until a number is seen the extremes keep the missing values of highest and lowest
  // order.
  if ((a->mask & SM_MAX) && (a->first & SM_MAX)) {
    if (!(a->missing_seen & SM_MAX) || missing_order(x) > missing_order(a->maximum)) a->maximum = x;
    a->missing_seen |= SM_MAX;
  }
  if ((a->mask & SM_MIN) && (a->first & SM_MIN)) {
    if (!(a->missing_seen & SM_MIN) || missing_order(x) < missing_order(a->minimum)) a->minimum = x;
    a->missing_seen |= SM_MIN;
  }
  if (a->mask & SM_NMISS) a->nmiss += 1;
}

void character_value(stat_accumulator* a, const char* at) {
  const int32_t length = a->length;
  if (all_blank(at, length)) {
    if (a->mask & SM_NMISS) a->nmiss += 1;
    return;
  }
  if (a->mask & SM_N) a->n += 1;
  const auto bigger = [&](const char* than) { return std::memcmp(at, than, static_cast<size_t>(length)) > 0; };
  if ((a->mask & SM_MAX) && a->char_max != nullptr && (take_first(a, SM_MAX) || bigger(a->char_max)))
    std::memcpy(a->char_max, at, static_cast<size_t>(length));
  if ((a->mask & SM_MIN) && a->char_min != nullptr &&
      (take_first(a, SM_MIN) || std::memcmp(at, a->char_min, static_cast<size_t>(length)) < 0))
    std::memcpy(a->char_min, at, static_cast<size_t>(length));
}

// The distinct key of an accumulator's value in the current row.
void build_key(const summary_state* s, const stat_accumulator& a, const distinct_key& k, const QxSt* step,
               const char* at) {
  int32_t used = 0;
  std::memset(k.key, 0, static_cast<size_t>(k.key_length));
  if (s->planner_flags & SUMF_GROUP_IN_KEY) {
    sqxspgk(s, k.key, step);
    used = (s->group_length + 3) & ~3;
  }
  if (a.type == 2) {
    std::memcpy(k.key + used, at, static_cast<size_t>(a.length));
    return;
  }
  // Zeros of either sign are one key.
  const double v = read_number(at, a.length);
  if (!is_missing(v) && v == 0) return;
  std::memcpy(k.key + used, &v, sizeof v);
}

}  // namespace

void accum_work(stat_accumulator* a, const char* row) {
  if (a->mask & SM_COUNT) {
    a->count += 1;
    return;
  }
  if (row == nullptr) return;
  const char* at = row + a->offset;
  if (a->type == 2) {
    character_value(a, at);
    return;
  }
  const double x = read_number(at, a->length);
  if (is_missing(x)) missing_value(a, x);
  else numeric_value(a, x);
}

void sqxsacc(summary_state* s, QxSt* step, int32_t* status) {
  const auto row_of = [&](const stat_accumulator& a) -> const char* {
    return a.row >= 0 && a.row < kStepRows ? static_cast<const char*>(step->rows[a.row]) : nullptr;
  };
  for (int32_t i = 0; i < s->simple_count; ++i) accum_work(&s->simple[i], row_of(s->simple[i]));
  for (int32_t i = 0; i < s->distinct_count; ++i) {
    stat_accumulator& a = s->distinct[i];
    const distinct_key& k = s->keys[i];
    const char* row = row_of(a);
    if (row == nullptr || k.dict == nullptr) continue;
    build_key(s, a, k, step, row + a.offset);
    const int32_t found = sqxdfnd(k.dict, k.key, nullptr);
    if (found == 0) continue;
    if (found != -1 || sqxdput(k.dict, k.key, nullptr) != 0) {
      xpmlog(685);
      *status = QX_ERROR;
      return;
    }
    accum_work(&a, row);
  }
}
