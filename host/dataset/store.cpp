// Member descriptions in their stored form, the member-id sequence, the removal of a
// member's rows, index entries and bytes, and the index-key encoding.
#include "host/dataset/store.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "host/abi/m203_dataset.h"

namespace qen::host::store {
namespace {

// A compact writer and reader of the description: fixed-width integers, strings with
// their length in front.
struct writer {
  // Integers and doubles go out as their raw bytes in host byte order, unlike the ids in keys,
  // which are big-endian so that they sort.
  std::string out;
  void u8(uint8_t v) { out.push_back(static_cast<char>(v)); }
  void u16(uint16_t v) { raw(&v, 2); }
  void u32(uint32_t v) { raw(&v, 4); }
  void u64(uint64_t v) { raw(&v, 8); }
  void f64(double v) { raw(&v, 8); }
  void str(const std::string& s) {
    // The length goes in front, so a string may hold any byte, NULs included: on a little-endian
    // host "AB" is stored as 02 00 00 00 41 42.
    u32(static_cast<uint32_t>(s.size()));
    out.append(s);
  }
  void ints(const std::vector<int32_t>& v) {
    u32(static_cast<uint32_t>(v.size()));
    // Signed values pass through uint32_t and come back unchanged: a descending sort key of -3 is
    // written as 0xFFFFFFFD and read as -3 again.
    for (int32_t x : v) u32(static_cast<uint32_t>(x));
  }
  void raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
};

// Bounds-checked counterpart of the writer. Once a read runs short, ok turns false and nothing
// sets it back, so a caller can read a whole run of fields and test ok once at the end.
struct reader {
  std::string_view in;
  bool ok = true;
  void raw(void* p, size_t n) {
    if (in.size() < n) {
      ok = false;
      // The target is zeroed so that the typed readers, whose locals start uninitialized, return 0
      // on short input; the remaining bytes are not consumed.
      std::memset(p, 0, n);
      return;
    }
    std::memcpy(p, in.data(), n);
    in.remove_prefix(n);
  }
  uint8_t u8() { uint8_t v; raw(&v, 1); return v; }
  uint16_t u16() { uint16_t v; raw(&v, 2); return v; }
  uint32_t u32() { uint32_t v; raw(&v, 4); return v; }
  uint64_t u64() { uint64_t v; raw(&v, 8); return v; }
  double f64() { double v; raw(&v, 8); return v; }
  std::string str() {
    uint32_t n = u32();
    // The length is checked against what is left before anything is copied, so a damaged length
    // yields an empty string and ok = false, not a huge allocation.
    if (!ok || in.size() < n) { ok = false; return {}; }
    std::string s(in.substr(0, n));
    in.remove_prefix(n);
    return s;
  }
  std::vector<int32_t> ints() {
    uint32_t n = u32();
    std::vector<int32_t> v;
    // The count is widened before the multiplication: in 32-bit arithmetic a count of 0x40000000
    // times 4 would wrap to 0 and pass the check.
    if (!ok || in.size() < size_t{n} * 4) { ok = false; return v; }
    for (uint32_t i = 0; i < n; ++i) v.push_back(static_cast<int32_t>(u32()));
    return v;
  }
};

// The layout carries no field tags, so any change to the order or width of a field needs a new
// number here; decode refuses every other version.
constexpr uint32_t kVersion = 1;
// The id counter shares the members database with the descriptions. Its leading 0x01 byte is what
// list_members looks at to pass over it.
const char kSeqKey[] = "\x01SEQ";

}  // namespace

// Writes the fields in exactly the order decode reads them; the two must be changed together. Each
// list is preceded by its element count.
std::string encode(const member_meta& m) {
  writer w;
  w.u32(kVersion);
  w.u64(m.id);
  w.str(m.type);
  w.str(m.name);
  w.f64(m.created);
  w.f64(m.modified);
  w.u64(m.rows);
  w.u64(m.next_rid);
  w.u32(static_cast<uint32_t>(m.record_length));
  w.u32(static_cast<uint32_t>(m.vars.size()));
  for (auto& v : m.vars) {
    w.str(v.name); w.str(v.label); w.str(v.format); w.str(v.informat);
    w.u16(static_cast<uint16_t>(v.format_width)); w.u16(static_cast<uint16_t>(v.format_decimals));
    w.u16(static_cast<uint16_t>(v.informat_width)); w.u16(static_cast<uint16_t>(v.informat_decimals));
    w.u8(v.type); w.u32(static_cast<uint32_t>(v.length)); w.u32(static_cast<uint32_t>(v.offset));
    w.u32(v.flags);
  }
  w.u32(static_cast<uint32_t>(m.indexes.size()));
  for (auto& x : m.indexes) {
    w.str(x.name); w.u16(x.number); w.u32(x.flags); w.ints(x.vars);
  }
  w.u32(static_cast<uint32_t>(m.constraints.size()));
  for (auto& c : m.constraints) {
    w.u32(static_cast<uint32_t>(c.type)); w.str(c.name); w.ints(c.vars); w.str(c.check);
    w.u32(static_cast<uint32_t>(c.on_delete)); w.u32(static_cast<uint32_t>(c.on_update));
    w.str(c.ref_libref); w.str(c.ref_member); w.u32(c.flags); w.str(c.message); w.u16(c.index);
  }
  w.u32(static_cast<uint32_t>(m.referrers.size()));
  for (auto& r : m.referrers) {
    w.str(r.libref); w.str(r.member); w.str(r.constraint);
    w.u32(static_cast<uint32_t>(r.on_delete)); w.u32(static_cast<uint32_t>(r.on_update));
    w.ints(r.vars);
  }
  w.ints(m.sort_keys);
  w.u16(static_cast<uint16_t>(m.sort_flags));
  w.str(m.label);
  w.u16(m.next_index);
  w.u64(m.blob_length);
  return std::move(w.out);
}

bool decode(std::string_view bytes, member_meta& m) {
  reader r{bytes};
  // A wrong version, or input too short to hold one (which reads as 0), is refused before m is
  // touched. A failure further on leaves m partly filled, so callers must not use it after false.
  if (r.u32() != kVersion) return false;
  m = member_meta{};
  m.id = r.u64();
  m.type = r.str();
  m.name = r.str();
  m.created = r.f64();
  m.modified = r.f64();
  m.rows = r.u64();
  m.next_rid = r.u64();
  m.record_length = static_cast<int32_t>(r.u32());
  uint32_t n = r.u32();
  // Testing r.ok on each turn ends the loop at the first short read; otherwise a damaged count
  // could append billions of zeroed entries.
  for (uint32_t i = 0; r.ok && i < n; ++i) {
    variable v;
    v.name = r.str(); v.label = r.str(); v.format = r.str(); v.informat = r.str();
    v.format_width = static_cast<int16_t>(r.u16()); v.format_decimals = static_cast<int16_t>(r.u16());
    v.informat_width = static_cast<int16_t>(r.u16()); v.informat_decimals = static_cast<int16_t>(r.u16());
    v.type = r.u8(); v.length = static_cast<int32_t>(r.u32()); v.offset = static_cast<int32_t>(r.u32());
    v.flags = r.u32();
    m.vars.push_back(std::move(v));
  }
  n = r.u32();
  for (uint32_t i = 0; r.ok && i < n; ++i) {
    index_def x;
    x.name = r.str(); x.number = r.u16(); x.flags = r.u32(); x.vars = r.ints();
    m.indexes.push_back(std::move(x));
  }
  n = r.u32();
  for (uint32_t i = 0; r.ok && i < n; ++i) {
    constraint_def c;
    c.type = static_cast<int32_t>(r.u32()); c.name = r.str(); c.vars = r.ints(); c.check = r.str();
    c.on_delete = static_cast<int32_t>(r.u32()); c.on_update = static_cast<int32_t>(r.u32());
    c.ref_libref = r.str(); c.ref_member = r.str(); c.flags = r.u32(); c.message = r.str();
    c.index = r.u16();
    m.constraints.push_back(std::move(c));
  }
  n = r.u32();
  for (uint32_t i = 0; r.ok && i < n; ++i) {
    referrer f;
    f.libref = r.str(); f.member = r.str(); f.constraint = r.str();
    f.on_delete = static_cast<int32_t>(r.u32()); f.on_update = static_cast<int32_t>(r.u32());
    f.vars = r.ints();
    m.referrers.push_back(std::move(f));
  }
  m.sort_keys = r.ints();
  m.sort_flags = static_cast<int16_t>(r.u16());
  m.label = r.str();
  m.next_index = r.u16();
  m.blob_length = r.u64();
  return r.ok;
}

std::string upper(std::string_view s) {
  std::string out(s);
  // Only ASCII a-z change; bytes of accented or multi-byte characters stay as they are, whatever
  // the locale.
  for (auto& c : out) c = static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
  return out;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return std::string(s);
}

std::string type8(std::string_view type) {
  std::string t = upper(trim(type));
  // Pads or cuts to exactly 8, so "data" becomes "DATA" and four blanks. The fixed width lets the
  // name follow without a separator in member_key.
  t.resize(8, ' ');
  return t;
}

std::string member_key(std::string_view type, std::string_view name) {
  // Both parts are trimmed and upper-cased, so lookups ignore case and trailing blanks: type
  // "data", name "class " gives "DATA    CLASS".
  return type8(type) + upper(trim(name));
}

int32_t read_member(MDB_txn* txn, lib::library* l, std::string_view type, std::string_view name,
                    member_meta* out) {
  std::string key = member_key(type, name);
  MDB_val k{key.size(), key.data()}, v;
  int rc = mdb_get(txn, l->members, &k, &v);
  if (rc == MDB_NOTFOUND) return ds::kNoMember;
  if (rc != 0) return lib::store_code(rc);
  // LMDB's value points into its map and is valid only until the transaction's next write or end;
  // decode copies everything out, so *out outlives it.
  if (!decode({static_cast<const char*>(v.mv_data), v.mv_size}, *out)) return ds::kStoreFailed;
  return 0;
}

int32_t write_member(MDB_txn* txn, lib::library* l, const member_meta& m) {
  std::string key = member_key(m.type, m.name);
  std::string bytes = encode(m);
  MDB_val k{key.size(), key.data()}, v{bytes.size(), bytes.data()};
  // Without flags the put replaces an existing description under the same key, so this serves for
  // both creating and updating.
  int rc = mdb_put(txn, l->members, &k, &v, 0);
  ++l->changes;
  return rc == 0 ? 0 : lib::store_code(rc);
}

namespace {
// Deletes every entry whose key starts with prefix. Finding none counts as success; a store error
// stops it with the earlier deletions still in the transaction.
int32_t drop_prefix(MDB_txn* txn, MDB_dbi dbi, const std::string& prefix) {
  MDB_cursor* c = nullptr;
  int rc = mdb_cursor_open(txn, dbi, &c);
  if (rc != 0) return lib::store_code(rc);
  for (;;) {
    // The key is set afresh each turn because the cursor call overwrites k with the key it found.
    // Seeking the prefix again after a deletion lands on the next remaining match.
    MDB_val k{prefix.size(), const_cast<char*>(prefix.data())}, v;
    rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE);
    if (rc != 0) break;
    if (k.mv_size < prefix.size() || std::memcmp(k.mv_data, prefix.data(), prefix.size()) != 0) break;
    rc = mdb_cursor_del(c, 0);
    if (rc != 0) break;
  }
  mdb_cursor_close(c);
  return (rc == 0 || rc == MDB_NOTFOUND) ? 0 : lib::store_code(rc);
}
}  // namespace

