// Value tables of user-defined formats: the host's compiled format behind a handle made
// into a flat table of entries (bounds, which bounds are excluded or open towards LOW and
// HIGH, the label), one per range and label, with one more entry for the OTHER label.
// The label reduction works through this table; the OTHER entry never carries bounds:
// what it covers is "not covered by any other entry", never one span of values.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "host/abi/m000_kernel.h"
#include "host/abi/m030_formats.h"
#include "pushdown/label_reduce.h"

// Returns 0 with the table filled, 2 for a handle that is not a compiled user-defined format or
// for a range type it does not know, and 4 for a kind the mask does not admit. On a 2 from inside
// the loop the table keeps the entries made so far, so callers must go by the result.
int32_t zfmtval(const qen::format_handle* handle, int32_t mask, fmt_value_table* table) {
  *table = fmt_value_table{};
  if (handle == nullptr || std::memcmp(handle->tag, "QENFMT", 6) != 0 || handle->user_defined != 1 ||
      handle->compiled == nullptr)
    return 2;
  const qen::udf_format& f = *handle->compiled;
  // Bit 64 of the mask admits every kind; otherwise the kind's own bit must be set. A mask of 3
  // admits kinds 1 and 11 only.
  if ((mask & 64) == 0) {
    const int32_t bit = f.kind == 1 ? 1 : f.kind == 11 ? 2 : f.kind == 20 ? 8 : f.kind == 30 ? 16 : 4;
    if ((mask & bit) == 0) return 4;
  }
  table->kind = f.kind;
  table->fuzz = f.fuzz;
  table->multilabel = f.options[2] == '1';
  const int32_t ranges = f.range_counts[0] + f.range_counts[1];
  for (int32_t i = 0; i < ranges; ++i) {
    const qen::udf_range& g = f.ranges[i];
    fmt_value_entry e;
    if (g.type == qen::kUdfNumericRange || g.type == qen::kUdfNumericValue) {
      e.start = wzrsdbl(g.start_key);
      // A single value becomes a range whose two ends are equal, so later code needs no case for
      // it.
      e.end = g.type == qen::kUdfNumericValue ? e.start : wzrsdbl(g.end_key);
    } else if (g.type == qen::kUdfShortChar || g.type == qen::kUdfCharValue || g.type == qen::kUdfCharRange) {
      e.start_text.assign(g.start_text, static_cast<size_t>(g.start_length));
      e.end_text.assign(g.end_text, static_cast<size_t>(g.end_length));
    } else {
      return 2;
    }
    e.low = (g.flags & qen::kUdfLow) != 0;
    e.high = (g.flags & qen::kUdfHigh) != 0;
    e.start_excluded = (g.flags & qen::kUdfStartExcluded) != 0;
    e.end_excluded = (g.flags & qen::kUdfEndExcluded) != 0;
    // A range with 3 labels gives 3 entries with the same bounds, and only the first has
    // first_label set. A label count of 0 still gives one entry, from the label at first_label.
    for (int32_t k = 0; k < (g.label_count > 0 ? g.label_count : 1); ++k) {
      const qen::udf_label& l = f.labels[g.first_label + k];
      e.label_kind = l.kind;
      e.label = l.kind == 2 ? std::string(static_cast<const char*>(l.data), static_cast<size_t>(l.length)) : "";
      e.first_label = k == 0;
      table->entries.push_back(e);
    }
  }
  // A negative index means the format has no OTHER label. The entry goes in last and without
  // bounds; bound() has them worked out when they are first asked for.
  if (f.other_label >= 0) {
    fmt_value_entry e;
    const qen::udf_label& l = f.labels[f.other_label];
    e.other = true;
    e.label_kind = l.kind;
    e.label = l.kind == 2 ? std::string(static_cast<const char*>(l.data), static_cast<size_t>(l.length)) : "";
    table->entries.push_back(e);
  }
  return 0;
}

