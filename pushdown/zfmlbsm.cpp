// The label reduction of one comparison (`zfmlbsm`): the values of a column whose labels,
// as a format displays them, satisfy the comparison with the literals, written as
// condition text on the column's name. Plain character formats and BEST are answered
// directly; date and time formats go through their pictures (zfmdtmp.cpp); any other
// format is a user-defined one, matched entry by entry against its value table.
//
// The text must select exactly the rows the unreduced comparison selects, missing values
// included. So the labels are those PUT displays (the first label of a multilabel range,
// cut or padded to the width), missing values are decided by asking the format itself
// how it displays each of them, and whatever cannot be decided exactly (overlapping
// ranges with different answers, values shown as themselves under patterns) is left
// unreduced.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/abi/m000_kernel.h"
#include "host/abi/m030_formats.h"
#include "host/abi/m030_supervisor.h"
#include "pushdown/label_reduce.h"
#include "pushdown/zfmtml.h"

namespace {

constexpr char kMissingLetters[] = "_.ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
std::string ltrim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b);
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Blank-padded comparison of two texts.
int compare_padded(const std::string& a, const std::string& b) {
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// LIKE with '%' and '_'; trailing blanks of text and pattern are not significant.
bool like(const char* t, size_t tn, const char* p, size_t pn) {
  while (pn > 0) {
    if (*p == '%') {
      while (pn > 0 && *p == '%') ++p, --pn;
      if (pn == 0) return true;
      for (size_t i = 0; i <= tn; ++i)
        if (like(t + i, tn - i, p, pn)) return true;
      return false;
    }
    if (tn == 0) return false;
    if (*p != '_' && *p != *t) return false;
    ++p, --pn, ++t, --tn;
  }
  return tn == 0;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// The format text split into name and width (0 when none): "DATE9." is DATE and 9.
bool split_format(const std::string& text, std::string* name, int32_t* width, int32_t* decimals) {
  std::string t = rtrim(text);
  size_t point = t.find('.');
  std::string head = point == std::string::npos ? t : t.substr(0, point);
  size_t digits = head.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(head[digits - 1]))) --digits;
  if (digits == 0) return false;
  *name = upper(head.substr(0, digits));
  *width = digits < head.size() ? std::atoi(head.c_str() + digits) : 0;
  *decimals = point != std::string::npos ? std::atoi(t.c_str() + point + 1) : 0;
  return true;
}

}  // namespace