int32_t drop_data(MDB_txn* txn, lib::library* l, uint64_t id) {
  std::string prefix(8, '\0');
  // Big-endian, as in row_key and index_prefix, so these 8 bytes match the start of the stored
  // keys. Index keys begin with the same id, so one pass over keys clears all the member's
  // indexes.
  put_be64(reinterpret_cast<uint8_t*>(prefix.data()), id);
  ++l->changes;
  int32_t code = drop_prefix(txn, l->rows, prefix);
  if (code == 0) code = drop_prefix(txn, l->keys, prefix);
  if (code == 0) code = drop_prefix(txn, l->blobs, prefix);
  return code;
}

int32_t drop_index_keys(MDB_txn* txn, lib::library* l, uint64_t id, uint16_t index) {
  ++l->changes;
  // The 10-byte prefix of id and index number limits the removal to one index; the member's rows
  // and its index definition in the description are left to the caller.
  return drop_prefix(txn, l->keys, index_prefix(id, index));
}

int32_t remove_member(MDB_txn* txn, lib::library* l, const member_meta& m) {
  std::string key = member_key(m.type, m.name);
  MDB_val k{key.size(), key.data()};
  int rc = mdb_del(txn, l->members, &k, nullptr);
  // A description that is already absent is no error: the data under the id is still dropped.
  if (rc != 0 && rc != MDB_NOTFOUND) return lib::store_code(rc);
  return drop_data(txn, l, m.id);
}

