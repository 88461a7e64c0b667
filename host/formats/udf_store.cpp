// The stored form of a user-defined format and its trip through the catalog-entry
// services. Layout (little-endian): "QENUDF1\0", the total length (32 bits), then the
// name, fuzz, multilabel flag, default width, OTHER label and the ranges, every text as
// a 32-bit length and its bytes. The catalog hands entries back in 256-byte records, so
// the total length says where the definition ends.
#include "host/formats/udf_store.h"

#include <cstring>

#include "host/abi/m030_formats.h"
#include "host/abi/m039_members.h"
#include "host/formats/format_def.h"

namespace qen::host::fmt {
namespace {

// Flattens a format definition into one byte string, rebuilds it from such a string, and moves the
// string through catalog entries. Storing opens the entry, writes the whole string in one call and
// closes it; loading gathers fixed-size records until the end code, decodes them and compares the
// stored name with the requested one. No field carries a tag, so the encoder and decoder must list
// the fields in exactly the same order. A change on one side needs the same change on the other.
constexpr char kMagic[8] = {'Q', 'E', 'N', 'U', 'D', 'F', '1', '\0'};
constexpr int32_t kRecord = 256;
// The read loop tests this after appending a record, so the gathered data can pass 64 MiB by at
// most one record.
constexpr size_t kMaxEntry = 64u << 20;

// Shifting the unsigned copy gives low byte first on any host: 300 becomes 2C 01 00 00.
void put32(std::string& s, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}
// The bit pattern is stored rather than a printed number, so a NaN payload comes back exactly as
// it was.
void put_double(std::string& s, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}
void put_text(std::string& s, const std::string& t) {
  put32(s, static_cast<int32_t>(t.size()));
  s += t;
}

// A cursor whose failure sticks: once ok is false, the getters return zero or empty text and leave
// pos alone. The decoder can therefore read several fields and test ok later. The string is held
// by reference and must outlive the reader.
struct reader {
  const std::string& s;
  size_t pos = 0;
  bool ok = true;
  bool need(size_t n) {
    // pos moves only past bytes already checked, so the subtraction cannot wrap; testing pos + n
    // instead could overflow.
    if (!ok || s.size() - pos < n) ok = false;
    return ok;
  }
  int32_t get32() {
    if (!need(4)) return 0;
    uint32_t u = 0;
    // The step through uint8_t matters where char is signed: byte FF would otherwise widen to
    // FFFFFFFF and overwrite the higher bytes.
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(s[pos + i])) << (8 * i);
    pos += 4;
    return static_cast<int32_t>(u);
  }
  double get_double() {
    if (!need(8)) return 0;
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(static_cast<uint8_t>(s[pos + i])) << (8 * i);
    pos += 8;
    double v;
    std::memcpy(&v, &u, 8);
    return v;
  }
  std::string get_text() {
    int32_t n = get32();
    // The sign is tested before the cast, since a negative length would turn into a huge size_t.
    if (n < 0 || !need(static_cast<size_t>(n))) {
      ok = false;
      return {};
    }
    std::string t = s.substr(pos, static_cast<size_t>(n));
    pos += static_cast<size_t>(n);
    return t;
  }
};

// The entry of a format: a $ format lives under its name without the "$".
ds::catalog_request request_of(const std::string& libref, const std::string& upper_name, int32_t mode) {
  ds::catalog_request r{};
  // The library name is blank padded to 8 bytes and cut beyond that; an empty one leaves all
  // blanks.
  std::memset(r.libref, ' ', 8);
  std::memcpy(r.libref, libref.data(), libref.size() < 8 ? libref.size() : 8);
  bool character = !upper_name.empty() && upper_name[0] == '$';
  std::string n = character ? upper_name.substr(1) : upper_name;
  // Names that agree in their first 32 characters share one entry; the full name kept inside the
  // definition tells them apart at load.
  if (n.size() > 32) n.resize(32);
  r.name_length = static_cast<int16_t>(n.size());
  std::memcpy(r.name, n.data(), n.size());
  std::memcpy(r.entry_type, character ? "FORMATC " : "FORMAT  ", 8);
  r.mode = mode;
  return r;
}

}  // namespace