double missing_number(char c) {
  // The host's missing values: upper 16 bits all ones, then minus the position of the
  // character in " _.ABC...Z".
  static const char kOrder[] = " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const char* at = std::strchr(kOrder, c);
  const int position = at ? static_cast<int>(at - kOrder) : 2;
  const uint64_t bits = (0xFFFFull << 48) | (static_cast<uint64_t>(static_cast<uint8_t>(-position)) << 40);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

namespace {

// The output of the format for one number, `width` characters, through the format
// model of the comparison.
bool display_number(fmt_model_rq* model, double v, std::string* out) {
  int32_t labels = 0;
  const char* buffer = nullptr;
  if (zfmtml_getRQ(model, &v, &labels, &buffer) < 0 || labels < 1) return false;
  out->assign(buffer, static_cast<size_t>(model->width));
  return true;
}

// The format model's memory: a pool of this one reduction.
struct model_pool {
  qen::host_pool* pool = nullptr;
  qen::rq_allocator allocator{this, &allocate, &release};
  fmt_model_rq* model = nullptr;
  static void* allocate(void* context, size_t size) {
    auto* self = static_cast<model_pool*>(context);
    if (self->pool == nullptr && xmpoolc(&self->pool, 0, 1024, 0) < 0) return nullptr;
    return self->pool->methods->allocate(self->pool, size, 0);
  }
  static void release(void* context, void* block, size_t size) {
    auto* self = static_cast<model_pool*>(context);
    self->pool->methods->release(self->pool, block, size, 0);
  }
  ~model_pool() {
    zfmtml_termRQ(model);
    if (pool != nullptr) xmpoold(pool);
  }
};

// A literal that names a missing value: one non-blank character, or the MISSING
// option's character standing for the ordinary one.
bool literal_missing(const std::string& literal, double* value) {
  const std::string t = ltrim(rtrim(literal));
  if (t.size() != 1) return false;
  int32_t rc = 0;
  const char* option = xoptcgt("MISSING", &rc);
  const char missing_char = rc >= 0 && option != nullptr && option[0] != '\0' ? option[0] : '.';
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  if (c == missing_char) c = '.';
  else if (c == '.') return false;
  if (std::strchr(kMissingLetters, c) == nullptr) return false;
  *value = missing_number(c);
  return true;
}

struct interval {
  double lo, hi;
  bool lo_open, hi_open;  // bound excluded
  bool low, high;         // no bound on that side
};

bool overlaps(const interval& a, const interval& b) {
  auto below = [](double x, bool x_open, double y, bool y_open) {  // the end x lies below the start y
    return x < y || (x == y && (x_open || y_open));
  };
  if (!a.high && !b.low && below(a.hi, a.hi_open, b.lo, b.lo_open)) return false;
  if (!b.high && !a.low && below(b.hi, b.hi_open, a.lo, a.lo_open)) return false;
  return true;
}

int compare_text_bound(const std::string& a, const std::string& b) { return compare_padded(a, b); }

bool text_overlaps(const fmt_value_entry& a, const fmt_value_entry& b) {
  auto below = [](const std::string& x, bool x_open, const std::string& y, bool y_open) {
    const int c = compare_text_bound(x, y);
    return c < 0 || (c == 0 && (x_open || y_open));
  };
  if (!a.high && !b.low && below(a.end_text, a.end_excluded, b.start_text, b.start_excluded)) return false;
  if (!b.high && !a.low && below(b.end_text, b.end_excluded, a.start_text, a.start_excluded)) return false;
  return true;
}

// The range template of an entry with x standing for the column.
std::string range_text(const std::string& x, const std::string& lo, const std::string& hi, bool lo_open, bool hi_open,
                       bool low, bool high) {
  if (low && high) return "(1)";
  if (low) return "( " + x + (hi_open ? " < " : " <= ") + hi + ")";
  if (high) return "(" + lo + (lo_open ? " < " : " <= ") + x + " )";
  return "(" + lo + (lo_open ? " < " : " <= ") + x + " and " + x + (hi_open ? " < " : " <= ") + hi + ")";
}

struct udf_context {
  fmt_reduce_request* r;
  fmt_model_rq* model;  // the format applied to single values
  int32_t width;
};

// The list form of a reduction whose every term is one value: subject IN(v1,v2,...),
// which selects the rows of the OR of its equalities. Nothing when no value matched.
void set_list(fmt_reduce_request& r, const std::string& x, const std::vector<std::string>& values) {
  if (values.empty()) return;
  std::string list = "(" + x + " IN(";
  for (size_t i = 0; i < values.size(); ++i) list += (i ? "," : "") + values[i];
  r.list = list + "))";
  r.list_count = static_cast<int32_t>(values.size());
}

int32_t done_without_list(fmt_reduce_request& r) {
  r.flags |= RF_MISSING_DECIDED;
  return LR_DONE;
}

// The ranges of a table as PUT shows them (the first label of each, cut or padded to the
// width), which of them satisfy the comparison, and OTHER.
struct matched_ranges {
  std::vector<const fmt_value_entry*> ranges;
  std::vector<bool> matched;
  const fmt_value_entry* other = nullptr;
  bool other_matched = false;
  int64_t matches = 0;
};

std::string shown_label(const std::string& label, int32_t width) {
  std::string s = label.substr(0, static_cast<size_t>(width));
  s.resize(static_cast<size_t>(width), ' ');
  return s;
}

matched_ranges match_ranges(const fmt_reduce_request& r, const fmt_value_table& t, int32_t width) {
  matched_ranges m;
  for (const auto& e : t.entries) {
    if (e.other) m.other = &e;
    else if (e.first_label) m.ranges.push_back(&e);  // PUT shows the first label only
  }
  for (const auto* e : m.ranges) {
    m.matched.push_back(label_satisfies(r, shown_label(e->label, width)));
    if (m.matched.back()) ++m.matches;
  }
  m.other_matched = m.other != nullptr && label_satisfies(r, shown_label(m.other->label, width));
  return m;
}

// A numeric user-defined format.
int32_t reduce_numeric(const udf_context& c, const fmt_value_table& t) {
  fmt_reduce_request& r = *c.r;
  const std::string& x = r.subject;
  const matched_ranges m = match_ranges(r, t, c.width);
  if (r.value_limit > 0 && m.matches > r.value_limit) return LR_TOO_MANY;
  const auto& ranges = m.ranges;
  const auto& matched = m.matched;
  const fmt_value_entry* other = m.other;
  const bool other_matched = m.other_matched;
  if (other == nullptr) {
    // Values outside every range are shown as numbers: a literal that a number's text
    // may equal, or a pattern, cannot be decided from the labels.
    if ((r.flags & (RF_LIKE | RF_CONTAINS | RF_BETWEEN)) != 0) return LR_NOT_REDUCIBLE;
    for (const auto& l : r.literals)
      for (char ch : l)
        if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '*') return LR_NOT_REDUCIBLE;
  }
  // The numbers each range covers (the format's fuzz widens a single value).
  std::vector<interval> spans;
  std::vector<bool> numeric_range;  // false: the range holds only missing values
  for (const auto* e : ranges) {
    interval s{e->start, e->end, e->start_excluded, e->end_excluded, e->low, e->high};
    const bool lo_missing = !e->low && is_missing_number(e->start);
    const bool hi_missing = !e->high && is_missing_number(e->end);
    numeric_range.push_back(!hi_missing);
    if (lo_missing) s.low = true;
    if (!e->low && !e->high && !lo_missing && e->start == e->end && t.fuzz > 0) {
      s.lo = e->start - t.fuzz;
      s.hi = e->end + t.fuzz;
    }
    spans.push_back(s);
  }
  // The first range holding a value gives its label: ranges that overlap with different
  // answers would need that order in the text.
  for (size_t i = 0; i < spans.size(); ++i)
    for (size_t j = i + 1; j < spans.size(); ++j)
      if (numeric_range[i] && numeric_range[j] && matched[i] != matched[j] && overlaps(spans[i], spans[j]))
        return LR_NOT_SUPPORTED;
  auto term = [&](size_t i) {
    const interval& s = spans[i];
    if (!s.low && !s.high && s.lo == s.hi) return "( " + x + " = " + number_text(s.lo) + ")";
    return range_text(x, number_text(s.lo), number_text(s.hi), s.lo_open, s.hi_open, s.low, s.high);
  };
  std::string numbers;
  bool guard = false;  // some term also holds for missing values
  int32_t written = 0;
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (!matched[i] || !numeric_range[i]) continue;
    numbers += (written++ ? " OR " : "") + term(i);
    if (spans[i].low) guard = true;
  }
  if (other_matched) {
    std::string rest;
    int32_t n = 0;
    for (size_t i = 0; i < ranges.size(); ++i)
      if (numeric_range[i]) rest += (n++ ? " AND NOT" : "NOT") + term(i);
    numbers += (written++ ? " OR " : "") + (n ? "(" + rest + ")" : std::string("(1)"));
    guard = true;
  }
  // Missing values: as the format shows each of them.
  std::vector<char> shown_missing;
  for (const char* m = kMissingLetters; *m; ++m) {
    std::string out;
    if (!display_number(c.model, missing_number(*m), &out)) return LR_NOT_SUPPORTED;
    if (label_satisfies(r, out)) shown_missing.push_back(*m);
  }
  const bool all_missing = shown_missing.size() == std::strlen(kMissingLetters);
  std::string text;
  if (written == 0) text = "0";
  else if (guard && !all_missing) text = "(NOT (" + x + " IS MISSING) AND (" + numbers + "))";
  else text = numbers;
  if (all_missing) {
    text = (written ? text + " OR " : "") + "(" + x + " IS MISSING)";
  } else if (!shown_missing.empty()) {
    std::string in;
    for (size_t i = 0; i < shown_missing.size(); ++i)
      in += std::string(i ? " OR " : "") + x + " = " + (shown_missing[i] == '.' ? "." : "." + std::string(1, shown_missing[i]));
    text = (written ? text + " OR " : "") + "(" + in + ")";
  }
  r.result = "(" + text + ")";
  if (!other_matched && !all_missing && r.literals.size() == 1) {
    std::vector<std::string> values;
    for (size_t i = 0; i < ranges.size(); ++i) {
      if (!matched[i] || !numeric_range[i]) continue;
      const interval& s = spans[i];
      if (s.low || s.high || s.lo != s.hi) return done_without_list(r);
      values.push_back(number_text(s.lo));
    }
    // The missing values the format shows as a matching label are values of the list.
    for (char m : shown_missing) values.push_back(m == '.' ? "." : "." + std::string(1, m));
    set_list(r, x, values);
  }
  r.flags |= RF_MISSING_DECIDED;
  return LR_DONE;
}

