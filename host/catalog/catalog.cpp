// Catalog entries stored in a library: the member description of their type holds the
// length, the bytes are pieces of at most 256 KiB under the member's id.
#include "host/catalog/catalog.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "host/abi/m039_members.h"
#include "host/dataset/store.h"

namespace qen::host::catalog {

// Keeps a whole catalog entry in memory between open and close. open resolves the names and, for
// reading, load copies every piece into data; read and point then work on that copy without
// touching the library. In write mode data starts empty, write appends to it, and only close
// passes it to store_entry. The library is thus acquired just for the load or the store, not while
// the entry is open. pos never passes data.size(), which read relies on when it subtracts.
struct entry {
  lib::library* l = nullptr;
  std::string libref, name, type;
  int mode = kRead;
  std::string data;
  size_t pos = 0;
  double created = 0;
};

namespace {

// Piece n starts at byte n * kPiece, so 600,000 bytes become pieces of 262,144, 262,144 and
// 75,712. load goes by the stored size of each piece, not by this constant.
constexpr size_t kPiece = 256 * 1024;

// Checks run before the library lookup, so a malformed name gives kBadName even when the library
// does not exist. The type "DATA    " is refused, which keeps tables out of reach of these
// byte-stream calls.
int32_t resolve(std::string_view libref, std::string_view name, std::string_view type,
                entry* e) {
  std::string lr = store::trim(libref);
  if (lr.empty()) lr = "WORK";
  std::string nm = store::trim(name);
  if (!valid_libref(lr) || !valid_member_name(nm)) return ds::kBadName;
  std::string ty = store::type8(type);
  if (store::trim(ty).empty() || ty == "DATA    ") return ds::kBadArgument;
  // Trimming removes the padding first, so a blank inside the type is still rejected.
  for (char c : store::trim(ty))
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return ds::kBadName;
  e->l = lib::find(lr);
  if (!e->l) return ds::kNoLibrary;
  e->libref = store::upper(lr);  // the libref asked for: a folder may have several
  e->name = store::upper(nm);
  e->type = ty;
  return 0;
}

int32_t load(entry* e) {
  MDB_txn* txn = nullptr;
  int32_t code = lib::acquire(e->l, &txn, lib::access::read);
  if (code < 0) return code;
  store::member_meta m;
  code = store::read_member(txn, e->l, e->type, e->name, &m);
  if (code == 0) {
    e->created = m.created;
    e->data.reserve(m.blob_length);
    // The length in the member description ends the loop, so a zero-length entry reads no piece at
    // all. A missing piece before that length is reached fails the load.
    for (uint64_t piece = 0; e->data.size() < m.blob_length; ++piece) {
      uint8_t k[16];
      store::row_key(k, m.id, piece);
      MDB_val kv{16, k}, v;
      int rc = mdb_get(txn, e->l->blobs, &kv, &v);
      if (rc != 0) {
        code = ds::kStoreFailed;
        break;
      }
      // The bytes must be copied here: LMDB's value points into its own memory and is valid only
      // while the transaction lasts.
      e->data.append(static_cast<const char*>(v.mv_data), v.mv_size);
    }
  }
  // Release follows every successful acquire, also after a failed read; the earlier error wins
  // over the release code.
  int32_t rc = lib::release(e->l);
  return code < 0 ? code : rc;
}

int32_t store_entry(entry* e) {
  MDB_txn* txn = nullptr;
  int32_t code = lib::acquire(e->l, &txn, lib::access::write);
  if (code < 0) return code;
  store::member_meta old, m;
  code = store::read_member(txn, e->l, e->type, e->name, &old);
  if (code == 0) {
    // A replaced entry keeps its first creation time; only modified moves forward.
    m.created = old.created;
    code = store::remove_member(txn, e->l, old);
  } else if (code == ds::kNoMember) {
    m.created = store::now_datetime();
    code = 0;
  }
  // The pieces go under a new id, and the description is written after them, once the full length
  // is stored.
  if (code == 0) code = store::new_id(txn, e->l, &m.id);
  for (uint64_t piece = 0; code == 0 && piece * kPiece < e->data.size(); ++piece) {
    uint8_t k[16];
    store::row_key(k, m.id, piece);
    size_t n = std::min(kPiece, e->data.size() - piece * kPiece);
    MDB_val kv{16, k}, v{n, e->data.data() + piece * kPiece};
    int rc = mdb_put(txn, e->l->blobs, &kv, &v, 0);
    if (rc != 0) code = lib::store_code(rc);
  }
  if (code == 0) {
    m.type = e->type;
    m.name = e->name;
    m.modified = store::now_datetime();
    m.blob_length = e->data.size();
    code = store::write_member(txn, e->l, m);
  }
  // By now the old member may be removed and only some new pieces written, so the failure must be
  // flagged before the library is released.
  if (code < 0) lib::doom(e->l);
  int32_t rc = lib::release(e->l);
  return code < 0 ? code : rc;
}

}  // namespace

int32_t open(std::string_view libref, std::string_view name, std::string_view type, int mode,
             entry** out, std::string* resolved_libref) {
  if (!out || (mode != kRead && mode != kWrite)) return ds::kBadArgument;
  *out = nullptr;
  // Owns the entry until release hands it to the caller, so each early return frees it and leaves
  // *out null.
  auto e = std::make_unique<entry>();
  int32_t code = resolve(libref, name, type, e.get());
  if (code < 0) return code;
  e->mode = mode;
  if (mode == kRead) {
    code = load(e.get());
    if (code < 0) return code;
  }
  if (resolved_libref) *resolved_libref = e->libref;
  *out = e.release();
  return 0;
}

int32_t read(entry* e, void* buffer, int32_t length) {
  if (!e || length < 0 || (length && !buffer)) return ds::kBadArgument;
  if (e->mode != kRead) return ds::kReadOnly;
  // Yields 0 at the end of the data, which callers take as the end mark.
  size_t n = std::min(static_cast<size_t>(length), e->data.size() - e->pos);
  std::memcpy(buffer, e->data.data() + e->pos, n);
  e->pos += n;
  return static_cast<int32_t>(n);
}

int32_t write(entry* e, const void* buffer, int32_t length) {
  if (!e || length < 0 || (length && !buffer)) return ds::kBadArgument;
  if (e->mode != kWrite) return ds::kReadOnly;
  // Appends at the end even if point has moved pos back.
  e->data.append(static_cast<const char*>(buffer), length);
  e->pos = e->data.size();
  return length;
}

int32_t point(entry* e, int64_t offset) {
  if (!e) return ds::kBadArgument;
  if (offset < 0) {
    e->pos = e->data.size();
    return 0;
  }
  // An offset equal to the size is allowed and means the end.
  if (static_cast<uint64_t>(offset) > e->data.size()) return ds::kBadArgument;
  e->pos = static_cast<size_t>(offset);
  return 0;
}

int64_t size(entry* e) { return e ? static_cast<int64_t>(e->data.size()) : 0; }
double created(entry* e) { return e ? e->created : 0; }
// The reference points into the entry and dies with it at close; unlike size and created, e must
// not be null.
const std::string& libref_of(entry* e) { return e->libref; }
const std::string& name_of(entry* e) { return e->name; }

int32_t close(entry* e, bool discard) {
  if (!e) return ds::kBadArgument;
  int32_t code = 0;
  if (e->mode == kWrite && !discard) code = store_entry(e);
  // The entry is freed even when storing failed, so the handle is finished after any close and the
  // write cannot be retried on it.
  delete e;
  return code;
}

int32_t exists(std::string_view libref, std::string_view name, std::string_view type) {
  entry e;
  int32_t code = resolve(libref, name, type, &e);
  if (code < 0) return code;
  MDB_txn* txn = nullptr;
  code = lib::acquire(e.l, &txn, lib::access::read);
  if (code < 0) return code;
  store::member_meta m;
  code = store::read_member(txn, e.l, e.type, e.name, &m);
  lib::release(e.l);
  return code;
}

}  // namespace qen::host::catalog