namespace {

// The index of a character here is its rank in missing_rank, so incrDbl and decrDbl step through
// missing values by moving one place.
constexpr char kMissingOrder[] = "_.ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The position of a missing value in the order ._ . .A ... .Z (0 for ._).
int32_t missing_rank(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  // The byte holds the position negated: 0xFF is -1, so position 1 and rank 0 for ._, while 0xFD
  // gives position 3 and rank 2 for .A.
  const int position = -static_cast<int8_t>((bits >> 40) & 0xFF);  // in " _.ABC...Z"
  return position - 1;
}

// Missing values first, then numbers.
bool number_below(double a, double b) {
  const bool ma = is_missing_number(a), mb = is_missing_number(b);
  if (ma != mb) return ma;
  if (ma) return missing_rank(a) < missing_rank(b);
  return a < b;
}

std::string padded(const std::string& t, int32_t width, char fill = ' ') {
  std::string s = t.substr(0, static_cast<size_t>(width));
  s.resize(static_cast<size_t>(width), fill);
  return s;
}

// Declared ahead because bound() and loadOther() call each other. The recursion ends since
// loadOther() asks only for entries that are not OTHER.
int32_t bound(fmt_value_table& table, int32_t i, void* out, int32_t width, bool low);

struct span {
  double lo, hi;
  std::string lo_text, hi_text;
};

// What OTHER covers, held as one range from the lowest to the highest uncovered value.
int32_t loadOther(fmt_value_table& table, int32_t i, int32_t width) {
  fmt_value_entry& other = table.entries[static_cast<size_t>(i)];
  const bool numeric = table.kind == 1;
  if (numeric) {
    if (width != 8) return 5;
    width = 8;
  }
  std::vector<span> list;
  for (size_t k = 0; k < table.entries.size(); ++k) {
    // Skipping OTHER keeps it from being asked for its own bounds while they are being worked out.
    if (table.entries[k].other) continue;
    span s{};
    std::string lo(static_cast<size_t>(width), '\0'), hi(static_cast<size_t>(width), '\0');
    // bound() hands back inclusive ends, with excluded and open ones already resolved, so the
    // merging below compares plain closed spans.
    if (bound(table, static_cast<int32_t>(k), lo.data(), width, true) != 0 ||
        bound(table, static_cast<int32_t>(k), hi.data(), width, false) != 0)
      return 6;
    if (numeric) {
      std::memcpy(&s.lo, lo.data(), 8);
      std::memcpy(&s.hi, hi.data(), 8);
    } else {
      s.lo_text = lo, s.hi_text = hi;
    }
    list.push_back(s);
  }
  auto below = [&](const span& a, const span& b) { return numeric ? number_below(a.lo, b.lo) : a.lo_text < b.lo_text; };
  // Sorting by the low end lets one pass merge overlaps: [1,5], [3,9], [12,15] become [1,9],
  // [12,15]. The high end moves only when the new one is larger, so a span inside another changes
  // nothing.
  std::stable_sort(list.begin(), list.end(), below);
  std::vector<span> merged;
  for (const span& s : list) {
    if (!merged.empty()) {
      span& last = merged.back();
      const bool reaches = numeric ? !number_below(last.hi, s.lo) : !(last.hi_text < s.lo_text);
      if (reaches) {
        if (numeric ? number_below(last.hi, s.hi) : last.hi_text < s.hi_text) last.hi = s.hi, last.hi_text = s.hi_text;
        continue;
      }
    }
    merged.push_back(s);
  }
  if (numeric) {
    // The search starts among the missing values only when the lowest span begins with one;
    // otherwise it starts at the lowest number.
    double start = !merged.empty() && is_missing_number(merged[0].lo) ? missing_number('_') : -DBL_MAX;
    // Steps over spans until one begins above start. With LOW-10 and 20-HIGH and no fuzz, start
    // ends just above 10 and the mirrored walk below puts end just below 20. When the spans reach
    // DBL_MAX without a gap, incrDbl fails and the result is 6.
    for (const span& s : merged) {
      if (number_below(start, s.lo)) break;
      if (incrDbl(s.hi, table.fuzz, &start) != 0) return 6;
    }
    double end = DBL_MAX;
    for (auto s = merged.rbegin(); s != merged.rend(); ++s) {
      if (number_below(s->hi, end)) break;
      if (decrDbl(s->lo, table.fuzz, &end) != 0) return 6;
    }
    if (number_below(end, start)) return 6;
    // Only the outer ends are kept: with 5-6 as the sole range they are -DBL_MAX and DBL_MAX, and
    // the covered 5-6 lies inside them.
    other.start = start, other.end = end;
  } else {
    // The same two walks over byte strings, from all 0x00 and all 0xFF. std::string compares bytes
    // as unsigned, which matches the order incrCharA and decrCharA step in.
    std::string start(static_cast<size_t>(width), '\0'), end(static_cast<size_t>(width), '\xFF');
    for (const span& s : merged) {
      if (start < s.lo_text) break;
      start = s.hi_text;
      if (incrCharA(reinterpret_cast<uint8_t*>(start.data()), width) != 0) return 6;
    }
    for (auto s = merged.rbegin(); s != merged.rend(); ++s) {
      if (s->hi_text < end) break;
      end = s->lo_text;
      if (decrCharA(reinterpret_cast<uint8_t*>(end.data()), width) != 0) return 6;
    }
    if (end < start) return 6;
    other.start_text = start, other.end_text = end;
  }
  return 0;
}

int32_t bound(fmt_value_table& table, int32_t i, void* out, int32_t width, bool low) {
  if (table.kind != 1 && table.kind != 11) return 4;
  if (i < 0 || i >= static_cast<int32_t>(table.entries.size())) return 4;
  fmt_value_entry& e = table.entries[static_cast<size_t>(i)];
  const bool numeric = table.kind == 1;
  if (e.other) {
    if (e.other_state == 2) return 6;
    // other_state is 0 until the bounds are worked out, then 1, or 2 after a failure. The first
    // failing call returns loadOther's own code, and later ones return 6 without trying again.
    if (e.other_state == 0) {
      if (const int32_t rc = loadOther(table, i, width); rc != 0) {
        table.entries[static_cast<size_t>(i)].other_state = 2;
        return rc;
      }
      table.entries[static_cast<size_t>(i)].other_state = 1;
    }
    const fmt_value_entry& o = table.entries[static_cast<size_t>(i)];
    if (numeric) std::memcpy(out, low ? &o.start : &o.end, 8);
    else std::memcpy(out, (low ? o.start_text : o.end_text).data(), static_cast<size_t>(width));
    return 0;
  }
  if (numeric) {
    double v;
    // An open end wins over the stored bound and its excluded flag. LOW gives -DBL_MAX, which
    // sorts above the missing values, so they stay outside it.
    if (low ? e.low : e.high) v = low ? -DBL_MAX : DBL_MAX;
    else if (low ? e.start_excluded : e.end_excluded) {
      // An excluded end moves one step inwards so that the result is inclusive; 5 means there is
      // no value to step to.
      if ((low ? incrDbl(e.start, table.fuzz, &v) : decrDbl(e.end, table.fuzz, &v)) != 0) return 5;
    } else {
      v = low ? e.start : e.end;
    }
    std::memcpy(out, &v, 8);
    return 0;
  }
  std::string t = (low ? e.low : e.high) ? std::string(static_cast<size_t>(width), low ? '\0' : '\xFF')
                                         : padded(low ? e.start_text : e.end_text, width);
  // The step comes after padding, so it acts on the full field: an excluded start "AB" at width 3
  // is "AB " and becomes "AB!". Open ends are already extreme and are not stepped.
  if (!(low ? e.low : e.high) && (low ? e.start_excluded : e.end_excluded)) {
    auto* bytes = reinterpret_cast<uint8_t*>(t.data());
    if ((low ? incrCharA(bytes, width) : decrCharA(bytes, width)) != 0) return 5;
  }
  std::memcpy(out, t.data(), static_cast<size_t>(width));
  return 0;
}

}  // namespace