std::string encode_user_format(const udf_definition& d) {
  std::string s(kMagic, 8);
  put32(s, 0);  // total length, filled at the end
  put_text(s, upper(d.name));
  put_double(s, d.fuzz);
  put32(s, d.multilabel ? 1 : 0);
  put32(s, d.default_width);
  put32(s, d.other ? 1 : 0);
  if (d.other) put_text(s, *d.other);
  put32(s, static_cast<int32_t>(d.ranges.size()));
  for (const auto& r : d.ranges) {
    put_double(s, r.start);
    put_double(s, r.end);
    put_text(s, r.start_text);
    put_text(s, r.end_text);
    put32(s, r.flags);
    put32(s, static_cast<int32_t>(r.labels.size()));
    for (const auto& l : r.labels) put_text(s, l);
  }
  // The total counts the magic and itself, and is patched into bytes 8 to 11, just behind the
  // magic.
  uint32_t total = static_cast<uint32_t>(s.size());
  for (int i = 0; i < 4; ++i) s[8 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
  return s;
}

bool decode_user_format(const std::string& bytes, udf_definition* d) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), kMagic, 8) != 0) return false;
  reader in{bytes, 8};
  int32_t total = in.get32();
  // The total may be smaller than the data because of record padding: a 300-byte definition comes
  // back as two records, 512 bytes.
  if (total < 12 || static_cast<size_t>(total) > bytes.size()) return false;
  udf_definition out;
  out.name = in.get_text();
  out.fuzz = in.get_double();
  out.multilabel = in.get32() != 0;
  out.default_width = in.get32();
  if (in.get32() != 0) out.other = in.get_text();
  int32_t n = in.get32();
  // Every range takes at least 40 bytes: a count beyond that is a damaged entry.
  if (n < 0 || static_cast<size_t>(n) > bytes.size() / 40) return false;
  for (int32_t i = 0; i < n && in.ok; ++i) {
    udf_value_range r;
    r.start = in.get_double();
    r.end = in.get_double();
    r.start_text = in.get_text();
    r.end_text = in.get_text();
    r.flags = static_cast<uint8_t>(in.get32());
    int32_t labels = in.get32();
    if (labels < 0 || static_cast<size_t>(labels) > bytes.size() / 4) return false;
    for (int32_t k = 0; k < labels && in.ok; ++k) r.labels.push_back(in.get_text());
    out.ranges.push_back(std::move(r));
  }
  // The fields must end exactly at the stated total. The caller's definition is assigned only
  // after this test, so a failed decode leaves it untouched.
  if (!in.ok || in.pos != static_cast<size_t>(total)) return false;
  *d = std::move(out);
  return true;
}

int32_t store_user_format(const std::string& libref, const udf_definition& d) {
  ds::catalog_request r = request_of(libref, upper(d.name), 2);
  ds::catalog_entry* e = nullptr;
  int32_t code = xhoopen(&r, &e);
  if (code != 0) return code;
  std::string bytes = encode_user_format(d);
  code = xhowrit(e, bytes.data(), static_cast<int32_t>(bytes.size()));
  // A failed write must not replace the entry that is there.
  int32_t rc = xhoclos(e, code != 0 ? 1 : 0);
  // A write error takes precedence over the code from closing.
  return code != 0 ? code : rc;
}

int32_t load_user_format(const std::string& libref, const std::string& upper_name, udf_definition* d,
                         std::string* bytes) {
  ds::catalog_request r = request_of(libref, upper_name, 1);
  ds::catalog_entry* e = nullptr;
  int32_t code = xhoopen(&r, &e);
  if (code != 0) return code;
  std::string data;
  char record[kRecord];
  while ((code = xhoread(e, record)) == 0) {
    data.append(record, kRecord);
    if (data.size() > kMaxEntry) break;
  }
  // The entry is closed before the read code is judged, so the error returns below do not leave it
  // open.
  xhoclos(e, 0);
  if (code != 0 && code != ds::kEntryEnd) return code;
  // When only the name differs, d has already been overwritten with the decoded definition.
  if (!decode_user_format(data, d) || upper(d->name) != upper_name) return kFormatBadArgument;
  // Encoding again yields the definition without the padding of its last record.
  if (bytes) *bytes = encode_user_format(*d);
  return 0;
}

}  // namespace qen::host::fmt
