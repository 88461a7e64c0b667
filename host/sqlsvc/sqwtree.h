// The serialised tree of a stored view (and of a CHECK condition): its byte layout, and
// the bounded writer and reader the two directions share.
//
// Serialised form: a 4-byte little-endian body length, then the body:
//   "QVTRE" (5 bytes), u32 format 1, u32 node count, the root entry, "QVTRE".
// An entry is u8 0 for an empty slot, or u8 1 and a node:
//   u16 kind, i16 type, u32 flags, u32 flags2, 32-byte tag set,
//   u8 extra form (0 none, 1 a table_ident: name 32, i16 length, alias 32, i16 length,
//   i32 alias-given word),
//   a leaf (kind <= 35): u32 payload length and the payload (see sqwleaf.cpp);
//   any other node: u32 child count and that many entries, in child order.
// All numbers little-endian; the body's first 5 bytes equal its last 5 bytes.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/sqlsvc/node_access.h"

namespace qen::host::sqlsvc {

inline constexpr char kTreeMarker[5] = {'Q', 'V', 'T', 'R', 'E'};
inline constexpr uint32_t kTreeFormat = 1;
inline constexpr int32_t kMaxTreeDepth = 10000;
inline constexpr uint32_t kMaxChildren = 1u << 20;

struct tree_writer {
  std::vector<uint8_t> bytes;
  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) { raw(&v, 2); }
  void u32(uint32_t v) { raw(&v, 4); }
  void i16(int16_t v) { raw(&v, 2); }
  void i32(int32_t v) { raw(&v, 4); }
  void f64(double v) { raw(&v, 8); }
  void raw(const void* p, size_t n) {
    // Little-endian hosts only write their own order; the format is little-endian.
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  void text16(const char* t, int32_t n) {  // u16 length then bytes
    if (t == nullptr || n < 0) n = 0;
    if (n > 0xFFFF) n = 0xFFFF;
    u16(static_cast<uint16_t>(n));
    if (n) raw(t, static_cast<size_t>(n));
  }
};

// Every read is checked against the end: a short or damaged input sets `bad` and reads
// zeros from then on, so callers test `bad` once at a boundary.
struct tree_reader {
  const uint8_t* p;
  const uint8_t* end;
  bool bad = false;
  size_t left() const { return bad ? 0 : static_cast<size_t>(end - p); }
  bool take(void* out, size_t n) {
    if (bad || left() < n) {
      bad = true;
      std::memset(out, 0, n);
      return false;
    }
    std::memcpy(out, p, n);
    p += n;
    return true;
  }
  uint8_t u8() { uint8_t v; take(&v, 1); return v; }
  uint16_t u16() { uint16_t v; take(&v, 2); return v; }
  uint32_t u32() { uint32_t v; take(&v, 4); return v; }
  int16_t i16() { int16_t v; take(&v, 2); return v; }
  int32_t i32() { int32_t v; take(&v, 4); return v; }
  double f64() { double v; take(&v, 8); return v; }
  // A u16-counted text: the pointer into the input and its length, or null when short.
  const char* text16(int32_t* n) {
    const uint16_t len = u16();
    if (bad || left() < len) { bad = true; *n = 0; return nullptr; }
    const char* t = reinterpret_cast<const char*>(p);
    p += len;
    *n = len;
    return t;
  }
};

// Leaf payloads (sqwleaf.cpp). The reader fills a leaf that the caller allocated with
// the right kind; text that does not fit inside the node goes to `text_pool`.
void put_leaf(tree_writer& w, const node* leaf);
bool get_leaf(tree_reader& r, node* leaf, void* gcb);

// True for the node kinds of the vocabulary (the reader refuses any other code).
bool known_kind(uint16_t kind);

// True when a node whose children are all read keeps the slot rules of its kind
// and operand lists (sqwshape.cpp); the reader refuses a body holding a node that does not.
bool shape_ok(const node* n);

}  // namespace qen::host::sqlsvc