// Hands out the stored counter and stores its successor in the same transaction. With no counter
// yet, the first call returns 1 and stores 2. If the transaction is aborted, the counter goes back
// with it.
int32_t new_id(MDB_txn* txn, lib::library* l, uint64_t* out) {
  // The size leaves out the literal's terminating NUL, so the key is 4 bytes.
  MDB_val k{sizeof kSeqKey - 1, const_cast<char*>(kSeqKey)}, v;
  uint64_t next = 1;
  int rc = mdb_get(txn, l->members, &k, &v);
  if (rc == 0 && v.mv_size == 8) std::memcpy(&next, v.mv_data, 8);
  else if (rc != 0 && rc != MDB_NOTFOUND) return lib::store_code(rc);
  *out = next;
  ++next;
  MDB_val nv{8, &next};
  rc = mdb_put(txn, l->members, &k, &nv, 0);
  return rc == 0 ? 0 : lib::store_code(rc);
}

int32_t list_members(MDB_txn* txn, lib::library* l, std::string_view type,
                     std::vector<member_meta>* out) {
  // A blank type gives an empty prefix, which matches every key in the test below.
  std::string prefix = trim(type).empty() ? std::string() : type8(type);
  MDB_cursor* c = nullptr;
  int rc = mdb_cursor_open(txn, l->members, &c);
  if (rc != 0) return lib::store_code(rc);
  MDB_val k{prefix.size(), prefix.data()}, v;
  // LMDB rejects an empty key for MDB_SET_RANGE, so the listing of all types starts with
  // MDB_FIRST.
  rc = prefix.empty() ? mdb_cursor_get(c, &k, &v, MDB_FIRST) : mdb_cursor_get(c, &k, &v, MDB_SET_RANGE);
  for (; rc == 0; rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
    // Keys come in byte order, so the first one without the prefix ends the type's run.
    if (k.mv_size < prefix.size() || std::memcmp(k.mv_data, prefix.data(), prefix.size()) != 0) break;
    // Shorter keys cannot hold a type, and a leading 0x01 marks the id counter, whose value is not
    // a description.
    if (k.mv_size < 8 || static_cast<const char*>(k.mv_data)[0] == '\x01') continue;
    member_meta m;
    // A description that does not decode is left out and the listing goes on. Results are
    // appended; what *out already held stays.
    if (decode({static_cast<const char*>(v.mv_data), v.mv_size}, m)) out->push_back(std::move(m));
  }
  mdb_cursor_close(c);
  return 0;
}

