// Leaf payloads of the serialised tree. Each leaf kind writes its value fields, never a
// pointer: texts are written out and put back inside the node (or in the tree's
// storage when longer), and references that only mean something inside one run
// (symbols, table references, libraries) are written as absent.
//
// A payload is u32 length then its bytes; the reader checks that each kind's fields fit
// exactly in the length it was given, and every text's length against what is left.
#include <cstring>

#include "host/sqlsvc/node_access.h"
#include "host/sqlsvc/sqlsvc.h"
#include "host/sqlsvc/sqwtree.h"

namespace qen::host::sqlsvc {

namespace {

bool is_text_leaf(uint16_t k) { return k == kLITC || k == kLABL || k == NK_EXTQ || k == NK_CMSG; }
bool is_name_leaf(uint16_t k) {
  return k == kNAME || k == kFNAM || k == NK_WNAM || k == NK_ANAM || k == NK_XNAM ||
         k == NK_UNAM || k == NK_HNAM || k == kFUNC;
}

void text32(tree_writer& w, const char* t, int64_t n) {  // i32 length then bytes
  if (t == nullptr || n < 0) n = 0;
  if (n > 0x7FFF) n = 0x7FFF;
  w.i32(static_cast<int32_t>(n));
  if (n) w.raw(t, static_cast<size_t>(n));
}

// A text of at most `limit` bytes, copied into the tree's storage with a NUL after it;
// false when damaged or out of room. A length of 0 gives no text.
bool get_text32(tree_reader& r, void* gcb, int32_t limit, const char** out, int64_t* length) {
  const int32_t n = r.i32();
  if (r.bad || n < 0 || n > limit || r.left() < static_cast<size_t>(n)) return false;
  *length = n;
  *out = nullptr;
  if (n == 0) return true;
  auto* c = static_cast<char*>(alloc_bytes(gcb, static_cast<size_t>(n) + 1));
  if (c == nullptr) return false;
  r.take(c, static_cast<size_t>(n));
  c[n] = '\0';
  *out = c;
  return !r.bad;
}

}  // namespace

void put_leaf(tree_writer& w, const node* leaf) {
  tree_writer p;
  const uint16_t k = leaf->kind;
  if (k == kLITN) {
    p.f64(as_litn(leaf)->value);
    p.i32(as_litn(leaf)->datetime);
  } else if (is_text_leaf(k)) {
    text32(p, as_text(leaf)->text, as_text(leaf)->length);
  } else if (is_name_leaf(k)) {
    int32_t len = 0;
    const char* t = name_text(leaf, &len);
    p.text16(t, len);
    p.i32(as_name(leaf)->number);
    p.i32(as_name(leaf)->generated);
  } else if (k == kSYM) {
    // The symbol belongs to one statement; its place in the row is kept.
    const leaf_sym* s = as_sym(leaf);
    p.i32(s->offset);
    p.i16(s->row);
    p.u16(s->length);
    p.u16(s->type_code);
    p.u32(s->flags);
  } else if (k == NK_SUBP) {
    p.i16(as_subp(leaf)->column);
  } else if (k == NK_TABL) {
    const leaf_tabl* t = as_tabl(leaf);
    p.raw(t->libref, 8);
    p.raw(t->member, 32);
    p.i16(t->member_length);
    text32(p, t->options, t->options_length);
    p.u8(t->passwords ? 1 : 0);
    if (t->passwords) p.raw(t->passwords, sizeof(open_attributes));
    text32(p, t->physical, t->physical_length);
    p.i32(t->generation);
    p.i32(t->ref1);
    p.i32(t->ref2);
  } else if (k == NK_SOBT) {
    const leaf_sobt* t = as_sobt(leaf);
    p.text16(t->name, t->length < 0 ? 0 : (t->length > 32 ? 32 : t->length));
    text32(p, t->alias, t->alias_length);
    p.i16(t->table_number);
    p.i32(t->dictionary);
  } else if (k == NK_JTAG) {
    // The moved ON conjuncts are the planner's, made after any view is stored.
    p.i32(as_jtag(leaf)->code);
    p.i16(as_jtag(leaf)->markers);
    p.i16(as_jtag(leaf)->number);
  } else if (k == NK_FMT) {
    const format_spec& f = as_fmt(leaf)->spec;
    p.raw(f.name, 32);
    p.u16(f.name_length);
    p.u16(f.width);
    p.i16(f.decimals);
  } else if (k == NK_EXTL) {
    const leaf_extl* t = as_extl(leaf);
    text32(p, t->dbms, t->dbms_length);
    text32(p, t->connection, t->connection_length);
    text32(p, t->options, t->options_length);
    text32(p, t->query, t->query_length);
    p.text16(t->alias, t->alias_length < 0 ? 0 : (t->alias_length > 32 ? 32 : t->alias_length));
  }
  // Every other leaf kind carries no value.
  w.u32(static_cast<uint32_t>(p.bytes.size()));
  w.raw(p.bytes.data(), p.bytes.size());
}

bool get_leaf(tree_reader& r, node* leaf, void* gcb) {
  const uint32_t len = r.u32();
  if (r.bad || r.left() < len) return false;
  tree_reader p{r.p, r.p + len};
  r.p += len;
  const uint16_t k = leaf->kind;
  clear_leaf_payload(leaf);
  if (k == kLITN) {
    as_litn(leaf)->value = p.f64();
    as_litn(leaf)->datetime = p.i32();
    if (as_litn(leaf)->datetime < LITN_NUMBER || as_litn(leaf)->datetime > LITN_DATETIME) return false;
  } else if (is_text_leaf(k)) {
    const int32_t n = p.i32();
    if (p.bad || n < 0 || n > 0x7FFF || p.left() < static_cast<size_t>(n)) return false;
    if (!set_text(gcb, leaf, reinterpret_cast<const char*>(p.p), n)) return false;
    p.p += n;
  } else if (is_name_leaf(k)) {
    int32_t n = 0;
    const char* t = p.text16(&n);
    if (p.bad || n > 32) return false;
    leaf_set_name(leaf, t, n);
    as_name(leaf)->number = p.i32();
    as_name(leaf)->generated = p.i32();
  } else if (k == kSYM) {
    leaf_sym* s = as_sym(leaf);
    s->offset = p.i32();
    s->row = p.i16();
    s->length = p.u16();
    s->type_code = p.u16();
    s->flags = p.u32();
    if (s->row < 0 || s->row > 7 || s->type_code > 2 || s->offset < 0) return false;
  } else if (k == NK_SUBP) {
    as_subp(leaf)->column = p.i16();
    if (as_subp(leaf)->column < 0) return false;
  } else if (k == NK_TABL) {
    leaf_tabl* t = as_tabl(leaf);
    p.take(t->libref, 8);
    p.take(t->member, 32);
    t->member_length = p.i16();
    if (p.bad || t->member_length < 0 || t->member_length > 32) return false;
    int64_t n = 0;
    if (!get_text32(p, gcb, 0xFFFF, &t->options, &n)) return false;
    t->options_length = static_cast<uint16_t>(n);
    const uint8_t has_passwords = p.u8();
    if (p.bad || has_passwords > 1) return false;
    if (has_passwords) {
      t->passwords = static_cast<open_attributes*>(alloc_bytes(gcb, sizeof(open_attributes)));
      if (t->passwords == nullptr || !p.take(t->passwords, sizeof(open_attributes))) return false;
    }
    if (!get_text32(p, gcb, 0x7FFF, &t->physical, &n)) return false;
    t->physical_length = static_cast<int32_t>(n);
    t->generation = p.i32();
    t->ref1 = p.i32();
    t->ref2 = p.i32();
  } else if (k == NK_SOBT) {
    leaf_sobt* t = as_sobt(leaf);
    int32_t n = 0;
    const char* name = p.text16(&n);
    if (p.bad || n > 32) return false;
    std::memcpy(t->name, name, static_cast<size_t>(n));
    t->length = static_cast<int16_t>(n);
    int64_t an = 0;
    if (!get_text32(p, gcb, 32, &t->alias, &an)) return false;
    t->alias_length = static_cast<int16_t>(an);
    t->table_number = p.i16();
    t->dictionary = p.i32();
  } else if (k == NK_JTAG) {
    as_jtag(leaf)->code = p.i32();
    as_jtag(leaf)->markers = p.i16();
    as_jtag(leaf)->number = p.i16();
  } else if (k == NK_FMT) {
    format_spec& f = as_fmt(leaf)->spec;
    p.take(f.name, 32);
    f.name_length = p.u16();
    f.width = p.u16();
    f.decimals = p.i16();
    if (f.name_length > 32) return false;
  } else if (k == NK_EXTL) {
    leaf_extl* t = as_extl(leaf);
    int64_t n = 0;
    if (!get_text32(p, gcb, 0x7FFF, &t->dbms, &n)) return false;
    t->dbms_length = static_cast<int16_t>(n);
    if (!get_text32(p, gcb, 0x7FFF, &t->connection, &n)) return false;
    t->connection_length = static_cast<int16_t>(n);
    if (!get_text32(p, gcb, 0x7FFF, &t->options, &n)) return false;
    t->options_length = static_cast<int32_t>(n);
    if (!get_text32(p, gcb, 0x7FFF, &t->query, &n)) return false;
    t->query_length = static_cast<int32_t>(n);
    int32_t an = 0;
    const char* alias = p.text16(&an);
    if (p.bad || an > 32) return false;
    std::memcpy(t->alias, alias, static_cast<size_t>(an));
    t->alias_length = static_cast<int16_t>(an);
  }
  return !p.bad && p.left() == 0;
}

bool known_kind(uint16_t k) {
  if (k <= 31) return true;  // every leaf code
  static const uint16_t ranges[][2] = {
      {50, 52}, {70, 70}, {95, 97}, {100, 106}, {122, 131}, {150, 151}, {161, 162},
      {180, 185}, {200, 201}, {220, 222}, {240, 256}, {260, 265}, {270, 275}, {280, 286},
      {300, 300}, {305, 306}, {310, 310}, {312, 313}, {320, 330}, {340, 342}, {360, 363},
      {380, 382}, {500, 510}, {520, 522}, {540, 541}, {560, 561}, {570, 570}, {600, 616},
      {650, 684}, {690, 695}, {700, 702}, {998, 998}};
  for (const auto& r : ranges)
    if (k >= r[0] && k <= r[1]) return k != 665 && !(k >= 677 && k <= 679);
  return false;
}

}  // namespace qen::host::sqlsvc