int32_t zfmtval_label(const fmt_value_table& table, int32_t i, char* field, int32_t field_length) {
  if ((table.kind != 1 && table.kind != 11) || i < 0 || i >= static_cast<int32_t>(table.entries.size())) return 4;
  // The label is cut or blank padded to exactly field_length characters, with no NUL after it.
  // Labels whose kind is not 2 were stored empty and come out as blanks.
  const std::string t = padded(table.entries[static_cast<size_t>(i)].label, field_length);
  std::memcpy(field, t.data(), static_cast<size_t>(field_length));
  return 0;
}

// The table is not const because the first question about OTHER stores its bounds in the entry.
int32_t zfmtval_low(fmt_value_table& table, int32_t i, void* out, int32_t width) {
  return bound(table, i, out, width, true);
}
int32_t zfmtval_high(fmt_value_table& table, int32_t i, void* out, int32_t width) {
  return bound(table, i, out, width, false);
}

int32_t incrDbl(double value, double fuzz, double* out) {
  // Missing values step to the next in order, .A to .B, and .Z steps to -DBL_MAX, where the
  // numbers begin.
  if (is_missing_number(value)) {
    const int32_t rank = missing_rank(value);
    *out = rank + 1 < static_cast<int32_t>(sizeof kMissingOrder - 1) ? missing_number(kMissingOrder[rank + 1]) : -DBL_MAX;
    return 0;
  }
  // Nothing lies above DBL_MAX; loadOther relies on this failure to notice that no gap is left.
  if (value >= DBL_MAX) return 5;
  int e = 0;
  // Adds one unit in the last of the fraction's 53 bits, after moving past the fuzz. For 10 and no
  // fuzz the fraction is 0.625 with exponent 4, so the result is 10 + 2^-49.
  const double m = std::frexp(value + fuzz, &e);
  *out = std::ldexp(m + std::ldexp(1.0, -53), e);
  return 0;
}