bool is_missing_number(const uint8_t* p) {
  double d;
  // Copied rather than cast, since a numeric column may lie at any offset in a record. Any NaN
  // counts as missing.
  std::memcpy(&d, p, 8);
  return std::isnan(d);
}

bool is_blank(const uint8_t* p, int32_t length) {
  // A length of 0 or less counts as blank.
  for (int32_t i = 0; i < length; ++i)
    if (p[i] != ' ') return false;
  return true;
}

bool part_missing(const variable& v, const uint8_t* p) {
  return v.type == 1 ? is_missing_number(p) : is_blank(p, v.length);
}

// Turns one value into bytes whose memcmp order, the default order of LMDB keys, is the value
// order. A part has a fixed width for its column, so in a key of several parts each starts at the
// same place in every entry.
void encode_part(std::string& key, const variable& v, const uint8_t* value, int32_t length) {
  if (v.type == 1) {
    uint64_t bits = 0;
    std::memcpy(&bits, value, length < 8 ? length : 8);
    double d;
    std::memcpy(&d, &bits, 8);
    if (std::isnan(d)) {
      // Missing values sort below every number, in the order of their kind byte.
      key.push_back('\0');
      key.push_back(static_cast<char>((bits >> 40) & 0xFF));
      // One marker, one kind byte and 7 zeros make 9 bytes, the same as a marker and 8 bytes for a
      // number.
      key.append(7, '\0');
      return;
    }
    if (d == 0) bits = 0;  // -0 and 0 are one key
    // Negatives have all bits inverted, others get the sign bit set, so unsigned order follows
    // numeric order: -2 gives 0x3FFFFFFFFFFFFFFF, -1 gives 0x400FFFFFFFFFFFFF, 0 gives
    // 0x8000000000000000 and 1 gives 0xBFF0000000000000.
    bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
    key.push_back('\1');
    uint8_t be[8];
    put_be64(be, bits);
    key.append(reinterpret_cast<const char*>(be), 8);
    return;
  }
  // The value is cut or blank padded to the column's length, so "AB" searched in a 4-byte column
  // becomes "AB" and two blanks, the same bytes as the stored value.
  int32_t n = length < v.length ? length : v.length;
  key.append(reinterpret_cast<const char*>(value), n);
  key.append(v.length - n, ' ');
}

