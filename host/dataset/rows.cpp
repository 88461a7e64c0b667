// Row writes: add, rewrite and delete a record, keeping the indexes right and refusing
// what an integrity constraint forbids; foreign-key actions reach the referring tables.
#include <cstring>
#include <map>
#include <set>

#include "host/dataset/refusal.h"
#include "host/dataset/table.h"
#include "host/kernel/kernel.h"

namespace qen::host::table {
namespace {

using store::member_meta;
using store::variable;

// Keyed by library and member key, the map holds only weak pointers: a member's state lives as
// long as some caller holds it, and an expired entry stays until attach or install puts a new
// state in its place.
std::map<std::pair<lib::library*, std::string>, std::weak_ptr<state>>& registry() {
  static std::map<std::pair<lib::library*, std::string>, std::weak_ptr<state>> r;
  return r;
}

ds::condition_evaluator g_evaluator = nullptr;

using sqweval_fn = int32_t (*)(void* tree, ds::handle* h, void* work);
using sqwcond_fn = int32_t (*)(const void* condition, int32_t length, ds::handle* h,
                               const uint8_t* record);

// Module 37 evaluates conditions; an installed evaluator (tests) goes first.
int32_t evaluate(const void* condition, int32_t length, ds::handle* h, const uint8_t* record) {
  // A condition of length 0 is a tree that entry 34 gets by pointer, with the handle but without
  // the record; any other length is a block of that many bytes for entry 43, which gets the record
  // too.
  if (g_evaluator) return g_evaluator(condition, length, h, record);
  if (length == 0) {
    if (auto f = reinterpret_cast<sqweval_fn>(lookup(37, 34)))
      return f(const_cast<void*>(condition), h, nullptr);
  } else if (auto f = reinterpret_cast<sqwcond_fn>(lookup(37, 43))) {
    return f(condition, length, h, record);
  }
  return ds::kNotAvailable;
}

// The result borrows the string's bytes, so the string must outlive each LMDB call that uses it;
// passing a temporary would leave a dangling pointer.
MDB_val val(const std::string& s) { return MDB_val{s.size(), const_cast<char*>(s.data())}; }

// Column numbers count from 1, hence the v - 1 throughout; column 1 is m.vars[0]. An empty list
// gives false here but true in all_missing.
bool any_missing(const member_meta& m, const std::vector<int32_t>& vars, const uint8_t* rec) {
  for (int32_t v : vars)
    if (store::part_missing(m.vars[v - 1], rec + m.vars[v - 1].offset)) return true;
  return false;
}

bool all_missing(const member_meta& m, const std::vector<int32_t>& vars, const uint8_t* rec) {
  for (int32_t v : vars)
    if (!store::part_missing(m.vars[v - 1], rec + m.vars[v - 1].offset)) return false;
  return true;
}

// With kIndexNoMiss, a record whose key parts are all missing gets no entry; one with a single
// part present still does. Writing, deleting, building and duplicate checks all ask this function,
// so they agree on which entries exist.
bool indexed(const member_meta& m, const store::index_def& x, const uint8_t* rec) {
  return !((x.flags & store::kIndexNoMiss) && all_missing(m, x.vars, rec));
}

// The record id follows the key as eight bytes, high byte first, so records that share a key have
// distinct entries, sorted by id. Id 258 ends in 00 00 00 00 00 00 01 02.
std::string full_key(const std::string& key, uint64_t rid) {
  std::string k = key;
  uint8_t be[8];
  store::put_be64(be, rid);
  k.append(reinterpret_cast<const char*>(be), 8);
  return k;
}

// Another record with the same key in a unique index.
int32_t duplicate(state& s, MDB_txn* txn, const store::index_def& x, const uint8_t* rec,
                  uint64_t self) {
  // Returns 1 when a record other than self has the key, 0 when none does, and a negative code on
  // failure.
  if (!(x.flags & store::kIndexUnique) || !indexed(s.meta, x, rec)) return 0;
  // Under kIndexMissingFree, one missing part is enough to let a key repeat.
  if ((x.flags & store::kIndexMissingFree) && any_missing(s.meta, x.vars, rec)) return 0;
  std::vector<uint64_t> rids;
  int32_t code = scan_index(s.lib, txn, store::index_key(s.meta, x, rec), &rids);
  if (code < 0) return code;
  for (uint64_t r : rids)
    if (r != self) return 1;
  return 0;
}

// The entry's value is empty because the key already carries the record id. Putting an entry that
// is already there changes nothing, which lets update_row restore old entries without knowing
// which were removed.
int32_t put_keys(state& s, MDB_txn* txn, const uint8_t* rec, uint64_t rid) {
  for (auto& x : s.meta.indexes) {
    if (!indexed(s.meta, x, rec)) continue;
    std::string k = full_key(store::index_key(s.meta, x, rec), rid);
    MDB_val kv = val(k), vv{0, nullptr};
    int rc = mdb_put(txn, s.lib->keys, &kv, &vv, 0);
    if (rc != 0) return lib::store_code(rc);
  }
  return 0;
}

// Entries are found by computing them again from the record, so rec must be the bytes as stored,
// not the new ones. An entry that is not there counts as deleted.
int32_t del_keys(state& s, MDB_txn* txn, const uint8_t* rec, uint64_t rid) {
  for (auto& x : s.meta.indexes) {
    if (!indexed(s.meta, x, rec)) continue;
    std::string k = full_key(store::index_key(s.meta, x, rec), rid);
    MDB_val kv = val(k);
    int rc = mdb_del(txn, s.lib->keys, &kv, nullptr);
    if (rc != 0 && rc != MDB_NOTFOUND) return lib::store_code(rc);
  }
  return 0;
}

// The pointer leads into m.indexes and holds only while that vector is unchanged; null means that
// no index has the number.
const store::index_def* index_no(const member_meta& m, uint16_t number) {
  for (auto& x : m.indexes)
    if (x.number == number) return &x;
  return nullptr;
}

const store::constraint_def* primary_key(const member_meta& m) {
  for (auto& c : m.constraints)
    if (c.type == 8) return &c;
  return nullptr;
}

// The key of `vars` of `from` encoded as the columns `as` of table `to` are.
std::string cross_key(const member_meta& from, const std::vector<int32_t>& vars, const uint8_t* rec,
                      const member_meta& to, const store::index_def& x) {
  // The key is built under the target's member id and index number, and each value is encoded by
  // the target's column, so that it can be compared with entries of that index. Columns pair by
  // position: the first of vars with the first of x.vars.
  std::string k = store::index_prefix(to.id, x.number);
  for (size_t i = 0; i < vars.size() && i < x.vars.size(); ++i) {
    const variable& src = from.vars[vars[i] - 1];
    store::encode_part(k, to.vars[x.vars[i] - 1], rec + src.offset, src.length);
  }
  return k;
}

}  // namespace

// Returns 0 when the parent row exists or the key has a missing part, and a negative code when the
// lookup fails. The constraint must be a foreign key of s.
int32_t check_parent(state& s, MDB_txn* txn, const store::constraint_def& c, const uint8_t* rec) {
  auto& m = s.meta;
  if (any_missing(m, c.vars, rec)) return 0;  // a key with a missing part refers to nothing
  const member_meta* pm = &m;
  borrowed parent;
  // A table that refers to itself is not opened again: parent.st stays null, and the null then
  // selects this table's own library and transaction below.
  if (!(store::upper(c.ref_libref) == s.lib->libref && store::upper(c.ref_member) == m.name)) {
    int32_t code = parent.open(c.ref_libref, c.ref_member);
    if (code < 0) return code;
    pm = &parent.st->meta;
  }
  lib::library* pl = parent.st ? parent.lib : s.lib;
  auto no_parent = [&] {
    return refuse(ds::kForeignKeyMissing, table_name(s.lib->libref, m), c,
                  "found no parent row in " + table_name(pl->libref, *pm));
  };
  // A parent table without a primary key, or without the index behind it, cannot hold the
  // referenced row, so the result is the same as for a key not found.
  const store::constraint_def* pk = primary_key(*pm);
  const store::index_def* px = pk ? index_no(*pm, pk->index) : nullptr;
  if (!px) return no_parent();
  std::vector<uint64_t> rids;
  // Each library has its own transaction, so a parent opened here must be read through the one it
  // was opened with.
  MDB_txn* ptxn = parent.st ? parent.txn : txn;
  int32_t code = scan_index(pl, ptxn, cross_key(m, c.vars, rec, *pm, *px), &rids);
  if (code < 0) return code;
  return rids.empty() ? no_parent() : 0;
}

namespace {

// A repeated key of a unique index: the constraint that the index backs refused it, or
// for a plain unique index the index itself.
int32_t duplicate_refused(state& s, const store::index_def& x, int32_t code) {
  // An index without kIndexHidden is reported by its own name and with kDuplicateKey, whatever
  // code was passed. A hidden one is traced by number to its type 1 or type 8 constraint; if none
  // matches, the code goes back without text.
  if (!(x.flags & store::kIndexHidden))
    return refuse(ds::kDuplicateKey, "A duplicate key was found in index " + x.name + " of " +
                                         table_name(s.lib->libref, s.meta) + ".");
  for (auto& c : s.meta.constraints)
    if (c.index == x.number && (c.type == 1 || c.type == 8))
      return refuse(code, table_name(s.lib->libref, s.meta), c, "refused a duplicate value");
  return code;
}

// NOT NULL, CHECK and the parent rows of foreign keys for a record about to be stored.
int32_t check_record(state& s, MDB_txn* txn, const uint8_t* rec, const uint8_t* old) {
  // The first refusal ends the check: constraints go in their stored order, then the indexes.
  // `old` is null for a new record and the stored bytes for a rewrite.
  auto& m = s.meta;
  const std::string table = table_name(s.lib->libref, m);
  for (auto& c : m.constraints) {
    if (c.flags & 0x100) continue;  // inactive
    switch (c.type) {
      // A primary key (8) forbids missing values just as NOT NULL (4) does; its uniqueness is
      // checked with the indexes at the end.
      case 4:
      case 8:
        for (int32_t v : c.vars)
          if (store::part_missing(m.vars[v - 1], rec + m.vars[v - 1].offset))
            return refuse(ds::kNotNull, table, c, "refused a missing value of column " + m.vars[v - 1].name);
        break;
      case 2: {
        // The evaluator sees the record through a handle of its own on the member.
        open_table probe;
        probe.lib = s.lib;
        probe.txn = txn;
        // This shared_ptr points to s but owns nothing, so the end of the probe does not destroy a
        // state that belongs to the caller.
        probe.st = std::shared_ptr<state>(std::shared_ptr<state>(), &s);
        probe.record.assign(rec, rec + m.record_length);
        probe.record.resize(m.record_length + 8, 0);
        probe.rid.assign(8, 0);
        std::memcpy(probe.h.tag, "QENDSH  ", 8);
        // Taken only after the resize above, which may move the buffer. The eight extra zero bytes
        // are not counted in record_length.
        probe.h.record = probe.record.data();
        probe.h.record_length = m.record_length;
        probe.h.rid = probe.rid.data();
        probe.h.rid_length = 8;
        probe.h.host = &probe;
        int32_t r = evaluate(c.check.data(), static_cast<int32_t>(c.check.size()), &probe.h,
                             probe.record.data());
        // Negative is a failure of the evaluation itself and is passed on as it is; 0 means the
        // condition is false; any positive value lets the row through.
        if (r < 0) return r;
        if (r == 0) return refuse(ds::kCheckFailed, table, c, "refused the row");
        break;
      }
      case 16: {
        // A rewrite that leaves the foreign key byte for byte the same needs no parent lookup; one
        // changed byte in any of its columns brings the lookup back.
        if (old) {
          bool same = true;
          for (int32_t v : c.vars) {
            auto& var = m.vars[v - 1];
            if (std::memcmp(rec + var.offset, old + var.offset, var.length) != 0) same = false;
          }
          if (same) break;
        }
        int32_t code = check_parent(s, txn, c, rec);
        if (code < 0) return code;
        break;
      }
      default:
        break;
    }
  }
  for (auto& x : m.indexes) {
    // Self is 0 because the record has no entries at this point: a new one has not been indexed
    // yet, and update_row removes the old ones before it calls this check.
    int32_t d = duplicate(s, txn, x, rec, 0);
    if (d < 0) return d;
    if (d) return duplicate_refused(s, x, ds::kUniqueViolated);
  }
  return 0;
}

// Children of a parent row that is deleted (new == null) or whose key changes.
int32_t referring_rows(state& s, MDB_txn* txn, const uint8_t* old, const uint8_t* rec) {
  // Here `old` is the parent row as stored, and a null `rec` means deletion. The result is 0 when
  // no row refers to the old key or all that do were dealt with.
  auto& m = s.meta;
  if (m.referrers.empty()) return 0;
  const store::constraint_def* pk = primary_key(m);
  if (!pk) return 0;
  // An update that keeps the primary key's bytes cannot orphan a row, so the referring tables are
  // not even opened.
  if (rec) {
    bool same = true;
    for (int32_t v : pk->vars) {
      auto& var = m.vars[v - 1];
      if (std::memcmp(rec + var.offset, old + var.offset, var.length) != 0) same = false;
    }
    if (same) return 0;
  }
  for (auto& r : m.referrers) {
    borrowed child;
    int32_t code = child.open(r.libref, r.member);
    if (code < 0) return code;
    state& cs = *child.st;
    const store::constraint_def* fk = nullptr;
    for (auto& c : cs.meta.constraints)
      if (c.type == 16 && c.name == r.constraint) fk = &c;
    const store::index_def* fx = fk ? index_no(cs.meta, fk->index) : nullptr;
    // A referrer whose foreign key or index is no longer found in the child table is passed over.
    if (!fx) continue;
    std::vector<uint64_t> rids;
    // The old key is looked up in the child's foreign-key index. Record ids are collected before
    // any row is touched, because the loop below changes that same index.
    code = scan_index(child.lib, child.txn, cross_key(m, pk->vars, old, cs.meta, *fx), &rids);
    if (code < 0) return code;
    if (rids.empty()) continue;
    int32_t action = rec ? r.on_update : r.on_delete;
    // Action 2 carries the change or deletion over to the child rows and action 4 clears their key
    // columns; any other value refuses as soon as one child row exists.
    if (action != 2 && action != 4)
      return refuse(ds::kRestricted, table_name(cs.lib->libref, cs.meta), *fk,
                    std::string("refused the ") + (rec ? "change" : "deletion") + ": its rows refer to the row of " +
                        table_name(s.lib->libref, m));
    // Copied so that the loop keeps no reference into the child's constraint list, since attach
    // may read that metadata again while rows are being written.
    std::vector<int32_t> fk_vars = fk->vars;
    for (uint64_t rid : rids) {
      std::string row;
      code = fetch_row(cs, child.txn, rid, &row);
      if (code < 0) return code;
      if (action == 2 && !rec) {
        code = delete_row(cs, child.txn, rid);
      } else {
        auto* p = reinterpret_cast<uint8_t*>(row.data());
        for (size_t i = 0; i < fk_vars.size(); ++i) {
          const variable& cv = cs.meta.vars[fk_vars[i] - 1];
          // Type 1 columns get this fixed eight-byte pattern and other columns are filled with
          // blanks. This branch serves both deletions and key changes.
          if (action == 4) {
            if (cv.type == 1) {
              uint64_t bits = 0xFFFFFE0000000000ull;
              std::memcpy(p + cv.offset, &bits, 8);
            } else {
              std::memset(p + cv.offset, ' ', cv.length);
            }
          } else {
            const variable& pv = m.vars[pk->vars[i] - 1];
            // The shorter length bounds the copy, and a longer type 2 column is filled up with
            // blanks: from parent length 3 to child length 5, three bytes are copied and two
            // blanks follow.
            int32_t n = pv.length < cv.length ? pv.length : cv.length;
            std::memcpy(p + cv.offset, rec + pv.offset, n);
            if (cv.type == 2 && n < cv.length) std::memset(p + cv.offset + n, ' ', cv.length - n);
          }
        }
        // Going through update_row applies the child's own constraints, indexes and referrers too,
        // so a cascade can run on through several tables or be refused further down.
        code = update_row(cs, child.txn, rid, p);
      }
      if (code < 0) return code;
    }
  }
  return 0;
}

}  // namespace

// The evaluator is shared by the whole process and goes before module 37; passing null gives the
// work back to the module.
void set_condition_evaluator(ds::condition_evaluator e) { g_evaluator = e; }
int32_t evaluate_condition(const void* condition, int32_t length, ds::handle* h,
                           const uint8_t* record) {
  return evaluate(condition, length, h, record);
}

// While someone holds a member's state, each attach returns that same object, so all users share
// one row count, next record id and dirty flag. On failure the result is null and *code tells why.
std::shared_ptr<state> attach(lib::library* l, MDB_txn* txn, std::string_view type,
                              std::string_view name, int32_t* code) {
  auto key = std::make_pair(l, store::member_key(type, name));
  auto& r = registry();
  if (auto it = r.find(key); it != r.end()) {
    if (auto s = it->second.lock()) {
      *code = 0;
      if (s->aborts_seen != l->aborts) {
        // The transaction that changed it was undone: read it again.
        s->aborts_seen = l->aborts;
        // The unsaved changes belonged to the undone transaction; left dirty, the next flush would
        // write them back.
        s->dirty = false;
        s->descs_for = ~size_t{0};
        *code = store::read_member(txn, l, type, name, &s->meta);
        if (*code < 0) return nullptr;
      }
      return s;
    }
  }
  auto s = std::make_shared<state>();
  s->lib = l;
  s->aborts_seen = l->aborts;
  *code = store::read_member(txn, l, type, name, &s->meta);
  if (*code < 0) return nullptr;
  // Registered only after the read succeeds, so a member that cannot be read leaves no new entry;
  // an expired entry under the same key is replaced.
  r[key] = s;
  return s;
}

bool in_use(lib::library* l, std::string_view type, std::string_view name) {
  auto& r = registry();
  auto it = r.find(std::make_pair(l, store::member_key(type, name)));
  return it != r.end() && !it->second.expired();
}

// Replaces whatever was registered under the key. The registry does not keep the state alive, so
// the caller must hold on to s.
void install(const std::shared_ptr<state>& s) {
  registry()[std::make_pair(s->lib, store::member_key(s->meta.type, s->meta.name))] = s;
}

// A pending state is skipped but stays dirty, so a flush after pending ends still writes it.
int32_t flush(state& s, MDB_txn* txn) {
  if (!s.dirty || s.pending) return 0;
  s.dirty = false;
  return store::write_member(txn, s.lib, s.meta);
}

int32_t borrowed::open(std::string_view libref, std::string_view name) {
  lib = lib::find(libref);
  if (!lib) return ds::kNoLibrary;
  // Write access is asked for even when the caller only looks up a parent key. If it fails, lib
  // goes back to null so that the destructor does not release what was never acquired; if attach
  // fails, lib stays set and is released.
  int32_t code = lib::acquire(lib, &txn, lib::access::write);
  if (code < 0) {
    lib = nullptr;
    return code;
  }
  st = attach(lib, txn, "DATA", name, &code);
  return code;
}

borrowed::~borrowed() {
  // The flush needs the transaction, so it comes before the release. This is how counts changed by
  // a cascade in a referring table get stored.
  if (st && txn) flush(*st, txn);
  st.reset();
  if (lib) lib::release(lib);
}

// On success `out` points into the database's own memory and holds only until the next write or
// the end of the transaction; fetch_row copies it for callers that write afterwards.
int32_t stored_row(state& s, MDB_txn* txn, uint64_t rid, MDB_val* out) {
  uint8_t k[16];
  store::row_key(k, s.meta.id, rid);
  MDB_val kv{16, k};
  int rc = mdb_get(txn, s.lib->rows, &kv, out);
  if (rc == MDB_NOTFOUND) return ds::kNoRecord;
  if (rc != 0) return lib::store_code(rc);
  return 0;
}

int32_t fetch_row(state& s, MDB_txn* txn, uint64_t rid, std::string* out) {
  MDB_val v;
  if (int32_t code = stored_row(s, txn, rid, &v); code < 0) return code;
  out->assign(static_cast<const char*>(v.mv_data), v.mv_size);
  // A stored row shorter than the current record length is padded with zero bytes, so callers can
  // read every column at its offset.
  if (out->size() < static_cast<size_t>(s.meta.record_length))
    out->resize(s.meta.record_length, '\0');
  return 0;
}

namespace {
uint64_t last_rid(state& s, MDB_txn* txn) {
  MDB_cursor* c = nullptr;
  if (mdb_cursor_open(txn, s.lib->rows, &c) != 0) return s.meta.next_rid;
  uint8_t k[16];
  // Row keys sort by member id, then record id. For member 5 the cursor seeks the first key from
  // (6, 0) on and steps back one; if there is no such key, it takes the last in the tree. A key of
  // another member means there are no rows, and the result is 0.
  store::row_key(k, s.meta.id + 1, 0);
  MDB_val kv{16, k}, v;
  int rc = mdb_cursor_get(c, &kv, &v, MDB_SET_RANGE);
  rc = rc == 0 ? mdb_cursor_get(c, &kv, &v, MDB_PREV) : mdb_cursor_get(c, &kv, &v, MDB_LAST);
  uint64_t last = 0;
  if (rc == 0 && kv.mv_size == 16 && store::get_be64(static_cast<const uint8_t*>(kv.mv_data)) == s.meta.id)
    last = store::get_be64(static_cast<const uint8_t*>(kv.mv_data) + 8);
  mdb_cursor_close(c);
  return last;
}
}  // namespace

int32_t insert_row(state& s, MDB_txn* txn, const uint8_t* record, uint64_t* rid) {
  // All checks come before the first write, so a refused record has touched neither the DBMS nor
  // the store.
  int32_t code = check_record(s, txn, record, nullptr);
  if (code < 0) return code;
  // A DBMS library's row goes to its database first (not the rows read from it).
  if (s.lib->dbms && !s.pending && (code = dbms_insert(s, record)) < 0) return code;
  uint64_t id = s.meta.next_rid;
  uint8_t k[16];
  store::row_key(k, s.meta.id, id);
  MDB_val kv{16, k}, v{static_cast<size_t>(s.meta.record_length), const_cast<uint8_t*>(record)};
  // Record ids only grow, so rows go in at the end of the tree. A record is never
  // written over: should the id be taken, the next free one after the last is used.
  int rc = mdb_put(txn, s.lib->rows, &kv, &v, MDB_APPEND);
  const bool appended = rc == 0;
  // MDB_APPEND compares with the last key of the whole tree, not just this member's. If member 3
  // adds a row while member 7 has some, the append fails though the id may be free; the row then
  // goes in by a normal put, under this member's last id plus one.
  if (rc == MDB_KEYEXIST) {
    id = last_rid(s, txn) + 1;
    store::row_key(k, s.meta.id, id);
    rc = mdb_put(txn, s.lib->rows, &kv, &v, MDB_NOOVERWRITE);
  }
  if (rc != 0) return lib::store_code(rc);
  code = put_keys(s, txn, record, id);
  if (code < 0) return code;
  // Counts move only once the row and its index entries are in, so a failed insert leaves them as
  // they were. A count of kRowsUncounted is a marker and must not be incremented.
  s.meta.next_rid = id + 1;
  if (s.meta.rows != store::kRowsUncounted) ++s.meta.rows;
  if (!s.pending) s.meta.sort_keys.clear();  // rows added later break the stored order
  s.dirty = true;
  ++s.lib->changes;
  if (appended) ++s.lib->appends;
  if (rid) *rid = id;
  return 0;
}

namespace {

void flush_all(lib::library* l, MDB_txn* txn) {
  for (auto& [key, weak] : registry())
    if (key.first == l)
      if (auto st = weak.lock()) flush(*st, txn);
}

// A statement that ends with tables still open commits their counts with their rows.
registrar commit_hook([] { lib::set_commit_hook(&flush_all); });

// A row write that may reach referring tables runs in a nested transaction, so that a
// cascade refused half-way leaves every table as it was. The member states of the
// library are written out first and read again after an abort.
template <class F>
int32_t guarded(state& s, MDB_txn* txn, F op) {
  // Without referrers no other table can be reached, so the operation runs directly in the
  // caller's transaction and has to undo its own partial work.
  if (s.meta.referrers.empty()) return op(txn);
  lib::library* l = s.lib;
  flush_all(l, txn);
  MDB_txn* child = nullptr;
  int rc = mdb_txn_begin(l->env, txn, 0, &child);
  if (rc != 0) return lib::store_code(rc);
  // LMDB does not allow the outer transaction to be used while a nested one is open, so the
  // library points to the nested one until the operation ends.
  l->txn = child;
  int32_t code = op(child);
  l->txn = txn;
  if (code >= 0) {
    rc = mdb_txn_commit(child);
    if (rc != 0) code = lib::store_code(rc);
  } else {
    mdb_txn_abort(child);
  }
  // Raising the count makes attach read each member's metadata of this library again, because the
  // states in memory may hold counts from the undone writes.
  if (code < 0) ++l->aborts;
  ++l->changes;
  return code;
}

int32_t put_row(state& s, MDB_txn* txn, uint64_t rid, const uint8_t* record) {
  uint8_t k[16];
  store::row_key(k, s.meta.id, rid);
  MDB_val kv{16, k}, v{static_cast<size_t>(s.meta.record_length), const_cast<uint8_t*>(record)};
  int rc = mdb_put(txn, s.lib->rows, &kv, &v, 0);
  return rc == 0 ? 0 : lib::store_code(rc);
}

}  // namespace

int32_t update_row(state& s, MDB_txn* txn, uint64_t rid, const uint8_t* record) {
  return guarded(s, txn, [&](MDB_txn* t) {
    std::string old;
    int32_t code = fetch_row(s, t, rid, &old);
    if (code < 0) return code;
    auto* o = reinterpret_cast<const uint8_t*>(old.data());
    if (s.lib->dbms && (code = dbms_update(s, o, record)) < 0) return code;
    // Uniqueness is judged without this record's own entries.
    code = del_keys(s, t, o, rid);
    if (code == 0) code = check_record(s, t, record, o);
    if (code < 0) {
      // Without referrers there is no nested transaction to abort, so the old index entries are
      // put back by hand; otherwise the unchanged row could no longer be found through its
      // indexes.
      put_keys(s, t, o, rid);
      return code;
    }
    code = put_row(s, t, rid, record);
    if (code == 0) code = put_keys(s, t, record, rid);
    // New values may put the row out of the stored sort order, so the table no longer counts as
    // sorted.
    if (!s.pending) s.meta.sort_keys.clear();
    s.dirty = true;
    ++s.lib->changes;
    // The new parent key is in place before the referring rows follow it.
    if (code == 0) code = referring_rows(s, t, o, record);
    return code;
  });
}

int32_t delete_row(state& s, MDB_txn* txn, uint64_t rid) {
  // Rows on their way out: a cascade that comes round to one of them (a foreign key into
  // its own table, or a cycle of them) leaves it to the deletion already under way.
  static std::set<std::pair<const state*, uint64_t>> deleting;
  if (!deleting.insert({&s, rid}).second) return 0;
  // Made only after the insertion succeeded, so the call that finds the row already marked does
  // not remove the other's mark. Its destructor clears the mark on every way out, errors included.
  struct leave {
    std::pair<const state*, uint64_t> row;
    ~leave() { deleting.erase(row); }
  } on_exit{{&s, rid}};
  return guarded(s, txn, [&](MDB_txn* t) {
    std::string old;
    int32_t code = fetch_row(s, t, rid, &old);
    if (code < 0) return code;
    auto* o = reinterpret_cast<const uint8_t*>(old.data());
    if (s.lib->dbms && (code = dbms_delete(s, o)) < 0) return code;
    // Referring rows come first: if one of them refuses, this row and its index entries have not
    // been touched.
    code = referring_rows(s, t, o, nullptr);
    if (code < 0) return code;
    code = del_keys(s, t, o, rid);
    if (code < 0) return code;
    uint8_t k[16];
    store::row_key(k, s.meta.id, rid);
    MDB_val kv{16, k};
    int rc = mdb_del(t, s.lib->rows, &kv, nullptr);
    if (rc != 0) return lib::store_code(rc);
    // The count stays as it is at 0, where it would wrap round, and at the uncounted marker. The
    // sort keys are kept, since removing a row does not disturb the order of the rest.
    if (s.meta.rows != 0 && s.meta.rows != store::kRowsUncounted) --s.meta.rows;
    s.dirty = true;
    ++s.lib->changes;
    return 0;
  });
}

// Appends to *rids without clearing it, in ascending record id. No match is not an error: the
// result is 0 and nothing is added.
int32_t scan_index(lib::library* l, MDB_txn* txn, const std::string& prefix,
                   std::vector<uint64_t>* rids) {
  MDB_cursor* c = nullptr;
  int rc = mdb_cursor_open(txn, l->keys, &c);
  if (rc != 0) return lib::store_code(rc);
  MDB_val k = val(prefix), v;
  for (rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE); rc == 0;
       rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
    // An entry matches only if it is the prefix plus exactly eight bytes of record id: with a
    // 12-byte prefix, 20 bytes. Entries are sorted, so the first mismatch ends the scan.
    if (k.mv_size != prefix.size() + 8 || std::memcmp(k.mv_data, prefix.data(), prefix.size()) != 0)
      break;
    rids->push_back(store::get_be64(static_cast<const uint8_t*>(k.mv_data) + prefix.size()));
  }
  mdb_cursor_close(c);
  return (rc == 0 || rc == MDB_NOTFOUND) ? 0 : lib::store_code(rc);
}

