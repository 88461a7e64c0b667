// The table of built-in numeric and character formats and informats, and the lookup
// of a built-in by name (the date and time formats are in dates.cpp).
#include <cstring>
#include <vector>

#include "host/formats/format_def.h"

namespace qen::host::fmt {

// Gathers the built-in formats and informats into one table and finds an entry by name and kind.
// The readers and writers are constants defined in other source files, and small factory functions
// pair each of them with its width limits and a variant number. find_builtin searches this table
// first, then tries the aliases, and finally hands the name to the date formats, so a name present
// here hides a date format of the same name and kind.
extern const num_writer kFixedWriter, kBestWriter, kEWriter, kCommaWriter, kZWriter, kPercentWriter, kHexWriter;
extern const num_reader kNumberReader, kHexReader;
extern const char_writer kCharWriter, kHexCharWriter;
extern const char_reader kCharReader, kHexCharReader;
const format_def* find_date_format(std::string_view name, int32_t kind);

namespace {

// The widths come in the order minimum, maximum, default. Up to 31 decimals are allowed unless an
// entry says otherwise, as BEST and HEX do with 0.
format_info num(int16_t minw, int16_t maxw, int16_t defw, int16_t maxd = 31, int16_t defd = 0) {
  return format_info{minw, maxw, defw, 0, maxd, defd, 0, 0, 0, 0};
}
format_info chr(int16_t minw, int16_t maxw, int16_t defw, uint8_t flags) {
  return format_info{minw, maxw, defw, 0, 0, 0, flags, 0, 1, 0};
}

// The variant lets several names share one writer: COMMA passes 0 and DOLLAR passes 1 to the same
// kCommaWriter.
format_def numeric_format(const char* name, format_info info, num_writer w, int32_t variant = 0) {
  format_def f{name, kFormatKind, info};
  f.write_number = w;
  f.variant = variant;
  return f;
}
format_def numeric_informat(const char* name, format_info info, num_reader r, int32_t variant = 0) {
  format_def f{name, kInformatKind, info};
  f.read_number = r;
  f.variant = variant;
  return f;
}
format_def char_format(const char* name, format_info info, char_writer w, int32_t variant = 0) {
  format_def f{name, kFormatKind, info};
  f.write_text = w;
  f.variant = variant;
  return f;
}
// For kCharReader the variant decides how blanks, a lone period and letter case are treated, so
// "$" and "$CHAR" differ only by their 0 and 2.
format_def char_informat(const char* name, format_info info, char_reader r, int32_t variant = 0) {
  format_def f{name, kInformatKind, info};
  f.read_text = r;
  f.variant = variant;
  return f;
}

// Built on the first call and never changed afterwards, so pointers to its entries stay valid for
// the rest of the run.
const std::vector<format_def>& table() {
  static const std::vector<format_def> t = {
      numeric_format("F", num(1, 32, 12), kFixedWriter),
      numeric_format("BEST", num(1, 32, 12, 0), kBestWriter),
      numeric_format("E", num(7, 32, 12, 0), kEWriter),
      numeric_format("COMMA", num(1, 32, 6), kCommaWriter, 0),
      numeric_format("DOLLAR", num(2, 32, 6), kCommaWriter, 1),
      numeric_format("Z", num(1, 32, 1), kZWriter),
      numeric_format("PERCENT", num(4, 32, 6), kPercentWriter),
      numeric_format("HEX", num(1, 16, 8, 0), kHexWriter),
      char_format("$", chr(1, 32767, 1, 0x1), kCharWriter),
      char_format("$CHAR", chr(1, 32767, 8, 0x1), kCharWriter),
      char_format("$F", chr(1, 32767, 1, 0x1), kCharWriter),
      char_format("$UPCASE", chr(1, 32767, 8, 0x1), kCharWriter, 1),
      char_format("$HEX", chr(1, 32767, 4, 0), kHexCharWriter),
      numeric_informat("F", num(1, 32, 12), kNumberReader),
      numeric_informat("BEST", num(1, 32, 12), kNumberReader),
      numeric_informat("E", num(1, 32, 12), kNumberReader),
      numeric_informat("COMMA", num(1, 32, 6), kNumberReader, 1),
      numeric_informat("DOLLAR", num(1, 32, 6), kNumberReader, 1),
      numeric_informat("PERCENT", num(1, 32, 6), kNumberReader, 1),
      numeric_informat("Z", num(1, 32, 1), kNumberReader),
      numeric_informat("HEX", num(1, 16, 8, 0), kHexReader),
      char_informat("$", chr(1, 32767, 8, 0x1), kCharReader, 0),
      char_informat("$CHAR", chr(1, 32767, 8, 0x1), kCharReader, 2),
      char_informat("$F", chr(1, 32767, 8, 0x1), kCharReader, 2),
      char_informat("$UPCASE", chr(1, 32767, 8, 0x1), kCharReader, 1),
      char_informat("$HEX", chr(1, 32767, 2, 0), kHexCharReader),
  };
  return t;
}

}  // namespace

// The comparison is exact, so names must arrive in upper case. The kind has to match as well,
// since F, for instance, stands in the table once as a format and once as an informat. The result
// is null when no list has the name.
const format_def* find_builtin(std::string_view name, int32_t kind) {
  for (const auto& f : table())
    if (f.kind == kind && name == f.name) return &f;
  // Aliases: an empty name is w.d; the locale number formats write as in English.
  if (name.empty()) return find_builtin("F", kind);
  // The caller gets the entry of the replacement, so NLNUM takes over COMMA's width limits, and
  // the entry's name reads COMMA.
  if (name == "NLNUM") return find_builtin("COMMA", kind);
  if (name == "NLMNY") return find_builtin("DOLLAR", kind);
  return find_date_format(name, kind);
}

}  // namespace qen::host::fmt
