// Reducing the accumulators into the requested statistics. Every step that could leave
// the double range is tested first; a statistic that cannot be computed becomes missing
// with a note naming it.
#include <cmath>
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "operators/sqxsstat.h"
#include "operators/zprt.h"

namespace {

// Turns each request into a number or a text and stores it in the row it asks for. sqxsred checks
// the request and picks its accumulator; character extremes are copied directly, while the rest
// goes through stat_value, which calls statistic and, for the moment-based codes,
// moment_statistic. Those two return an outcome code, and stat_value translates it into a missing
// value, a note or a failure.
constexpr double kDblMax = 1.7976931348623157e308;
constexpr double kSquareLimit = 1.3407807929943e154;
constexpr double kLogLimit = 709.78271289339;
constexpr double kCssFuzz = 1.110223024625157e-13;
constexpr double kTinyMean = 4.450147717014404e-308;

// EXCEPTION ends in a missing value just as MISSING does, but also raises the note; FAILED aborts
// the whole reduction.
enum : int32_t { VALUE = 0, MISSING = 1, EXCEPTION = 2, FAILED = -1 };

// Compares with the room left instead of adding, because the addition itself could overflow.
bool fits(double sum, double d) { return d >= 0 ? !(sum > kDblMax - d) : !(sum < -(kDblMax + d)); }

// Works on logarithms so that the product need not be formed: 1e200 times 1e200 gives about 921,
// above 709.78, and is refused. The limit holds both ways, so a result too close to zero fails
// too. A zero factor returns early because it has no finite logarithm.
bool product_ok(double a, double b) {
  if (a == 0 || b == 0) return true;
  const double l = std::log(std::fabs(a)) + std::log(std::fabs(b));
  return l >= -kLogLimit && l <= kLogLimit;
}

bool quotient_ok(double a, double b) {
  // Tested before the zero dividend, so 0 / 0 is refused as well.
  if (b == 0) return false;
  if (a == 0) return true;
  const double l = std::log(std::fabs(a)) - std::log(std::fabs(b));
  return l >= -kLogLimit && l <= kLogLimit;
}

// VAR, STD, USS, CSS, CV, STDERR, T and PRT share their first steps.
int32_t moment_statistic(int32_t code, const stat_accumulator& a, double* out) {
  if ((a.first & (SM_MOMENTS | SM_ORIGIN)) != 0) return MISSING;
  if (a.overflow != 0) return EXCEPTION;
  const double n = a.moments, o = a.origin;
  if (std::fabs(o) > kSquareLimit) return EXCEPTION;
  if (!product_ok(o * o, n)) return EXCEPTION;
  // A bit still set in first means that no value has entered that sum, so it counts as 0.
  const double s1 = (a.first & SM_SHIFTED) ? 0 : a.shifted_sum;
  const double s2 = (a.first & SM_SQUARES) ? 0 : a.shifted_squares;
  const double t = n * o + s1;
  if (std::fabs(t) > kSquareLimit) return EXCEPTION;
  // Undoes the shift by origin. For 10, 12, 14 with origin 10, s1 is 6, s2 is 20 and t is 36, so
  // uss = 20 + 720 - 300 = 440; css is then 440 - 1296 / 3 = 8.
  const double uss = s2 + 2 * o * t - n * o * o;
  if (code == STAT_USS) return *out = uss, VALUE;
  if (!quotient_ok(t * t, n)) return EXCEPTION;
  double css = uss - t * t / n;
  const double mean = t / n;
  // Rounding can leave a tiny or negative css where the values are equal; zeroing it keeps the
  // square root below valid.
  if (css < std::fabs(mean) * kCssFuzz) css = 0;
  if (code == STAT_CSS) return *out = css, VALUE;
  if (!(a.n > 1)) return MISSING;
  const double var = css / (a.n - 1);
  const double std_dev = std::sqrt(var);
  switch (code) {
    case STAT_VAR: return *out = var, VALUE;
    case STAT_STD: return *out = std_dev, VALUE;
    case STAT_STDERR: return *out = std_dev / std::sqrt(a.n), VALUE;
    case STAT_CV:
      if (std::fabs(mean) < kTinyMean) return MISSING;
      return *out = 100 * std_dev / mean, VALUE;
    default: break;
  }
  // Without spread t would divide by zero; PRT is built on t, so it is missing too.
  if (std_dev == 0) return MISSING;
  const double t_value = mean * std::sqrt(a.n) / std_dev;
  if (code == STAT_T) return *out = t_value, VALUE;
  const double p = zpgt2(t_value * t_value, static_cast<int32_t>(a.n - 1));
  if (p < 0 || p > 1) {
    xebugm(686);
    return FAILED;
  }
  return *out = p, VALUE;
}

int32_t statistic(const stat_request& q, const stat_accumulator& a, double* out) {
  switch (q.code & 0xFF) {
    case STAT_COUNT_ALL: return *out = a.count, VALUE;
    case STAT_N: return *out = a.n, VALUE;
    case STAT_NMISS: return *out = a.nmiss, VALUE;
    case STAT_SUMWGT: return *out = a.moments, VALUE;
    case STAT_MEAN:
      if (a.first & SM_ORIGIN) return MISSING;
      // The mean needs no squares, so it survives an overflow there that makes VAR an exception.
      if (a.overflow & SM_SHIFTED) return EXCEPTION;
      return *out = (a.moments * a.origin + ((a.first & SM_SHIFTED) ? 0 : a.shifted_sum)) / a.moments, VALUE;
    case STAT_MAX: return *out = a.maximum, VALUE;
    case STAT_MIN: return *out = a.minimum, VALUE;
    case STAT_RANGE:
      if (a.first & (SM_MAX | SM_MIN)) return MISSING;
      if (!fits(a.maximum, -a.minimum)) return EXCEPTION;
      return *out = a.maximum - a.minimum, VALUE;
    case STAT_SUM:
      if (a.overflow & SM_SUM) return EXCEPTION;
      return *out = a.sum, VALUE;
    case STAT_VAR: case STAT_STD: case STAT_USS: case STAT_CSS:
    case STAT_CV: case STAT_STDERR: case STAT_T: case STAT_PRT:
      return moment_statistic(q.code & 0xFF, a, out);
    default:
      xebugm(687);
      return FAILED;
  }
}

void write_number(const stat_request& q, char* at, double v) {
  if (q.length >= 8) std::memcpy(at, &v, sizeof v);
  else if (q.length > 0) wzcftrc(v, q.length, at);
}

// The blank fill comes first, so short text is padded, long text is cut at q.length, and null text
// leaves a blank field.
void write_text(const stat_request& q, char* at, const char* text, int32_t length) {
  if (q.length <= 0) return;
  std::memset(at, ' ', static_cast<size_t>(q.length));
  if (text != nullptr) std::memcpy(at, text, static_cast<size_t>(length < q.length ? length : q.length));
}

}  // namespace

