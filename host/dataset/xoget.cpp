// Record access: the read, add and fetch methods of a handle, positioning (xopnt),
// noting (xonote), rewrite (xoupd), delete (xodel), force (xoforce) and the read
// filter (xofprc).
//
// Positioning: kind 1 before the first record, 2 on a record id (the next read delivers
// that record), 9 forward from the current record, 5 backward from it. A read sees no
// record added after its reposition, so a table read while it is added to (INSERT INTO
// t SELECT ... FROM t) ends where it stood.
#include <cstring>
#include <string_view>

#include "host/abi/m039_members.h"
#include "host/abi/m205_index.h"
#include "host/dataset/table.h"
#include "host/kernel/kernel.h"

namespace qen::host::table {
namespace {

uint8_t* buffer_of(ds::record_request* r, open_table& t) {
  return r->buffer ? r->buffer : t.record.data();
}

// A row may stay where the store keeps it when the caller allows it (kReadInPlace, no
// buffer of its own) and the handle only reads in a read transaction: nothing in that
// transaction can move or change the store's pages, so the row stays valid until the
// handle's next request. Anything else (a write transaction, whose own pages may be
// changed or given back by its next write, a handle that may update its record, a row
// shorter than the record) gets a copy in the handle's buffer.
bool may_stay(const open_table& t, const ds::record_request* r, size_t size) {
  return (r->flags & ds::kReadInPlace) != 0 && r->buffer == nullptr && t.h.access == 0 && !t.output &&
         !t.lib->txn_writes && t.txn == t.lib->txn && size >= static_cast<size_t>(t.st->meta.record_length);
}

void deliver(open_table& t, ds::record_request* r, uint64_t rid, const void* data, size_t size) {
  size_t n = static_cast<size_t>(t.st->meta.record_length);
  if (may_stay(t, r, size)) {
    t.h.record = static_cast<uint8_t*>(const_cast<void*>(data));
  } else {
    if (t.record.size() < n) t.record.resize(n + 8);
    t.h.record = t.record.data();
    std::memcpy(t.record.data(), data, size < n ? size : n);
    if (size < n) std::memset(t.record.data() + size, 0, n - size);
    if (r->buffer && r->buffer != t.record.data()) std::memcpy(r->buffer, t.record.data(), n);
  }
  store::put_be64(t.rid.data(), rid);
  if (r->rid && r->rid != t.rid.data()) std::memcpy(r->rid, t.rid.data(), 8);
  t.current = rid;
  ++t.h.record_number;
  r->record_number = t.h.record_number;
}

// The keys cursor stays open between reads while nothing was written: one that still
// stands on the entry delivered last steps to the next entry; any other seeks it.
int32_t keyed_read(open_table& t, ds::record_request* r) {
  if (t.key_cursor && t.key_cursor_changes != t.lib->changes) {
    mdb_cursor_close(t.key_cursor);
    t.key_cursor = nullptr;
  }
  int rc = 0;
  if (!t.key_cursor && (rc = mdb_cursor_open(t.txn, t.lib->keys, &t.key_cursor)) != 0) {
    t.key_cursor = nullptr;
    return lib::store_code(rc);
  }
  MDB_cursor* c = t.key_cursor;
  t.key_cursor_changes = t.lib->changes;
  MDB_val k, v;
  const bool stands = !t.key_last.empty() && mdb_cursor_get(c, &k, &v, MDB_GET_CURRENT) == 0 &&
                      k.mv_size == t.key_last.size() && std::memcmp(k.mv_data, t.key_last.data(), k.mv_size) == 0;
  if (stands) {
    rc = mdb_cursor_get(c, &k, &v, MDB_NEXT);
  } else {
    const std::string& from = t.key_last.empty() ? t.key_lo : t.key_last;
    k = MDB_val{from.size(), const_cast<char*>(from.data())};
    rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE);
    if (rc == 0 && !t.key_last.empty() && k.mv_size == from.size() &&
        std::memcmp(k.mv_data, from.data(), from.size()) == 0)
      rc = mdb_cursor_get(c, &k, &v, MDB_NEXT);
  }
  int32_t code = ds::kEnd;
  // One key: its entries are the key and a record id. A range: every entry below key_hi.
  const bool in_range =
      t.key_hi.empty()
          ? k.mv_size == t.key_lo.size() + 8 && std::memcmp(k.mv_data, t.key_lo.data(), t.key_lo.size()) == 0
          : k.mv_size > 8 && std::string_view(static_cast<const char*>(k.mv_data), k.mv_size) < t.key_hi;
  if (rc == 0 && in_range) {
    t.key_last.assign(static_cast<const char*>(k.mv_data), k.mv_size);
    uint64_t rid = store::get_be64(static_cast<const uint8_t*>(k.mv_data) + k.mv_size - 8);
    MDB_val row;
    code = stored_row(*t.st, t.txn, rid, &row);
    if (code == 0) deliver(t, r, rid, row.mv_data, row.mv_size);
  } else if (rc != 0 && rc != MDB_NOTFOUND) {
    code = lib::store_code(rc);
  }
  return code;
}

// Writes since the cursor last moved that did more than add rows at the end of the rows
// tree: such a cursor is not kept.
bool cursor_outdated(const open_table& t) {
  return t.lib->changes - t.lib->appends != t.cursor_changes - t.cursor_appends;
}

// The cursor still stands on the record it delivered last. Rows added at the end of the
// rows tree since (another table filled from this one in the same transaction) leave a
// cursor of the transaction in place; its key is checked, so that a cursor the store
// moved is seeked again instead.
bool cursor_stands(open_table& t) {
  if (t.cursor_changes == t.lib->changes) return true;
  if (cursor_outdated(t)) return false;
  MDB_val k, v;
  if (mdb_cursor_get(t.cursor, &k, &v, MDB_GET_CURRENT) != 0 || k.mv_size != 16) return false;
  uint8_t want[16];
  store::row_key(want, t.st->meta.id, t.cursor_at);
  return std::memcmp(k.mv_data, want, 16) == 0;
}

int32_t sequential_read(open_table& t, ds::record_request* r) {
  auto& m = t.st->meta;
  if (t.next == next_read::exact) {
    MDB_val row;
    int32_t code = stored_row(*t.st, t.txn, t.target, &row);
    if (code < 0) return code;
    deliver(t, r, t.target, row.mv_data, row.mv_size);
    t.next = next_read::forward;
    return 0;
  }
  bool fresh = t.cursor && t.current != 0 && t.cursor_at == t.current && t.next != next_read::first &&
               cursor_stands(t);
  if (!t.cursor) {
    int rc = mdb_cursor_open(t.txn, t.lib->rows, &t.cursor);
    if (rc != 0) {
      t.cursor = nullptr;
      return lib::store_code(rc);
    }
  }
  MDB_val k, v;
  int rc;
  bool back = t.next == next_read::backward;
  if (fresh && !back) {
    rc = mdb_cursor_get(t.cursor, &k, &v, MDB_NEXT);
  } else if (fresh && back) {
    rc = mdb_cursor_get(t.cursor, &k, &v, MDB_PREV);
  } else {
    uint8_t key[16];
    uint64_t from = t.next == next_read::first ? 1 : (back ? t.current : t.current + 1);
    store::row_key(key, m.id, from);
    k = MDB_val{16, key};
    rc = mdb_cursor_get(t.cursor, &k, &v, MDB_SET_RANGE);
    if (back) rc = rc == 0 ? mdb_cursor_get(t.cursor, &k, &v, MDB_PREV)
                           : mdb_cursor_get(t.cursor, &k, &v, MDB_LAST);
  }
  t.cursor_changes = t.lib->changes;
  t.cursor_appends = t.lib->appends;
  t.cursor_at = 0;
  if (rc == MDB_NOTFOUND) return ds::kEnd;
  if (rc != 0) return lib::store_code(rc);
  auto* kp = static_cast<const uint8_t*>(k.mv_data);
  if (k.mv_size != 16 || store::get_be64(kp) != m.id) return ds::kEnd;
  uint64_t rid = store::get_be64(kp + 8);
  if (rid > t.high || (back && t.current && rid >= t.current)) return ds::kEnd;
  deliver(t, r, rid, v.mv_data, v.mv_size);
  t.cursor_at = rid;
  if (!back) t.next = next_read::forward;
  return 0;
}

}  // namespace