// A character user-defined format.
int32_t reduce_character(const udf_context& c, const fmt_value_table& t) {
  fmt_reduce_request& r = *c.r;
  const std::string& x = r.subject;
  const matched_ranges m = match_ranges(r, t, c.width);
  if (r.value_limit > 0 && m.matches > r.value_limit) return LR_TOO_MANY;
  const auto& ranges = m.ranges;
  const auto& matched = m.matched;
  const fmt_value_entry* other = m.other;
  for (size_t i = 0; i < ranges.size(); ++i)
    for (size_t j = i + 1; j < ranges.size(); ++j)
      if (matched[i] != matched[j] && text_overlaps(*ranges[i], *ranges[j])) return LR_NOT_SUPPORTED;
  auto term = [&](size_t i) {
    const fmt_value_entry& e = *ranges[i];
    if (!e.low && !e.high && e.start_text == e.end_text) return "( " + x + " = " + quoted(e.start_text) + ")";
    return range_text(x, quoted(e.start_text), quoted(e.end_text), e.start_excluded, e.end_excluded, e.low, e.high);
  };
  auto covered = [&](const std::string& v) {
    for (const auto* e : ranges) {
      bool in = true;
      if (!e->low) {
        const int k = compare_padded(v, e->start_text);
        in = e->start_excluded ? k > 0 : k >= 0;
      }
      if (in && !e->high) {
        const int k = compare_padded(v, e->end_text);
        in = e->end_excluded ? k < 0 : k <= 0;
      }
      if (in) return true;
    }
    return false;
  };
  std::string text;
  int32_t written = 0;
  std::vector<std::string> shown_values;  // values outside every range, shown as themselves
  for (size_t i = 0; i < ranges.size(); ++i)
    if (matched[i]) text += (written++ ? " OR " : "") + term(i);
  if (m.other_matched) {
    std::string rest;
    for (size_t i = 0; i < ranges.size(); ++i) rest += (i ? " AND NOT" : "NOT") + term(i);
    text += (written++ ? " OR " : "") + (ranges.empty() ? std::string("(1)") : "(" + rest + ")");
  } else if (other == nullptr) {
    // Values outside every range are shown as themselves, cut to the width.
    if ((r.flags & (RF_LIKE | RF_CONTAINS | RF_BETWEEN | RF_UPCASE | RF_STRIP)) != 0) return LR_NOT_REDUCIBLE;
    if (r.subject_length < 0 || r.subject_length > c.width) return LR_NOT_REDUCIBLE;
    for (const auto& l : r.literals) {
      const std::string v = rtrim(l);
      if (static_cast<int32_t>(v.size()) > r.subject_length || covered(v)) continue;
      text += std::string(written++ ? " OR " : "") + "( " + x + " = " + quoted(v) + ")";
      shown_values.push_back(quoted(v));
    }
  }
  r.result = "(" + (written ? text : std::string("0")) + ")";
  if (!m.other_matched && r.literals.size() == 1) {
    std::vector<std::string> values;
    for (size_t i = 0; i < ranges.size(); ++i) {
      if (!matched[i]) continue;
      const fmt_value_entry& e = *ranges[i];
      if (e.low || e.high || e.start_text != e.end_text) return done_without_list(r);
      values.push_back(quoted(e.start_text));
    }
    values.insert(values.end(), shown_values.begin(), shown_values.end());
    set_list(r, x, values);
  }
  r.flags |= RF_MISSING_DECIDED;
  return LR_DONE;
}