int32_t stat_value(SQLGCB* gcb, const stat_request& q, const stat_accumulator& a, double* value) {
  double v = standard_missing();
  const int32_t r = statistic(q, a, &v);
  if (r == FAILED) return -1;
  if (r == EXCEPTION) {
    if (gcb != nullptr) {
      // The option silences only the message; the status flag is raised either way.
      if (!(gcb->opts.option_bits & OPT_NO_LOOP_NOTE)) {
        char name[9] = "";
        if (const stat_entry* e = sqlstnm(q.code)) {
          std::memcpy(name, e->name, 8);
          // The name is blank-padded to 8 bytes; the ninth byte of the array stays as terminator.
          for (int i = 7; i >= 0 && name[i] == ' '; --i) name[i] = '\0';
        }
        xpmlog(683, name);
      }
      gcb->status_flags |= SQ_NOTE;
    }
    v = standard_missing();
  } else if (r == MISSING) {
    v = standard_missing();
  }
  *value = v;
  return r == VALUE ? 0 : 1;
}

int32_t sqxsred(const stat_request* requests, int32_t count, const stat_accumulator* simple, int32_t simple_count,
                const stat_accumulator* distinct, int32_t distinct_count, QxSt* step) {
  for (int32_t i = 0; i < count; ++i) {
    const stat_request& q = requests[i];
    const stat_accumulator* list = q.distinct != 0 ? distinct : simple;
    const int32_t n = q.distinct != 0 ? distinct_count : simple_count;
    // Must precede the indexing of list. A bad request ends the loop, but results of earlier
    // requests are already written.
    if (q.code < 0 || (q.code & 0xFF) > STAT_SUMWGT || q.accumulator < 0 || q.accumulator >= n) {
      xebugm(687);
      return -1;
    }
    const stat_accumulator& a = list[q.accumulator];
    // With no destination row the statistic is still computed, so its note still appears, but
    // nothing is stored.
    char* at = q.row >= 0 && q.row < kStepRows ? static_cast<char*>(step->rows[q.row]) : nullptr;
    const int32_t code = q.code & 0xFF;
    if (a.type == 2 && (code == STAT_MAX || code == STAT_MIN)) {
      const char* text = code == STAT_MAX ? a.char_max : a.char_min;
      const bool seen = (a.first & (code == STAT_MAX ? SM_MAX : SM_MIN)) == 0;
      if (at != nullptr) write_text(q, at + q.offset, seen ? text : nullptr, a.length);
      continue;
    }
    double v = 0;
    // A return of 1 is no failure: v then holds the missing value and is stored like a result.
    if (stat_value(step->gcb, q, a, &v) < 0) return -1;
    if (at != nullptr) {
      if (q.type == 2) write_text(q, at + q.offset, nullptr, 0);  // a number has no text form here
      else write_number(q, at + q.offset, v);
    }
  }
  return 0;
}