void own_record(open_table& t) {
  if (t.h.record == t.record.data() || t.h.record == nullptr) return;
  const size_t n = static_cast<size_t>(t.st->meta.record_length);
  if (t.record.size() < n + 8) t.record.resize(n + 8, 0);
  std::memcpy(t.record.data(), t.h.record, n);
  t.h.record = t.record.data();
}

int32_t ensure_changed(open_table& t) {
  if (t.view) return 0;  // the engine's own tables keep their transactions
  bool writes = t.output || t.h.access != 0;
  MDB_txn* txn = nullptr;
  int32_t code = lib::current_txn(t.lib, &txn, writes ? lib::access::write : lib::access::read);
  if (code < 0) return code;
  // A new transaction can reuse an ended one's address: the epoch tells them apart. An
  // ended write transaction freed the cursor with it, so the cursor is dropped, not
  // closed; a read transaction's cursor is closed apart.
  if (txn != t.txn || t.txn_epoch != t.lib->epoch) {
    // A row left in place belongs to the transaction that ended: the handle keeps a copy.
    own_record(t);
    if (t.cursor && t.txn_read_only) mdb_cursor_close(t.cursor);
    if (t.key_cursor && t.txn_read_only) mdb_cursor_close(t.key_cursor);
    t.key_cursor = nullptr;
    t.txn = txn;
    t.txn_epoch = t.lib->epoch;
    t.txn_read_only = !t.lib->txn_writes;
    t.cursor = nullptr;
  }
  if (!t.st->pending && t.st->aborts_seen != t.lib->aborts) {
    int32_t c2 = 0;
    auto s = attach(t.lib, txn, t.st->meta.type, t.st->meta.name, &c2);
    if (c2 < 0) return c2;
    t.st = s;
  }
  return 0;
}