// Plain character formats ($, $F, $CHAR) and BEST12.: 0 text written, 1 not one of them,
// 2 not supported.
int32_t handle_best_and_dollar(fmt_reduce_request* r, const std::string& name, int32_t width) {
  const bool dollar = name == "$" || name == "$F" || name == "$CHAR";
  const bool best = name == "BEST" && (width == 0 || width == 12);
  if (!dollar && !best) return 1;
  if ((r->flags & (RF_LIKE | RF_CONTAINS)) != 0) return LR_NOT_SUPPORTED;
  std::vector<std::string> literals = r->literals;
  if ((r->flags & RF_BETWEEN) != 0) {
    if (literals.size() != 2 || compare_padded(literals[0], literals[1]) != 0) return LR_NOT_SUPPORTED;
    literals.resize(1);
  }
  std::string text;
  for (const auto& literal : literals) {
    std::string term = "0";
    const std::string v = rtrim(literal);
    if (dollar) {
      const int32_t w = width > 0 ? width : r->subject_length;
      if (static_cast<int32_t>(v.size()) <= w && r->subject_length >= 0 &&
          static_cast<int32_t>(v.size()) <= r->subject_length) {
        std::string s = r->subject_length > w ? "SUBSTR(" + r->subject + ",1," + std::to_string(w) + ")" : r->subject;
        if (r->flags & RF_STRIP) s = "STRIP(" + s + ")";
        if (r->flags & RF_UPCASE) s = "UPCASE(" + s + ")";
        term = s + " = " + quoted(v);
      }
    } else {
      double value = 0;
      const bool missing = literal_missing(v, &value);
      if (missing || wzifmn(v.data(), static_cast<int32_t>(v.size()), &value) >= 0) {
        char out[13] = {0};
        zfmb(value, out);
        fmt_reduce_request one = *r;
        one.literals = {literal};
        one.flags &= ~static_cast<uint32_t>(RF_BETWEEN);
        if (label_satisfies(one, std::string(out, 12))) term = r->subject + " = " + number_text(value);
      }
    }
    text += (text.empty() ? "" : " OR ") + term;
  }
  r->result = text.empty() ? "0" : text;
  return LR_DONE;
}

}  // namespace

