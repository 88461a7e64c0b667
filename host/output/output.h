// Output delivery as the front end and the rest of the host layer see it: how published
// tables are written to the listing (a text table or CSV), and the value formatter that
// renders a column's values through its format.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/abi/m030_formats.h"

namespace qen::host {

enum class listing_format { text, csv };
void set_listing_format(listing_format format);
listing_format current_listing_format();
// Forgets the tables written so far (the next one gets no blank line before it).
void listing_reset();

// Renders one value through a format: numeric values are doubles, character values
// `length` bytes. Returns false when it cannot (the listing then uses its own rendering:
// BESTw. and w.d for numbers, the text as it is).
using value_formatter = bool (*)(const std::string& format_name, int32_t width, int32_t decimals,
                                 bool numeric, const void* value, int32_t length, std::string* out);
void set_value_formatter(value_formatter formatter);

// A value through the host's format services: the format name may carry its width and
// decimals; an empty name is BEST for numbers and $ for text. False when the services
// are not there or refuse.
bool format_column_value(const std::string& format_name, int32_t width, int32_t decimals, bool numeric,
                         const void* value, int32_t length, std::string* out);
// The same in two steps, for a column whose every value goes through one format: the
// format looked up once (false when the services are not there or do not know it), then
// each value written through it.
struct prepared_format {
  void* handle = nullptr;
  format_info info{};
  int32_t width = 0, decimals = -1;
  bool numeric = false;
};
bool prepare_column_format(const std::string& format_name, int32_t width, int32_t decimals, bool numeric,
                           prepared_format* out);
bool apply_column_format(const prepared_format& f, const void* value, int32_t length, std::string* out);

// One published table as the listing writes it.
struct listing_column {
  std::string name;
  std::string label;
  bool numeric = false;
  int32_t flow_min = 0, flow_max = 0;  // flow_max > 0: long values wrap within the width
  std::vector<std::string> values;  // already formatted, one per row
};
struct listing_table {
  std::string title;
  std::vector<listing_column> columns;
  size_t rows = 0;
};
// The lines of a table in the current listing format (no trailing new lines).
std::vector<std::string> render_table(const listing_table& table, listing_format format);
// The same lines handed to `line` one at a time, as they are made.
void render_table_lines(const listing_table& table, listing_format format,
                        const std::function<void(std::string_view)>& line);

// The listing's own rendering of a number: BESTw. when decimals < 0 or the format is
// BEST, else w.d; a missing value as its letter (the MISSING option for the ordinary one).
std::string render_number(double value, const std::string& format_name, int32_t width, int32_t decimals);

}  // namespace qen::host
