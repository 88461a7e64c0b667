// User-defined value formats: the compiled record, the formats known by name (compiled
// from their catalog entries, or held in the process when there is no library to write
// to) and their application (first matching range wins; an unmatched value is written as
// the default format would write it).
#include "host/formats/udf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "host/datetime/calendar.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m203_dataset.h"
#include "host/formats/format_def.h"
#include "host/formats/udf_store.h"

namespace qen::host::fmt {
namespace {

// A compiled format points into itself: the record to ranges and labels, the labels to texts, the
// handle to the record. It must therefore stay at one heap address and is passed around by
// unique_ptr, never copied.
struct compiled {
  std::string bytes;   // the stored form it was compiled from
  bool stored = false; // false: defined in this process only
  udf_format record{};
  format_handle handle{};
  std::vector<udf_range> ranges;
  std::vector<udf_label> labels;
  // Each string has its own allocation, because a short string stores its characters inside the
  // object and would move them when the vector grows.
  std::vector<std::unique_ptr<std::string>> texts;
};

// Replaced formats stay alive: a handle taken earlier keeps working.
std::map<std::string, std::unique_ptr<compiled>>& registry() {
  static std::map<std::string, std::unique_ptr<compiled>> r;
  return r;
}
// Nothing is ever removed from this list, so each replacement of a format keeps one more compiled
// copy until the process ends.
std::vector<std::unique_ptr<compiled>>& retired() {
  static std::vector<std::unique_ptr<compiled>> r;
  return r;
}

const char* keep(compiled& c, const std::string& s) {
  c.texts.push_back(std::make_unique<std::string>(s));
  return c.texts.back()->c_str();
}

// Expects upper case. A leading '$' marks a character format and counts toward the 32 characters.
// The name may not end in a digit, since trailing digits in a format specification are read as its
// width.
bool valid_name(const std::string& n) {
  size_t i = n.size() && n[0] == '$' ? 1 : 0;
  if (n.size() <= i || n.size() > 32) return false;
  if (!((n[i] >= 'A' && n[i] <= 'Z') || n[i] == '_')) return false;
  for (size_t k = i; k < n.size(); ++k)
    if (!((n[k] >= 'A' && n[k] <= 'Z') || (n[k] >= '0' && n[k] <= '9') || n[k] == '_')) return false;
  return n.back() < '0' || n.back() > '9';
}

// Compares unsigned bytes as if the shorter text were padded with blanks, so "AB" equals "AB  ".
// Returns -1, 0 or 1.
int cmp_text(const char* a, int32_t al, const char* b, int32_t bl) {
  int32_t n = al > bl ? al : bl;
  for (int32_t i = 0; i < n; ++i) {
    auto x = static_cast<uint8_t>(i < al ? a[i] : ' ');
    auto y = static_cast<uint8_t>(i < bl ? b[i] : ' ');
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// The index is not checked; callers must rule out the -1 that stands for no label.
int32_t write_label(const udf_format& f, int32_t label, int32_t w, char* out) {
  const udf_label& l = f.labels[label];
  return put_left(std::string_view(static_cast<const char*>(l.data), static_cast<size_t>(l.length)), w, out);
}

// Guards the registry, the retired list and the written libraries. It is not recursive, so
// define_user_format and find_user_format must not call each other while holding it.
std::mutex& lock() {
  static std::mutex m;
  return m;
}

// Libraries searched after WORK and LIBRARY: where this process wrote formats.
std::vector<std::string>& written_libraries() {
  static std::vector<std::string> v;
  return v;
}

std::string trim_libref(const std::string& l) {
  std::string r = upper(l);
  while (!r.empty() && r.back() == ' ') r.pop_back();
  size_t b = r.find_first_not_of(' ');
  return b == std::string::npos ? "" : r.substr(b);
}

// Checks a definition and builds its record without touching shared state. The output pointer is
// set only on success.
int32_t compile(const udf_definition& d, std::unique_ptr<compiled>* out) {
  std::string name = upper(d.name);
  if (!valid_name(name)) return kFormatBadArgument;
  bool character = name[0] == '$';
  auto c = std::make_unique<compiled>();
  udf_format& r = c->record;
  std::memcpy(r.tag, "QENUDF\0", 8);
  r.kind = character ? 11 : 1;
  r.fuzz = d.fuzz;
  r.other_label = -1;
  std::memcpy(r.options, d.multilabel ? "001" : "000", 3);
  std::snprintf(r.name, sizeof r.name, "%s", name.c_str());
  // Starts at 1 so that a format whose labels are all empty still gets a usable default width.
  int32_t longest = 1;
  auto add_label = [&](const std::string& text) {
    udf_label l{};
    l.kind = 2;
    l.length = static_cast<int32_t>(text.size());
    l.data = keep(*c, text);
    c->labels.push_back(l);
    if (l.length > longest) longest = l.length;
    return static_cast<int32_t>(c->labels.size() - 1);
  };
  int32_t numeric_count = 0, char_count = 0;
  for (const auto& v : d.ranges) {
    // Every range needs a label, and more than one is accepted only in a multilabel definition.
    if (v.labels.empty() || (!d.multilabel && v.labels.size() > 1)) return kFormatBadArgument;
    udf_range g{};
    g.flags = v.flags;
    g.label_count = static_cast<int16_t>(v.labels.size());
    // The labels of a range are added one after another, so the first index and the count are
    // enough to find them all.
    g.first_label = -1;
    for (const auto& l : v.labels) {
      int32_t i = add_label(l);
      if (g.first_label < 0) g.first_label = i;
    }
    if (!character) {
      // Missing values are NaNs and fail the plain equality test, so two missing bounds count as a
      // single value when their eight bytes agree. An open LOW or HIGH end always makes a range.
      bool single = !(v.flags & (kUdfLow | kUdfHigh)) && (v.start == v.end ||
                    (std::isnan(v.start) && std::isnan(v.end) && std::memcmp(&v.start, &v.end, 8) == 0));
      // A reversed range such as 5 to 1 is refused. Ranges with a missing bound are let through,
      // because comparing doubles says nothing about NaNs.
      if (!(v.flags & (kUdfLow | kUdfHigh)) && !cal::is_missing(v.start) && !cal::is_missing(v.end) && v.start > v.end)
        return kFormatBadArgument;
      g.type = single ? kUdfNumericValue : kUdfNumericRange;
      // Bounds are kept in the kernel's byte-comparable form: missing values below numbers.
      wzcsdbl(v.start, g.start_key);
      wzcsdbl(single ? v.start : v.end, g.end_key);
      ++numeric_count;
    } else {
      bool single = v.start_text == v.end_text && !(v.flags & (kUdfLow | kUdfHigh));
      // The short form covers values and ranges alike when both bounds fit in 16 bytes. The full
      // texts are kept for every type, and apply_user_text compares those.
      bool short_form = v.start_text.size() <= 16 && v.end_text.size() <= 16;
      g.type = short_form ? kUdfShortChar : single ? kUdfCharValue : kUdfCharRange;
      g.start_text = keep(*c, v.start_text);
      g.start_length = static_cast<int32_t>(v.start_text.size());
      g.end_text = keep(*c, v.end_text);
      g.end_length = static_cast<int32_t>(v.end_text.size());
      std::memset(g.short_start, ' ', 16);
      std::memset(g.short_end, ' ', 16);
      if (short_form) {
        std::memcpy(g.short_start, v.start_text.data(), v.start_text.size());
        std::memcpy(g.short_end, v.end_text.data(), v.end_text.size());
      }
      ++char_count;
    }
    c->ranges.push_back(g);
  }
  // Added last, but its length still counts toward the default width.
  if (d.other) r.other_label = add_label(*d.other);
  r.range_counts[0] = character ? 0 : numeric_count;
  r.range_counts[1] = character ? char_count : 0;
  // These pointers may be taken only now: an earlier one would dangle as soon as a further
  // push_back made the vector reallocate.
  r.ranges = c->ranges.data();
  r.labels = c->labels.data();
  r.label_count = static_cast<int32_t>(c->labels.size());
  // Without a given width the longest label decides: "Yes" and "No" give 3.
  int32_t width = d.default_width > 0 ? d.default_width : longest;
  r.attributes[0] = width;
  r.attributes[1] = 1;
  r.attributes[2] = character ? 32767 : 40;
  format_handle& h = c->handle;
  std::memcpy(h.tag, "QENFMT\0", 8);
  h.kind = kFormatKind;
  h.user_defined = 1;
  h.compiled = &c->record;
  h.info = format_info{1, static_cast<int16_t>(r.attributes[2]), static_cast<int16_t>(width), 0, 0, 0, 0, 1,
                       static_cast<uint8_t>(character ? 1 : 0), 0};
  std::snprintf(h.name, sizeof h.name, "%s", name.c_str());
  *out = std::move(c);
  return 0;
}

// The caller must hold the lock. The old format moves to the retired list before its slot is
// overwritten, which would otherwise destroy it under handles already given out.
void install(const std::string& name, std::unique_ptr<compiled> c) {
  auto& slot = registry()[name];
  if (slot) retired().push_back(std::move(slot));
  slot = std::move(c);
}

}  // namespace

int32_t define_user_format(const udf_definition& d) {
  std::unique_ptr<compiled> c;
  // Compiling comes before storing, so an invalid definition never reaches a library.
  int32_t code = compile(d, &c);
  if (code != 0) return code;
  std::string libref = trim_libref(d.library);
  std::lock_guard<std::mutex> guard(lock());
  code = store_user_format(libref, d);
  // Only a definition that names no library falls back to being held in the process; a named
  // library that does not exist is reported to the caller.
  if (code == ds::kNoLibrary && libref.empty()) {
    c->stored = false;
  } else if (code != 0) {
    return code;
  } else {
    c->stored = true;
    // WORK and LIBRARY are searched anyway; other librefs are remembered once each, in the order
    // they were first written.
    if (!libref.empty() && libref != "WORK" && libref != "LIBRARY") {
      auto& v = written_libraries();
      if (std::find(v.begin(), v.end(), libref) == v.end()) v.push_back(libref);
    }
  }
  // Kept so that find_user_format can compare them with the entry it loads and see whether the
  // format has changed.
  c->bytes = encode_user_format(d);
  install(upper(d.name), std::move(c));
  return 0;
}

const format_handle* find_user_format(const std::string& upper_name) {
  // Rejects names that no format can have before any library is read. "SIZE2" ends here, and the
  // caller then tries "SIZE".
  if (!valid_name(upper_name)) return nullptr;
  std::lock_guard<std::mutex> guard(lock());
  auto it = registry().find(upper_name);
  std::vector<std::string> search = {"WORK", "LIBRARY"};
  for (const auto& l : written_libraries()) search.push_back(l);
  // Entries are loaded anew on every lookup, so a changed definition is picked up. The first
  // library with an entry that compiles wins, and it also replaces a definition held only in the
  // process.
  for (const auto& libref : search) {
    udf_definition d;
    std::string bytes;
    if (load_user_format(libref, upper_name, &d, &bytes) != 0) continue;
    // The same definition as the one compiled before keeps its handle.
    if (it != registry().end() && it->second->stored && it->second->bytes == bytes) return &it->second->handle;
    std::unique_ptr<compiled> c;
    if (compile(d, &c) != 0) continue;
    c->bytes = std::move(bytes);
    c->stored = true;
    // Taken before the move; the address stays valid because install transfers ownership and not
    // the object.
    const format_handle* h = &c->handle;
    install(upper_name, std::move(c));
    return h;
  }
  // A stored format whose entry is gone is gone; one defined without a library stays.
  if (it != registry().end() && !it->second->stored) return &it->second->handle;
  return nullptr;
}


// The index of the first range holding v, -1 for none.
int32_t match_number(const udf_format& f, double v) {
  uint8_t key[8];
  wzcsdbl(v, key);
  bool missing = cal::is_missing(v);
  int32_t total = f.range_counts[0] + f.range_counts[1];
  for (int32_t i = 0; i < total; ++i) {
    const udf_range& g = f.ranges[i];
    bool ok = true;
    if (g.type == kUdfNumericValue) {
      double start = wzrsdbl(g.start_key);
      // The fuzz applies to single values only: with a fuzz of 0.5, 1.4 matches the value 1. If
      // either side is missing, the keys must be identical, so one kind of missing value does not
      // match another.
      ok = missing || cal::is_missing(start) ? std::memcmp(key, g.start_key, 8) == 0 : std::fabs(v - start) <= f.fuzz;
    } else if (g.type == kUdfNumericRange) {
      if (missing && (g.flags & kUdfLow)) continue;   // LOW starts at the lowest number
      // Range bounds are compared as key bytes, without fuzz. For 1 to 5 with the end excluded, 5
      // compares equal to the end key and fails, and the search goes on to the next range.
      if (!(g.flags & kUdfLow)) {
        int c = std::memcmp(key, g.start_key, 8);
        ok = (g.flags & kUdfStartExcluded) ? c > 0 : c >= 0;
      }
      if (ok && !(g.flags & kUdfHigh)) {
        int c = std::memcmp(key, g.end_key, 8);
        ok = (g.flags & kUdfEndExcluded) ? c < 0 : c <= 0;
      }
    } else {
      continue;
    }
    if (ok) return i;
  }
  return -1;
}

// Writes only the first label of the matching range, even for a multilabel format;
// apply_user_number_all writes them all.
int32_t apply_user_number(const udf_format& f, double v, int32_t w, char* out) {
  int32_t i = match_number(f, v);
  if (i >= 0) return write_label(f, f.ranges[i].first_label, w, out);
  if (f.other_label >= 0) return write_label(f, f.other_label, w, out);
  return write_best(v, w, out);
}

// Returns the number of labels written, each in its own field of w characters. Only the first
// matching range supplies them; later ranges that also hold the value are not looked at. With no
// match, one field is written and the count is 1.
int32_t apply_user_number_all(const udf_format& f, double v, int32_t w, char* out) {
  int32_t i = match_number(f, v);
  if (i < 0) {
    apply_user_number(f, v, w, out);
    return 1;
  }
  const udf_range& g = f.ranges[i];
  for (int32_t k = 0; k < g.label_count; ++k) write_label(f, g.first_label + k, w, out + static_cast<size_t>(k) * w);
  return g.label_count;
}

int32_t apply_user_text(const udf_format& f, const char* t, int32_t len, int32_t w, char* out) {
  int32_t total = f.range_counts[0] + f.range_counts[1];
  for (int32_t i = 0; i < total; ++i) {
    const udf_range& g = f.ranges[i];
    // Relies on the numeric range types having lower values than the character ones.
    if (g.type < kUdfCharValue) continue;
    bool ok = true;
    if (!(g.flags & kUdfLow)) {
      int c = cmp_text(t, len, g.start_text, g.start_length);
      ok = (g.flags & kUdfStartExcluded) ? c > 0 : c >= 0;
    }
    // The end is compared as whole text: for "A" to "C", "Bob" matches, but "Cat" does not, since
    // its second letter is above the blank that pads "C".
    if (ok && !(g.flags & kUdfHigh)) {
      int c = cmp_text(t, len, g.end_text, g.end_length);
      ok = (g.flags & kUdfEndExcluded) ? c < 0 : c <= 0;
    }
    if (ok) return write_label(f, g.first_label, w, out);
  }
  if (f.other_label >= 0) return write_label(f, f.other_label, w, out);
  // Unmatched text is written as it is, and a negative length is treated as empty.
  return put_left(std::string_view(t, static_cast<size_t>(len > 0 ? len : 0)), w, out);
}

}  // namespace qen::host::fmt