int32_t read_method(ds::record_request* r) {
  open_table* t = of(r ? r->h : nullptr);
  if (!t) return ds::kBadArgument;
  if (t->view) return view_read(*t, r);
  int32_t code = ensure(*t);
  if (code == 0 && t->lib->dbms) code = dbms_rows(*t);
  if (code < 0) return code;
  if (t->cursor && cursor_outdated(*t)) {
    mdb_cursor_close(t->cursor);
    t->cursor = nullptr;
  }
  return t->key_active ? keyed_read(*t, r) : sequential_read(*t, r);
}

int32_t add_method(ds::record_request* r) {
  open_table* t = of(r ? r->h : nullptr);
  if (!t) return ds::kBadArgument;
  if (t->view) return view_add(*t, r);
  if (!(t->h.access & 0x1)) return ds::kReadOnly;
  int32_t code = ensure(*t);
  if (code == 0) code = dbms_rows(*t);  // a DBMS table's rows are read before one is added
  if (code < 0) return code;
  uint64_t rid = 0;
  code = insert_row(*t->st, t->txn, buffer_of(r, *t), &rid);
  if (code < 0) return code;
  store::put_be64(t->rid.data(), rid);
  if (r->rid && r->rid != t->rid.data()) std::memcpy(r->rid, t->rid.data(), 8);
  t->current = rid;
  return 0;
}