bool is_missing_number(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return (bits >> 48) == 0xFFFF;
}

std::string number_text(double v) {
  if (is_missing_number(v)) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    const int position = -static_cast<int8_t>((bits >> 40) & 0xFF);
    static const char kOrder[] = " _.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const char c = position > 0 && position < 29 ? kOrder[position] : '.';
    return c == '.' ? "." : "." + std::string(1, c);
  }
  char buffer[40];
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    std::snprintf(buffer, sizeof buffer, "%.0f", v);
    return buffer;
  }
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, v);
    if (std::strtod(buffer, nullptr) == v) break;
  }
  return buffer;
}

bool label_satisfies(const fmt_reduce_request& r, const std::string& displayed) {
  if (r.trial) {
    const int32_t answer = r.trial(displayed);
    if (answer == 2) r.trial_failed = true;
    return answer == 1;
  }
  std::string label = displayed;
  if (r.flags & RF_STRIP) label = rtrim(ltrim(label));
  if (r.flags & RF_UPCASE) label = upper(label);
  if (r.flags & RF_BETWEEN) {
    if (r.literals.size() != 2) return false;
    std::string lo = r.literals[0], hi = r.literals[1];
    if (compare_padded(lo, hi) > 0) std::swap(lo, hi);
    return compare_padded(lo, label) <= 0 && compare_padded(label, hi) <= 0;
  }
  for (const auto& literal : r.literals) {
    if (r.flags & RF_LIKE) {
      const std::string t = rtrim(label), p = rtrim(literal);
      if (like(t.data(), t.size(), p.data(), p.size())) return true;
    } else if (r.flags & RF_CONTAINS) {
      if (literal.empty() || label.find(literal) != std::string::npos) return true;
    } else if (compare_padded(label, literal) == 0) {
      return true;
    }
  }
  return false;
}

