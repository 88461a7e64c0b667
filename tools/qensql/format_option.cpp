// The --format option of qensql: a user-defined value format written on the command line,
//   NAME RANGE=LABEL, RANGE=LABEL, ...
// where RANGE is a value (5, .A, 'abc'), a range (1-3, 0<-10, 1-<5, low-3, 10-high) or
// OTHER, and a label may be quoted. A "/ML" after the name makes it multilabel (a range
// may then appear more than once, its labels in order); "/FUZZ=F" sets the fuzz.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/formats/udf.h"
#include "tools/qensql/frontend.h"

namespace qen::frontend {
namespace {

// Only spaces count as blank; a tab stays in the text. Empty or all-space input gives an empty
// string.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}
// Spaces outside the quotes are dropped and those inside kept, so a label can begin or end with a
// space. Text without a matching pair of quotes comes back trimmed but otherwise unchanged.
std::string unquote(const std::string& s) {
  std::string t = trim(s);
  if (t.size() >= 2 && (t[0] == '\'' || t[0] == '"') && t.back() == t[0]) return t.substr(1, t.size() - 2);
  return t;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Turns one bound into a double and returns false unless the whole trimmed text is a number, a
// single period, or a period followed by one letter or underscore.
bool number(const std::string& text, double* v) {
  const std::string t = trim(text);
  if (t.size() == 2 && t[0] == '.' && (std::isalpha(static_cast<unsigned char>(t[1])) || t[1] == '_')) {
    static const char kOrder[] = " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[1])));
    int position = 0;
    while (kOrder[position] && kOrder[position] != c) ++position;
    // The missing value is a NaN whose third-highest byte holds the negated position in kOrder: .A
    // is at position 3, so that byte is 0xFD. A plain period, at position 2, gets 0xFE below.
    uint64_t bits = (0xFFFFull << 48) | (static_cast<uint64_t>(static_cast<uint8_t>(-position)) << 40);
    std::memcpy(v, &bits, 8);
    return true;
  }
  if (t == ".") {
    const uint64_t bits = (0xFFFFull << 48) | (static_cast<uint64_t>(static_cast<uint8_t>(-2)) << 40);
    std::memcpy(v, &bits, 8);
    return true;
  }
  char* end = nullptr;
  *v = std::strtod(t.c_str(), &end);
  // Rejects text where nothing was converted as well as trailing characters, so 12x is not read as
  // 12.
  return end != t.c_str() && *end == '\0';
}

}  // namespace

// Builds the whole definition locally and registers it only at the end, so a bad item leaves
// nothing defined. The error text is written only when the result is false.
bool define_format_option(const std::string& text, std::string* error) {
  using host::fmt::udf_definition;
  using host::fmt::udf_value_range;
  udf_definition d;
  size_t space = text.find(' ');
  std::string head = trim(text.substr(0, space));
  const std::string body = space == std::string::npos ? "" : text.substr(space + 1);
  // Options are peeled off from the right, each erase shortening the head until only the name is
  // left. They must follow the name without a space, since the first space starts the ranges.
  for (size_t slash; (slash = head.rfind('/')) != std::string::npos; head.erase(slash)) {
    const std::string option = upper(head.substr(slash + 1));
    if (option == "ML") d.multilabel = true;
    else if (option.rfind("FUZZ=", 0) == 0) d.fuzz = std::atof(option.c_str() + 5);
    else return *error = "unknown format option /" + option, false;
  }
  d.name = head;
  const bool character = !head.empty() && head[0] == '$';
  size_t at = 0;
  while (at < body.size()) {
    size_t comma = at;
    char quote = 0;
    // A comma inside quotes belongs to the item, as in 1='a, b'.
    for (; comma < body.size(); ++comma) {
      if (quote) {
        if (body[comma] == quote) quote = 0;
      } else if (body[comma] == '\'' || body[comma] == '"') {
        quote = body[comma];
      } else if (body[comma] == ',') {
        break;
      }
    }
    const std::string item = body.substr(at, comma - at);
    at = comma + 1;
    // The first equals sign splits the item, so a label may contain further ones.
    const size_t eq = item.find('=');
    if (eq == std::string::npos) return *error = "expected RANGE=LABEL in \"" + item + "\"", false;
    const std::string range = trim(item.substr(0, eq)), label = unquote(item.substr(eq + 1));
    if (upper(range) == "OTHER") {
      d.other = label;
      continue;
    }
    udf_value_range r;
    // A range is split at the "-" that is not a sign: after its first character.
    size_t dash = std::string::npos;
    char q = 0;
    // A minus after e or E is an exponent sign: 1e-3-5 splits at the second dash, into 1e-3 and 5.
    // Starting past index 0 lets -5--1 split into -5 and -1.
    for (size_t i = 0; i < range.size(); ++i) {
      if (q) {
        if (range[i] == q) q = 0;
        continue;
      }
      if (range[i] == '\'' || range[i] == '"') q = range[i];
      else if (i > 0 && range[i] == '-' && range[i - 1] != 'e' && range[i - 1] != 'E') {
        dash = i;
        break;
      }
    }
    // Without a dash both bounds are the same text, making a single value a range of one.
    std::string lo = range, hi = range;
    if (dash != std::string::npos) {
      lo = trim(range.substr(0, dash));
      hi = trim(range.substr(dash + 1));
      if (!lo.empty() && lo.back() == '<') {
        r.flags |= qen::kUdfStartExcluded;
        lo = trim(lo.substr(0, lo.size() - 1));
      }
      if (!hi.empty() && hi[0] == '<') {
        r.flags |= qen::kUdfEndExcluded;
        hi = trim(hi.substr(1));
      }
    }
    if (upper(lo) == "LOW") r.flags |= qen::kUdfLow;
    if (upper(hi) == "HIGH") r.flags |= qen::kUdfHigh;
    if (character) {
      r.start_text = upper(lo) == "LOW" ? "" : unquote(lo);
      r.end_text = upper(hi) == "HIGH" ? "" : unquote(hi);
    } else {
      // An open end is carried by its flag alone; its bound is not parsed and keeps its initial
      // value.
      if (!(r.flags & qen::kUdfLow) && !number(lo, &r.start)) return *error = "not a number: " + lo, false;
      if (!(r.flags & qen::kUdfHigh) && !number(hi, &r.end)) return *error = "not a number: " + hi, false;
    }
    // A multilabel format repeats a range for each further label.
    if (d.multilabel && !d.ranges.empty()) {
      udf_value_range& last = d.ranges.back();
      // Bounds are compared as bytes because missing values are NaNs, which never compare equal.
      // Only the range just before is checked, so repeats must be adjacent to share one entry.
      if (last.flags == r.flags && last.start_text == r.start_text && last.end_text == r.end_text &&
          std::memcmp(&last.start, &r.start, 8) == 0 && std::memcmp(&last.end, &r.end, 8) == 0) {
        last.labels.push_back(label);
        continue;
      }
    }
    r.labels.push_back(label);
    d.ranges.push_back(r);
  }
  if (host::fmt::define_user_format(d) != 0) return *error = "the format " + head + " could not be defined", false;
  return true;
}

}  // namespace qen::frontend