// All rows are read before any entry is written, so a duplicate refuses the index while the key
// tree is still unchanged.
int32_t build_index(state& s, MDB_txn* txn, const store::index_def& x) {
  MDB_cursor* c = nullptr;
  int rc = mdb_cursor_open(txn, s.lib->rows, &c);
  if (rc != 0) return lib::store_code(rc);
  uint8_t start[16];
  store::row_key(start, s.meta.id, 0);
  MDB_val k{16, start}, v;
  std::vector<std::pair<std::string, std::string>> entries;  // key without rid, full key
  for (rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE); rc == 0;
       rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
    auto* kp = static_cast<const uint8_t*>(k.mv_data);
    if (k.mv_size != 16 || store::get_be64(kp) != s.meta.id) break;
    std::string row(static_cast<const char*>(v.mv_data), v.mv_size);
    row.resize(s.meta.record_length, '\0');
    auto* rec = reinterpret_cast<const uint8_t*>(row.data());
    if (!indexed(s.meta, x, rec)) continue;
    std::string key = store::index_key(s.meta, x, rec);
    bool check = (x.flags & store::kIndexUnique) &&
                 !((x.flags & store::kIndexMissingFree) && any_missing(s.meta, x.vars, rec));
    // The first half is left empty when repeats are allowed, which takes the row out of the
    // duplicate check below; the full key is written either way.
    entries.emplace_back(check ? key : std::string(), full_key(key, store::get_be64(kp + 8)));
  }
  mdb_cursor_close(c);
  if (rc != MDB_NOTFOUND && rc != 0) return lib::store_code(rc);
  if (x.flags & store::kIndexUnique) {
    // The count is read before it is raised: for keys A, B, A the third row finds 1 and is
    // refused.
    std::map<std::string, int> seen;
    for (auto& e : entries)
      if (!e.first.empty() && seen[e.first]++) return duplicate_refused(s, x, ds::kUniqueViolated);
  }
  for (auto& e : entries) {
    MDB_val kv = val(e.second), vv{0, nullptr};
    rc = mdb_put(txn, s.lib->keys, &kv, &vv, 0);
    if (rc != 0) return lib::store_code(rc);
  }
  ++s.lib->changes;
  return 0;
}

open_table::~open_table() {
  // A cursor of a read transaction is not freed with it.
  if (cursor && txn_read_only) mdb_cursor_close(cursor);
  // Cursors of a write transaction are left alone, since LMDB closes them when that transaction
  // ends and a second close would free them twice.
  if (key_cursor && txn_read_only) mdb_cursor_close(key_cursor);
  for (void* b : blocks) std::free(b);
}

}  // namespace qen::host::table
