// The format, informat and name services of module 30 (slots 40..79): lookup by name,
// application to numbers and texts, the format request, BEST12. and round-trip number
// texts, and the splitting and checking of names.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "host/abi/m030_formats.h"
#include "host/datetime/calendar.h"
#include "host/formats/format_def.h"
#include "host/formats/udf.h"
#include "host/functions/library.h"
#include "host/kernel/kernel.h"

namespace qen::host::fmt {
namespace {

// Builds a definition's handle on first request and returns the same address afterwards. The
// static map owns the handles, so callers may hold the pointer for the life of the process and
// must not delete it.
const format_handle* handle_of(const format_def* d) {
  static std::map<const format_def*, std::unique_ptr<format_handle>> handles;
  auto& h = handles[d];
  if (!h) {
    h = std::make_unique<format_handle>();
    std::memcpy(h->tag, "QENFMT\0", 8);
    h->kind = d->kind;
    h->builtin = d;
    h->info = d->info;
    std::snprintf(h->name, sizeof h->name, "%s", d->name);
  }
  return h.get();
}

// Meaningful only for handles made by handle_of. The handle of a user-defined format has no
// builtin set, so callers test user_defined before coming here.
const format_def* def_of(const format_handle* h) { return static_cast<const format_def*>(h->builtin); }

// Handles arrive from callers as untyped pointers, so the six tag characters are compared before
// any other field is read. Built-in and user-defined handles carry the same tag.
bool valid(const void* handle) {
  return handle != nullptr && std::memcmp(static_cast<const format_handle*>(handle)->tag, "QENFMT", 6) == 0;
}

// "date9.", "DATE", " comma10.2 ": the upper-case name without blanks and width.
std::string bare_name(const char* name, int32_t length) {
  // A positive length counts bytes, a negative one means the name ends at its zero byte, and zero
  // or a null name gives the empty string.
  std::string n(name ? name : "", static_cast<size_t>(name && length > 0 ? length : 0));
  if (name && length < 0) n = name;
  while (!n.empty() && (n.back() == ' ' || n.back() == 0)) n.pop_back();
  size_t b = n.find_first_not_of(' ');
  n = b == std::string::npos ? "" : upper(n.substr(b));
  size_t dot = n.find('.');
  // Digits are dropped only when a point was found: "COMMA10.2" is cut to "COMMA10" and then to
  // "COMMA", while "DATE9" leaves here unchanged and is left to find. "8.2" becomes empty.
  if (dot != std::string::npos) {
    n.resize(dot);
    while (!n.empty() && n.back() >= '0' && n.back() <= '9') n.pop_back();
  }
  return n;
}

// Built-in names win over user formats, and the full name is tried before its stem, so a name that
// really ends in digits is found as it stands. User formats are searched for kFormatKind only;
// there are no user informats here.
const format_handle* find(const std::string& name, int32_t kind) {
  if (const format_def* d = find_builtin(name, kind)) return handle_of(d);
  if (kind == kFormatKind)
    if (const format_handle* u = find_user_format(name)) return u;
  // A name written with its width but no point ("DATE9").
  std::string stem = name;
  while (!stem.empty() && stem.back() >= '0' && stem.back() <= '9') stem.pop_back();
  // The stem no longer ends in a digit, so the recursion goes one level deep at most. A name of
  // digits alone has an empty stem and is not found.
  if (stem != name && !stem.empty()) return find(stem, kind);
  return nullptr;
}

int32_t h_xfrname(void*, const char* name, int32_t length, int32_t kind, void* information, void** handle) {
  // Cleared before anything can fail, so a caller that ignores the return code sees a null handle
  // and not a stale one.
  if (handle) *handle = nullptr;
  std::string n = bare_name(name, length);
  // The kind decides what information points to: a function_descriptor for functions, a
  // format_info for formats and informats. Passing the wrong structure would be written over
  // without notice.
  if (kind == kFunctionKind) {
    void* h = nullptr;
    int32_t rc = fn::lookup(n, static_cast<function_descriptor*>(information), &h);
    if (handle) *handle = h;
    return rc;
  }
  if (kind != kFormatKind && kind != kInformatKind) return kFormatBadArgument;
  // A specification of width alone, such as "8.2", has no name left after bare_name and means the
  // F format.
  const format_handle* h = find(n.empty() ? "F" : n, kind);
  if (h == nullptr) return kind == kFormatKind ? kFormatNotFound : kInformatNotFound;
  if (information) *static_cast<format_info*>(information) = h->info;
  if (handle) *handle = const_cast<format_handle*>(h);
  return 0;
}

int32_t h_xfrnamet(const char* name, int32_t length, void** handle) {
  return h_xfrname(nullptr, name, length, kFormatKind, nullptr, handle);
}

// There is nothing to release: built-in handles belong to the map in handle_of, user-defined ones
// to the registry or the retired list in udf.cpp.
int32_t h_xfrfree(void*) { return 0; }

int32_t width_or_default(const format_handle* h, int32_t w) { return w > 0 ? w : h->info.default_width; }

int32_t h_xfxpn(double value, int32_t width, int32_t decimals, void* handle, char* out) {
  if (!valid(handle)) return kFormatNotFound;
  auto* h = static_cast<const format_handle*>(handle);
  int32_t w = width_or_default(h, width);
  // User formats take the width without a range check and ignore decimals. Compiled kind 1 is
  // numeric and 11 is character, so a character format is refused for a number.
  if (h->user_defined) {
    if (h->compiled->kind != 1) return kFormatBadArgument;
    return apply_user_number(*h->compiled, value, w, out);
  }
  const format_def* d = def_of(h);
  if (d->write_number == nullptr) return kFormatBadArgument;
  // A width outside the format's limits is not an error code: the field is filled by stars, and
  // the caller gets that function's result.
  if (w < d->info.min_width || w > d->info.max_width) return stars(w, out);
  return d->write_number(*d, value, w, decimals > 0 ? decimals : 0, out);
}

int32_t h_xfxpc(const char* text, int32_t length, void* handle, char* out, int32_t width) {
  if (!valid(handle)) return kFormatNotFound;
  auto* h = static_cast<const format_handle*>(handle);
  // Without a given width, flag bit 0x1 makes the result as wide as the text itself; other formats
  // use their default. If that still leaves no width, nothing is written and 0 is returned.
  int32_t w = width > 0 ? width : (h->info.flags & 0x1 ? length : h->info.default_width);
  if (w <= 0) return 0;
  if (h->user_defined) {
    if (h->compiled->kind != 11) return kFormatBadArgument;
    return apply_user_text(*h->compiled, text, length, w, out);
  }
  const format_def* d = def_of(h);
  if (d->write_text == nullptr) return kFormatBadArgument;
  return d->write_text(*d, text, length, w, out);
}

// An informat handle, or the informat of the same name for a format handle.
const format_def* informat_of(const void* handle) {
  if (!valid(handle)) return nullptr;
  auto* h = static_cast<const format_handle*>(handle);
  // User-defined handles are always formats, so they have no informat to offer. For a built-in
  // format handle the lookup goes by name, which lets one handle serve both writing and reading.
  if (h->user_defined) return nullptr;
  const format_def* d = def_of(h);
  if (d->kind == kInformatKind) return d;
  return find_builtin(d->name, kInformatKind);
}

int32_t h_xfxin(const char* text, int32_t length, int32_t decimals, void* handle, double* value) {
  const format_def* d = informat_of(handle);
  if (d == nullptr) return kInformatNotFound;
  if (d->read_number == nullptr) return kFormatBadArgument;
  return d->read_number(*d, text, length, decimals > 0 ? decimals : 0, value);
}

int32_t h_xfxic(const char* text, int32_t length, void* handle, char* out, int32_t width) {
  const format_def* d = informat_of(handle);
  if (d == nullptr) return kInformatNotFound;
  if (d->read_text == nullptr) return kFormatBadArgument;
  return d->read_text(*d, text, length, out, width > 0 ? width : length);
}

int32_t h_xffmt(format_request* r, void* handle) {
  if (r == nullptr || !valid(handle)) return kFormatNotFound;
  auto* h = static_cast<const format_handle*>(handle);
  // Set before the work so that a failed request reports zero bytes; it is raised only when the
  // called service returns a nonnegative code.
  r->produced = 0;
  bool character = h->info.character != 0;
  if (h->kind == kFormatKind) {
    // When formatting, the output width is the target's length; the request's width field is used
    // only when reading with an informat.
    int32_t w = r->target_length;
    int32_t rc;
    if (character) {
      rc = h_xfxpc(static_cast<const char*>(r->source), r->source_length, handle, static_cast<char*>(r->target), w);
    } else {
      double v;
      // Copied by bytes because the source pointer carries no promise of alignment for a double.
      std::memcpy(&v, r->source, 8);
      rc = h_xfxpn(v, w, r->decimals, handle, static_cast<char*>(r->target));
    }
    if (rc >= 0) r->produced = w;
    return rc;
  }
  int32_t length = r->source_length;
  // The width can only shorten the input. With 5 source bytes, a width of 8 still reads 5, and a
  // width of 3 reads 3.
  if (r->width > 0 && r->width < length) length = r->width;
  if (character) {
    int32_t rc = h_xfxic(static_cast<const char*>(r->source), length, handle, static_cast<char*>(r->target),
                         r->target_length);
    if (rc >= 0) r->produced = r->target_length;
    return rc;
  }
  int32_t rc = h_xfxin(static_cast<const char*>(r->source), length, r->decimals, handle, static_cast<double*>(r->target));
  if (rc >= 0) r->produced = 8;
  return rc;
}

int32_t apply_routine(const format_handle* h, const void* value, int32_t value_length, int32_t width, int32_t decimals,
                      char* out) {
  int32_t rc;
  // The third option character is '1' for formats defined with multiple labels. These write every
  // label of the matching range side by side, and the result is the total length: two labels at
  // width 10 return 20, with the second at out + 10. The caller's buffer must have room for all of
  // them.
  if (h->user_defined && h->compiled->kind == 1 && h->compiled->options[2] == '1') {
    double v;
    std::memcpy(&v, value, 8);
    return apply_user_number_all(*h->compiled, v, width > 0 ? width : h->info.default_width, out) *
           (width > 0 ? width : h->info.default_width);
  }
  if (h->info.character) {
    rc = h_xfxpc(static_cast<const char*>(value), value_length, const_cast<format_handle*>(h), out, width);
  } else {
    double v;
    std::memcpy(&v, value, 8);
    rc = h_xfxpn(v, width, decimals, const_cast<format_handle*>(h), out);
  }
  return rc < 0 ? rc : width;
}

// Hands out the apply routine together with the format's attributes, so a caller can format many
// values without a request for each. Failure is the lowest 32-bit integer.
int32_t h_xfxfa(void* handle, format_attributes* a) {
  if (!valid(handle) || a == nullptr) return static_cast<int32_t>(0x80000000u);
  a->apply = &apply_routine;
  a->info = static_cast<const format_handle*>(handle)->info;
  return 0;
}

// The output is a field of exactly 12 characters supplied by the caller.
int32_t h_zfmb(double value, char* out12) {
  write_best(value, 12, out12);
  return 0;
}

// The shortest text that reads back as the same number, right-aligned in width.
int32_t h_xpfs(double value, int32_t width, int32_t, char* out) {
  // Missing values must leave here: they are NaNs, which equal nothing, so the comparison in the
  // loop below could not succeed for them.
  if (cal::is_missing(value)) return put_missing(value, width, out);
  char buf[64];
  // Precision grows until the text reads back equal. Seventeen significant digits are enough for
  // every IEEE double, so the loop ends with an exact text.
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*G", p, value);
    if (std::strtod(buf, nullptr) == value) break;
  }
  std::string s = buf;
  // C writes E+05; the host's number reader takes either form, E5 is shorter.
  size_t e = s.find('E');
  if (e != std::string::npos) {
    std::string ex = s.substr(e + 1);
    // Converting the exponent to an integer drops the plus sign and leading zeros: 1500000 is
    // first "1.5E+06" and becomes "1.5E6"; "E-05" becomes "E-5".
    int x = std::atoi(ex.c_str());
    s = s.substr(0, e) + "E" + std::to_string(x);
  }
  // If the exact text does not fit, the field is filled by write_best, and the number read back
  // may then differ.
  if (static_cast<int32_t>(s.size()) <= width) return put_right(s, width, out);
  return write_best(value, width, out);
}

// Mode 0: trailing digits of a name split off (count returned, 0 when none); mode 4 the
// same as a sort key: the result is the digit count, or 0xFFFF when there are none.
int32_t h_znamsuf(int32_t mode, const char* name, int32_t length, char* field, int32_t field_length, int32_t* number) {
  if (length < 0) length = name ? static_cast<int32_t>(std::strlen(name)) : 0;
  while (length > 0 && name[length - 1] == ' ') --length;
  int32_t end = length;
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  // "ABC007" gives end 3 and 3 digits, hence the field "ABC" and the number 7. A name of digits
  // only has no leading part, so it counts as having no suffix. The limit of 9 digits also keeps
  // the number within 32 bits.
  int32_t digits = length - end;
  // More than 9 digits do not make a number; the whole name is its leading part.
  if (digits > 9 || end == 0) digits = 0;
  int32_t lead = digits > 0 ? end : length;
  // The leading part is cut to the field or padded with blanks, never zero-terminated. Both
  // outputs are optional and may be null.
  if (field && field_length > 0) {
    int32_t n = lead < field_length ? lead : field_length;
    std::memcpy(field, name, static_cast<size_t>(n));
    if (field_length > n) std::memset(field + n, ' ', static_cast<size_t>(field_length - n));
  }
  if (number) *number = digits > 0 ? std::atoi(std::string(name + end, static_cast<size_t>(digits)).c_str()) : 0;
  if (mode == 4) return digits > 0 ? digits : 0xFFFF;
  return digits;
}

// Nonzero when the name is not a plain name (letters, digits, '_', not starting with
// a digit, at most 32 characters).
int32_t h_znamver(int32_t, const char* name, int32_t length) {
  if (length < 0) length = name ? static_cast<int32_t>(std::strlen(name)) : 0;
  while (length > 0 && name[length - 1] == ' ') --length;
  // The limit applies after trailing blanks are dropped, so a blank-padded field longer than 32
  // bytes can still hold a valid name. An empty or blank name is refused.
  if (length <= 0 || length > 32) return 1;
  for (int32_t i = 0; i < length; ++i) {
    char c = name[i];
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return 1;
  }
  return 0;
}

// The services have internal linkage, so other files can reach them only through what is listed
// here; a new service needs its own line.
registrar r([] {
  QEN_PROVIDE(xfrname, &h_xfrname);
  QEN_PROVIDE(xfxpn, &h_xfxpn);
  QEN_PROVIDE(xfxpc, &h_xfxpc);
  QEN_PROVIDE(xfxin, &h_xfxin);
  QEN_PROVIDE(xfxic, &h_xfxic);
  QEN_PROVIDE(xffmt, &h_xffmt);
  QEN_PROVIDE(xfxfa, &h_xfxfa);
  QEN_PROVIDE(zfmb, &h_zfmb);
  QEN_PROVIDE(xpfs, &h_xpfs);
  QEN_PROVIDE(znamsuf, &h_znamsuf);
  QEN_PROVIDE(znamver, &h_znamver);
  QEN_PROVIDE(xfrnamet, &h_xfrnamet);
  QEN_PROVIDE(xfrfree, &h_xfrfree);
});

}  // namespace
}  // namespace qen::host::fmt
