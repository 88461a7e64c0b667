// Values of a listed column through the column's format: the host's format services
// (xfrname, xfxpn, xfxpc) when they are registered, the listing's own rendering when
// they are not or refuse. A format name may carry its width and decimals ("F6.0").
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>

#include "host/abi/m030_formats.h"
#include "host/kernel/kernel.h"
#include "host/output/output.h"

namespace qen::host {
namespace {

// Formats one value in two steps: a preparation that settles the format's handle, width and
// decimals, and an application that may then run for many values of the column. The format name is
// split into stem, width and decimals, the stem is looked up through a cache that lasts for the
// whole run, and the format service writes into a blank buffer. A false result at either step
// leaves the rendering to the caller.
struct parsed_format {
  std::string stem;
  int32_t width = 0, decimals = -1;
};

// The stem ends at the first digit or point, so "F6.0" gives F, 6 and 0, while "BEST12." gives
// BEST, 12 and decimals -1, because no digit follows the point. Width 0 and decimals -1 mean not
// given.
parsed_format parse(const std::string& name) {
  parsed_format p;
  size_t i = 0;
  while (i < name.size() && !std::isdigit(static_cast<unsigned char>(name[i])) && name[i] != '.') ++i;
  p.stem = name.substr(0, i);
  size_t j = i;
  while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j]))) ++j;
  if (j > i) p.width = std::stoi(name.substr(i, j - i));
  if (j < name.size() && name[j] == '.') {
    size_t k = j + 1;
    while (k < name.size() && std::isdigit(static_cast<unsigned char>(name[k]))) ++k;
    p.decimals = k > j + 1 ? std::stoi(name.substr(j + 1, k - j - 1)) : -1;
  }
  return p;
}

// The handle of a format by its stem, looked up once; null when unknown.
void* handle_of(const std::string& stem, format_info* info) {
  struct entry {
    void* handle;
    format_info info;
  };
  // Failed lookups are kept too, as a null handle, so the format services must be registered
  // before a stem is first asked for.
  static std::unordered_map<std::string, entry> cache;
  auto it = cache.find(stem);
  if (it == cache.end()) {
    entry e{nullptr, {}};
    if (lookup(30, xfrname_slot) != nullptr &&
        xfrname(nullptr, stem.c_str(), static_cast<int32_t>(stem.size()), kFormatKind, &e.info, &e.handle) < 0)
      e.handle = nullptr;
    it = cache.emplace(stem, e).first;
  }
  *info = it->second.info;
  return it->second.handle;
}

}  // namespace

bool prepare_column_format(const std::string& format_name, int32_t width, int32_t decimals, bool numeric,
                           prepared_format* out) {
  parsed_format p = parse(format_name.empty() ? std::string(numeric ? "BEST" : "$") : format_name);
  out->numeric = numeric;
  // Arguments win over the numbers in the name; 0 decimals counts as given, 0 width does not.
  out->width = width > 0 ? width : p.width;
  out->decimals = decimals >= 0 ? decimals : p.decimals;
  out->handle = handle_of(p.stem, &out->info);
  if (out->handle == nullptr) return false;
  if (numeric) {
    // A character format may keep width 0 here, since its width can depend on the length of each
    // value.
    if (out->width <= 0) out->width = out->info.default_width > 0 ? out->info.default_width : 8;
    if (out->decimals < 0) out->decimals = out->info.default_decimals;
  }
  return true;
}

bool apply_column_format(const prepared_format& f, const void* value, int32_t length, std::string* out) {
  if (f.handle == nullptr) return false;
  char small[64];
  if (f.numeric) {
    std::string big;
    // Widths up to 64 use the stack buffer, wider ones the string.
    char* text = f.width <= static_cast<int32_t>(sizeof small) ? small : (big.resize(f.width), big.data());
    std::memset(text, ' ', static_cast<size_t>(f.width));
    double v = *static_cast<const double*>(value);
    if (xfxpn(v, f.width, f.decimals, f.handle, text) < 0) return false;
    out->assign(text, static_cast<size_t>(f.width));
    return true;
  }
  int32_t width = f.width;
  // Without a set width, the value's own length is used when flag bit 0x1 is set or the format has
  // no default width.
  if (width <= 0) width = (f.info.flags & 0x1) || f.info.default_width <= 0 ? length : f.info.default_width;
  if (width <= 0) {
    out->clear();
    return true;
  }
  std::string big;
  char* text = width <= static_cast<int32_t>(sizeof small) ? small : (big.resize(width), big.data());
  std::memset(text, ' ', static_cast<size_t>(width));
  if (xfxpc(static_cast<const char*>(value), length, f.handle, text, width) < 0) return false;
  out->assign(text, static_cast<size_t>(width));
  return true;
}

// For a single value; a loop over a column should prepare once and apply per value.
bool format_column_value(const std::string& format_name, int32_t width, int32_t decimals, bool numeric,
                         const void* value, int32_t length, std::string* out) {
  prepared_format f;
  return prepare_column_format(format_name, width, decimals, numeric, &f) &&
         apply_column_format(f, value, length, out);
}

}  // namespace qen::host
