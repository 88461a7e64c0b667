// Value tables of user-defined formats: the host's compiled format behind a handle made
// into a flat table of entries (bounds, which bounds are excluded or open towards LOW and
// HIGH, the label), one per range and label, with one more entry for the OTHER label.
// The label reduction works through this table; the OTHER entry never carries bounds:
// what it covers is "not covered by any other entry", never one span of values.
#include <cstring>

#include "host/abi/m000_kernel.h"
#include "host/abi/m030_formats.h"
#include "pushdown/label_reduce.h"

int32_t zfmtval(const qen::format_handle* handle, int32_t mask, fmt_value_table* table) {
  *table = fmt_value_table{};
  if (handle == nullptr || std::memcmp(handle->tag, "QENFMT", 6) != 0 || handle->user_defined != 1 ||
      handle->compiled == nullptr)
    return 2;
  const qen::udf_format& f = *handle->compiled;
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
    for (int32_t k = 0; k < (g.label_count > 0 ? g.label_count : 1); ++k) {
      const qen::udf_label& l = f.labels[g.first_label + k];
      e.label_kind = l.kind;
      e.label = l.kind == 2 ? std::string(static_cast<const char*>(l.data), static_cast<size_t>(l.length)) : "";
      e.first_label = k == 0;
      table->entries.push_back(e);
    }
  }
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