std::string index_prefix(uint64_t id, uint16_t index) {
  std::string k(10, '\0');
  put_be64(reinterpret_cast<uint8_t*>(k.data()), id);
  // High byte first, so the entries of a member are grouped by ascending index number: index 258
  // is stored as 01 02.
  k[8] = static_cast<char>(index >> 8);
  k[9] = static_cast<char>(index);
  return k;
}

// Builds the key from a full record image, without the record id that ends a stored entry. Two
// rows with equal key values therefore give the same result here.
std::string index_key(const member_meta& m, const index_def& x, const uint8_t* record) {
  std::string k = index_prefix(m.id, x.number);
  for (int32_t var : x.vars) {
    // Variable numbers count from 1, and nothing is checked here: each must lie between 1 and the
    // size of m.vars.
    const variable& v = m.vars[var - 1];
    encode_part(k, v, record + v.offset, v.length);
  }
  return k;
}

double now_datetime() {
  // Seconds since 1960-01-01, the system's datetime origin.
  using namespace std::chrono;
  double unix_seconds = duration<double>(system_clock::now().time_since_epoch()).count();
  // The offset is the 3653 days from 1960 to 1970, leap days of 1960, 1964 and 1968 included,
  // times 86400 seconds. The result is in UTC and keeps fractions of a second.
  return unix_seconds + 315619200.0;
}

}  // namespace qen::host::store
