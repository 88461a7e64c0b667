// The listing's rendering of a published table: a text table (headers from labels or
// names, numbers right-aligned, character values left-aligned, a title line) or CSV
// (one header line of column names, RFC 4180 quoting), and the fallback number forms.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/options/options.h"
#include "host/output/output.h"

namespace qen::host {
namespace {

// Turns numbers into text and lays out finished text cells as an aligned table or as CSV. The two
// halves are separate: the table renderer expects cells that are already strings, and it takes the
// layout as an argument instead of reading the format kept here. That format and the table counter
// are state of the whole process. Lines go one at a time to a callback, and a collecting variant
// gathers them in a vector.
listing_format g_format = listing_format::text;
}  // namespace
// Stands between two anonymous namespaces because it needs external linkage to be reached from
// another source file.
int g_tables_written = 0;  // tables written to the listing so far (wobmth.cpp)
namespace {

// A missing number has its top 16 bits all set, and the next byte holds the negated kind: 0xFE is
// -2, kind 2, a point; 0xFD is kind 3, the letter A. A kind outside the table reads as a point.
// Other NaN patterns are not taken as missing.
bool is_missing(double v, char* letter) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  if ((bits >> 48) != 0xFFFF) return false;
  static const char kLetters[] = " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int kind = -static_cast<int8_t>((bits >> 40) & 0xFF);
  *letter = (kind >= 0 && kind < 29) ? kLetters[kind] : '.';
  return true;
}

// 1.2346e+08 -> 1.2346E8: the exponent without its sign when positive and without
// leading zeros.
std::string compact_exponent(const std::string& s) {
  size_t e = s.find_first_of("eE");
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e);
  std::string exp = s.substr(e + 1);
  bool negative = !exp.empty() && exp[0] == '-';
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
  while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
  return mantissa + "E" + (negative ? "-" : "") + exp;
}

// BESTw.: the most precise form that fits in w characters.
std::string best(double v, int32_t w) {
  // The upper limit keeps every form tried below within the 64-byte buffer.
  if (w <= 0) w = 12;
  if (w > 32) w = 32;
  char buf[64];
  // Whole numbers are tried without an exponent first; negative zero loses its sign.
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    if (std::strlen(buf) <= static_cast<size_t>(w)) return std::string(buf) == "-0" ? "0" : buf;
  }
  // Precision drops until the text fits. For 123456789 in 8 characters, 6 digits give 1.23457E8,
  // one too long, and 5 give 1.2346E8. If even one digit is too long, the field is filled with
  // asterisks.
  for (int p = w; p >= 1; --p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, v);
    std::string s = compact_exponent(buf);
    if (s.size() <= static_cast<size_t>(w)) return s;
  }
  return std::string(static_cast<size_t>(w), '*');
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Quotes are added just where a comma, quote or line break requires them, and inner quotes are
// doubled: a"b becomes "a""b".
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    q += c;
    if (c == '"') q += '"';
  }
  q += '"';
  return q;
}

// A value cut into lines of at most `width` characters, at blanks where it can be.
std::vector<std::string> wrap(const std::string& s, size_t width) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < s.size()) {
    while (at < s.size() && s[at] == ' ' && !lines.empty()) ++at;
    if (at >= s.size()) break;
    size_t end = at + width;
    if (end >= s.size()) {
      lines.push_back(s.substr(at));
      break;
    }
    // The search includes the position just past the width, so a piece may fill it exactly: "alpha
    // beta gamma" at width 10 gives "alpha beta" and "gamma". With no blank after the start of the
    // piece, the word is cut at the width.
    size_t cut = s.rfind(' ', end);
    if (cut == std::string::npos || cut <= at) cut = end;
    std::string piece = s.substr(at, cut - at);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    lines.push_back(piece);
    at = cut;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// Text longer than the width is returned whole, never cut.
std::string pad(const std::string& s, size_t width, bool right) {
  if (s.size() >= width) return s;
  std::string fill(width - s.size(), ' ');
  return right ? fill + s : s + fill;
}

}  // namespace

void set_listing_format(listing_format format) { g_format = format; }
// The chosen listing format is left as it is.
void listing_reset() { g_tables_written = 0; }
listing_format current_listing_format() { return g_format; }

std::string render_number(double value, const std::string& format_name, int32_t width, int32_t decimals) {
  char letter = 0;
  if (is_missing(value, &letter)) {
    // The MISSING option replaces just the point; the other missing kinds print their own
    // character.
    if (letter == '.') {
      std::string m;
      if (option_text("MISSING", &m) && !m.empty()) return m;
    }
    return std::string(1, letter);
  }
  std::string name = upper(format_name);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Negative decimals mean not given, and lead to the BEST form whatever the format name.
  if (name.empty() || name == "BEST" || decimals < 0) return best(value, width > 0 ? width : 8);
  if (name == "F" || name == "COMMA" || name == "DOLLAR" || name == "Z" || name == "PERCENT") {
    char buf[96];
    double shown = name == "PERCENT" ? value * 100 : value;
    std::snprintf(buf, sizeof buf, "%.*f", decimals > 30 ? 30 : decimals, shown);
    std::string s = buf;
    if (name == "COMMA" || name == "DOLLAR") {
      size_t dot = s.find('.');
      size_t end = dot == std::string::npos ? s.size() : dot;
      size_t begin = (s[0] == '-') ? 1 : 0;
      // Commas go in from right to left so that the positions still to come do not shift:
      // 1234567.89 becomes 1234,567.89 and then 1,234,567.89. Starting after a minus sign keeps
      // -123 from becoming -,123.
      for (size_t i = end; i > begin + 3; i -= 3) s.insert(i - 3, ",");
      if (name == "DOLLAR") s.insert(begin, "$");
    }
    if (name == "PERCENT") s += "%";
    // A result that is too wide gives up its decoration: 1234.5 as COMMA with width 6 and 2
    // decimals would be 1,234.50, so 1234.5 is returned.
    if (width > 0 && s.size() > static_cast<size_t>(width)) return best(value, width);
    if (name == "Z" && width > 0 && s.size() < static_cast<size_t>(width)) {
      bool neg = s[0] == '-';
      std::string digits = neg ? s.substr(1) : s;
      // Zeros go between sign and digits: -5 in width 4 becomes -005.
      s = (neg ? "-" : "") + std::string(static_cast<size_t>(width) - s.size(), '0') + digits;
    }
    return s;
  }
  return best(value, width > 0 ? width : 8);
}