int32_t fetch_method(ds::handle* h) {
  ds::record_request r{h, nullptr, nullptr, 0, 0x40, 11};
  return read_method(&r);
}

namespace {

int32_t xoget_impl(ds::record_request* r) { return read_method(r); }

int32_t xopnt_impl(ds::record_request* r) {
  open_table* t = of(r ? r->h : nullptr);
  if (!t) return ds::kBadArgument;
  if (t->view) return view_point(*t, r);
  int32_t code = ensure(*t);
  if (code < 0) return code;
  switch (r->kind) {
    case 1:
      t->next = next_read::first;
      t->current = 0;
      t->key_active = false;
      t->high = t->st->meta.next_rid - 1;
      t->h.record_number = 0;
      return 0;
    case 2:
    case 102: {
      const uint8_t* id = r->rid ? r->rid : t->rid.data();
      t->target = store::get_be64(id);
      if (t->target == 0) return ds::kNoRecord;
      t->next = next_read::exact;
      t->key_active = false;
      return 0;
    }
    case 9:
    case 11:
      t->next = next_read::forward;
      return 0;
    case 5:
      t->next = next_read::backward;
      return 0;
    default:
      return ds::kNotAvailable;
  }
}

int32_t xonote_impl(ds::record_request* r) {
  open_table* t = of(r ? r->h : nullptr);
  if (!t) return ds::kBadArgument;
  if (!t->current) return ds::kNoCurrent;
  if (r->rid) std::memcpy(r->rid, t->rid.data(), t->rid.size());
  return 0;
}

int32_t xoupd_impl(ds::record_request* r) {
  open_table* t = of(r ? r->h : nullptr);
  if (!t) return ds::kBadArgument;
  if (t->view) return view_update(*t, r);
  if (!(t->h.access & 0x2)) return ds::kReadOnly;
  if (!t->current) return ds::kNoCurrent;
  int32_t code = ensure(*t);
  if (code < 0) return code;
  return update_row(*t->st, t->txn, t->current, buffer_of(r, *t));
}

int32_t xodel_impl(ds::handle* h) {
  open_table* t = of(h);
  if (!t) return ds::kBadArgument;
  if (t->view) return view_delete(*t);
  if (!(t->h.access & 0x4)) return ds::kReadOnly;
  if (!t->current) return ds::kNoCurrent;
  int32_t code = ensure(*t);
  if (code < 0) return code;
  return delete_row(*t->st, t->txn, t->current);
}

int32_t xoforce_impl(ds::handle* h) {
  open_table* t = of(h);
  if (!t) return ds::kBadArgument;
  if (t->view) return view_force(*t);
  int32_t code = ensure(*t);
  if (code < 0) return code;
  return flush(*t->st, t->txn);
}

// Reads through the installed WHERE until a record satisfies it; adds are not filtered.
int32_t xofprc_impl(ds::record_request* r, int32_t code, int32_t phase) {
  if (code != 0 || phase != 1) return code;
  open_table* t = of(r ? r->h : nullptr);
  if (!t) return ds::kBadArgument;
  if (!(t->h.flags & ds::kFlagFilter) || !t->h.where_installed) return 0;
  for (;;) {
    int32_t holds = evaluate_condition(t->h.where_installed, 0, &t->h, t->h.record);
    if (holds < 0) return holds;
    if (holds) return 0;
    code = read_method(r);
    if (code != 0) return code;
  }
}

registrar reg([] {
  QEN_PROVIDE(xoget, &xoget_impl);
  QEN_PROVIDE(xopnt, &xopnt_impl);
  QEN_PROVIDE(xonote, &xonote_impl);
  QEN_PROVIDE(xoupd, &xoupd_impl);
  QEN_PROVIDE(xodel, &xodel_impl);
  QEN_PROVIDE(xoforce, &xoforce_impl);
  QEN_PROVIDE(xofprc, &xofprc_impl);
});

}  // namespace
}  // namespace qen::host::table