int32_t zfmlbsm(fmt_reduce_request* r) {
  r->result.clear();
  r->list.clear();
  r->list_count = 0;
  std::string name;
  int32_t width = 0, decimals = 0;
  if (!split_format(r->format, &name, &width, &decimals)) return LR_NOT_FOUND;
  if ((r->flags & RF_UPCASE) != 0 && (r->flags & RF_BETWEEN) == 0 && !r->literals.empty()) {
    bool all_lower = true;
    for (const auto& l : r->literals) all_lower = all_lower && upper(l) != l;
    if (all_lower) {
      r->result = "0";
      return LR_DONE;
    }
  }
  if (r->trial == nullptr) {
    if (int32_t rc = handle_best_and_dollar(r, name, width); rc != 1) return rc;
  }
  qen::format_info info{};
  void* handle = nullptr;
  if (xfrname(r->environment, name.data(), static_cast<int32_t>(name.size()), qen::kFormatKind, &info, &handle) < 0 ||
      handle == nullptr)
    return LR_NOT_FOUND;
  if (width != 0 && (width < info.min_width || width > info.max_width)) return LR_BAD_WIDTH;
  if (width == 0) width = info.default_width;
  if ((r->flags & RF_BETWEEN) != 0 && r->literals.size() != 2) return LR_NOT_SUPPORTED;
  if (r->literals.empty() && r->trial == nullptr) return LR_NOT_SUPPORTED;
  if (info.user_defined != 1) {
    if (r->trial) return LR_NOT_FOUND;  // only a user-defined format lists its labels
    if (is_date_format_name(name)) return reduce_date_label(r, name, width, decimals, handle);
    return LR_NOT_SUPPORTED;
  }
  fmt_value_table table;
  const int32_t built = zfmtval(static_cast<const qen::format_handle*>(handle), 3, &table);
  if (built != 0) return built == 2 ? LR_NOT_SUPPORTED : LR_NOT_FOUND;
  for (const auto& e : table.entries)
    if (e.label_kind != 2) return LR_NOT_SUPPORTED;
  model_pool models;
  if (zfmtml_initRQ(&models.allocator, name.data(), static_cast<int32_t>(name.size()), 0, width, &models.model) != 0)
    return LR_NOT_SUPPORTED;
  const udf_context c{r, models.model, width};
  bool has_other = false;
  for (const auto& e : table.entries) has_other = has_other || e.other;
  // Without OTHER, values outside the ranges show as themselves: no list of labels
  // holds them.
  if (r->trial && !has_other) return LR_NOT_REDUCIBLE;
  int32_t rc;
  if (table.kind == 1) rc = r->subject_numeric ? reduce_numeric(c, table) : LR_NOT_SUPPORTED;
  else rc = r->subject_numeric ? LR_NOT_SUPPORTED : reduce_character(c, table);
  return r->trial_failed ? LR_TRIAL_FAILED : rc;
}