// The view passed to emit may point into a buffer reused for the next line, so a receiver that
// keeps the text must copy it. Lines carry no line end.
void render_table_lines(const listing_table& t, listing_format format,
                        const std::function<void(std::string_view)>& emit) {
  static const std::string kNone;
  auto value_at = [&](size_t c, size_t r) -> const std::string& {
    const auto& v = t.columns[c].values;
    // A column with fewer values than the table has rows shows empty cells.
    return r < v.size() ? v[r] : kNone;
  };
  std::string line;
  if (format == listing_format::csv) {
    for (size_t c = 0; c < t.columns.size(); ++c) {
      if (c) line += ',';
      line += csv_field(t.columns[c].name);
    }
    emit(line);
    for (size_t r = 0; r < t.rows; ++r) {
      line.clear();
      for (size_t c = 0; c < t.columns.size(); ++c) {
        if (c) line += ',';
        line += csv_field(value_at(c, r));
      }
      emit(line);
    }
    return;
  }
  std::vector<size_t> widths;
  bool flows = false;
  for (const auto& col : t.columns) {
    size_t w = col.label.size();
    for (const auto& v : col.values) w = v.size() > w ? v.size() : w;
    if (col.flow_max > 0) {
      flows = true;
      // The width of a flowing column is held between its limits: with 10 and 20, a longest text
      // of 35 gives 20 and one of 6 gives 10. A maximum below the minimum is raised to it.
      size_t lo = col.flow_min > 0 ? static_cast<size_t>(col.flow_min) : 1;
      size_t hi = static_cast<size_t>(col.flow_max) > lo ? static_cast<size_t>(col.flow_max) : lo;
      w = w < lo ? lo : (w > hi ? hi : w);
    }
    // At least 1, which also keeps the wrapping of values moving forward.
    widths.push_back(w == 0 ? 1 : w);
  }
  if (!t.title.empty()) {
    emit(t.title);
    emit(std::string_view());
  }
  std::string head, rule;
  for (size_t c = 0; c < t.columns.size(); ++c) {
    if (c) head += "  ", rule += "  ";
    head += pad(t.columns[c].label, widths[c], t.columns[c].numeric);
    rule += std::string(widths[c], '-');
  }
  while (!head.empty() && head.back() == ' ') head.pop_back();
  emit(head);
  emit(rule);
  // One cell of a line: the value right-aligned (numbers) or left-aligned in its width.
  auto put_cell = [&](size_t c, std::string_view value) {
    if (c) line += "  ";
    const size_t fill = value.size() < widths[c] ? widths[c] - value.size() : 0;
    if (t.columns[c].numeric) line.append(fill, ' ');
    line += value;
    if (!t.columns[c].numeric) line.append(fill, ' ');
  };
  auto end_line = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    emit(line);
  };
  std::vector<std::vector<std::string>> cells;
  for (size_t r = 0; r < t.rows; ++r) {
    line.clear();
    // A flowing value may take several lines; the other columns stand on the first.
    bool wraps = false;
    // Tables without a flowing column skip this scan on each row.
    for (size_t c = 0; flows && c < t.columns.size(); ++c)
      if (t.columns[c].flow_max > 0 && value_at(c, r).size() > widths[c]) wraps = true;
    if (!wraps) {
      for (size_t c = 0; c < t.columns.size(); ++c) put_cell(c, value_at(c, r));
      end_line();
      continue;
    }
    cells.clear();
    size_t height = 1;
    for (size_t c = 0; c < t.columns.size(); ++c) {
      const std::string& value = value_at(c, r);
      if (t.columns[c].flow_max > 0 && value.size() > widths[c]) cells.push_back(wrap(value, widths[c]));
      else cells.push_back({value});
      height = cells.back().size() > height ? cells.back().size() : height;
    }
    for (size_t k = 0; k < height; ++k) {
      line.clear();
      // Cells that have run out of lines are still filled with blanks, so the columns to their
      // right stay aligned.
      for (size_t c = 0; c < t.columns.size(); ++c) put_cell(c, k < cells[c].size() ? cells[c][k] : kNone);
      end_line();
    }
  }
}

std::vector<std::string> render_table(const listing_table& t, listing_format format) {
  std::vector<std::string> lines;
  // Each line is copied, since the view does not outlast the call.
  render_table_lines(t, format, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace qen::host