int32_t decrDbl(double value, double fuzz, double* out) {
  if (is_missing_number(value)) {
    const int32_t rank = missing_rank(value);
    // ._ is the lowest value of all, so there is nothing to step down to.
    if (rank <= 0) return 5;
    *out = missing_number(kMissingOrder[rank - 1]);
    return 0;
  }
  // The mirror of incrDbl: below the lowest number comes the highest missing value, .Z.
  if (value <= -DBL_MAX) {
    *out = missing_number('Z');
    return 0;
  }
  int e = 0;
  const double m = std::frexp(value - fuzz, &e);
  *out = std::ldexp(m - std::ldexp(1.0, -53), e);
  return 0;
}

int32_t incrCharA(uint8_t* text, int32_t n) {
  for (int32_t k = n - 1; k >= 0; --k)
    if (text[k] < 255) {
      // Works as a carry from the last byte: 41 FF becomes 42 00. When every byte is 255 the text
      // is left as it was and the result is 5.
      ++text[k];
      std::memset(text + k + 1, 0, static_cast<size_t>(n - k - 1));
      return 0;
    }
  return 5;
}

int32_t decrCharA(uint8_t* text, int32_t n) {
  for (int32_t k = n - 1; k >= 0; --k)
    if (text[k] > 0) {
      // Works as a borrow: 42 00 becomes 41 FF. All-zero text has nothing below it at this length,
      // stays unchanged and gives 5.
      --text[k];
      std::memset(text + k + 1, 255, static_cast<size_t>(n - k - 1));
      return 0;
    }
  return 5;
}
