// Indexes: key vectors (xvkdefi, xvkdefd, xvkdefe, xvkput), keyed positioning (xikset,
// xikpnt) and the count of the entries a positioning would read (xikcnt), the index
// list (xikobtn), statistics (xikstat), definition (xikdef2) and dropping (xikdrop).
//
// Decisions: xvkdefi's second argument is the index entry (as the scan passes it); a
// small value there is taken as a bare key count. Each key column's 8-byte entry in the
// index list holds the variable number in both words. A key buffer is the key parts one
// after another at the lengths the key vector gave (a column's own length otherwise).
// Indexes made for constraints are listed with flag 0x4000 and cannot be dropped alone.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "host/abi/m205_index.h"
#include "host/dataset/refusal.h"
#include "host/dataset/table.h"
#include "host/kernel/kernel.h"
#include "host/library/dbms_library.h"

namespace qen::host::table {
namespace {

constexpr int32_t kIndexExists = static_cast<int32_t>(0x8001F866u);

struct key_vector_impl {
  ds::key_vector kv{};
  open_table* t = nullptr;
  int32_t count = 0;
  std::vector<std::pair<const void*, int32_t>> parts;
};

key_vector_impl* impl(ds::key_vector* v) {
  return v ? static_cast<key_vector_impl*>(v->host) : nullptr;
}

int find_index(const store::member_meta& m, const ds::index_entry* e) {
  if (!e) return -1;
  for (size_t i = 0; i < m.indexes.size(); ++i)
    if (m.indexes[i].number == e->number) return static_cast<int>(i);
  std::string name = store::upper(std::string(e->name, e->name_length > 0 ? e->name_length : 0));
  for (size_t i = 0; i < m.indexes.size(); ++i)
    if (store::upper(m.indexes[i].name) == name) return static_cast<int>(i);
  return -1;
}

int32_t xvkdefi_impl(ds::handle* h, const void* index_or_count, ds::key_vector** out) {
  open_table* t = of(h);
  if (!t || !out) return ds::kBadArgument;
  auto owned = std::make_shared<key_vector_impl>();
  t->owned.push_back(owned);
  owned->t = t;
  owned->kv.h = h;
  owned->kv.host = owned.get();
  auto n = reinterpret_cast<uintptr_t>(index_or_count);
  if (n < 65536) {
    owned->count = static_cast<int32_t>(n);
  } else {
    int i = find_index(t->st->meta, static_cast<const ds::index_entry*>(index_or_count));
    if (i < 0) return ds::kNotAvailable;
    owned->count = static_cast<int32_t>(t->st->meta.indexes[i].vars.size());
  }
  owned->parts.assign(owned->count, {nullptr, 0});
  *out = &owned->kv;
  return 0;
}

int32_t xvkdefd_impl(ds::key_vector* v, int32_t position, int32_t, const void* value, int32_t length) {
  key_vector_impl* k = impl(v);
  if (!k || position < 1 || position > k->count || length < 0) return ds::kBadArgument;
  k->parts[position - 1] = {value, length};
  return 0;
}

int32_t xvkdefe_impl(ds::key_vector* v) {
  key_vector_impl* k = impl(v);
  if (!k) return ds::kBadArgument;
  k->t->key_lengths.clear();
  for (auto& p : k->parts) k->t->key_lengths.push_back(p.second);
  return 0;
}

int32_t xvkput_impl(ds::key_vector* v, const void*, void* key) {
  key_vector_impl* k = impl(v);
  if (!k || !key) return ds::kBadArgument;
  auto* out = static_cast<uint8_t*>(key);
  for (auto& p : k->parts) {
    if (!p.first) return ds::kBadArgument;
    std::memcpy(out, p.first, p.second);
    out += p.second;
  }
  return 0;
}

int32_t xikset_impl(ds::handle* h, const ds::index_entry* index) {
  open_table* t = of(h);
  if (!t) return ds::kBadArgument;
  int i = find_index(t->st->meta, index);
  if (i < 0) return ds::kNotAvailable;
  t->keyed_index = i;
  t->key_active = false;
  return 0;
}

// The smallest byte string above every string that starts with `s`.
std::string successor(std::string s) {
  while (!s.empty() && static_cast<uint8_t>(s.back()) == 0xFF) s.pop_back();
  if (!s.empty()) s.back() = static_cast<char>(static_cast<uint8_t>(s.back()) + 1);
  return s;
}

// The keys of index x that a positioning reads: from `lo` up to, not including, `hi`.
// `lengths` gives each leading key part's length in the bound keys (0: that part and
// the ones after it are not given; past its end, a column's own length).
struct key_range {
  std::string lo, hi;
};

key_range range_of(const store::member_meta& m, const store::index_def& x, const std::vector<int32_t>& lengths,
                   const void* low, int32_t low_rel, const void* high, int32_t high_rel) {
  const std::string prefix = store::index_prefix(m.id, x.number);
  bool impossible = false;
  size_t given = 0;
  auto encode = [&](const void* value) {
    std::string key = prefix;
    auto* p = static_cast<const uint8_t*>(value);
    given = 0;
    for (size_t n = 0; n < x.vars.size(); ++n) {
      const store::variable& v = m.vars[x.vars[n] - 1];
      int32_t len = n < lengths.size() ? lengths[n] : (v.type == 1 ? 8 : v.length);
      if (len == 0) break;
      if (v.type == 2 && len > v.length && !store::is_blank(p + v.length, len - v.length))
        impossible = true;  // longer than the column: no record can hold it
      store::encode_part(key, v, p, len);
      p += len;
      ++given;
    }
    return key;
  };
  key_range r;
  if (low_rel == 'E') {
    r.lo = encode(low);
    if (given < x.vars.size()) {
      // Equal on a leading part of the key: the entries that start with it.
      r.hi = impossible ? r.lo : successor(r.lo);
    } else if (impossible) {
      r.lo.push_back('\xFF');
    }
    return r;
  }
  // A range on the leading parts: from the low key (or the index's start) through the
  // high key (or the index's end), both bounds included.
  r.lo = low_rel == 'N' ? prefix : encode(low);
  r.hi = successor(high_rel == 'N' ? prefix : encode(high));
  return r;
}

bool relations_ok(int32_t low_rel, int32_t high_rel) {
  const bool low_ok = low_rel == 'E' || low_rel == 'G' || low_rel == 'N';
  const bool high_ok = high_rel == 'E' || high_rel == 'L' || high_rel == 'N';
  return low_ok && high_ok && (low_rel == 'E') == (high_rel == 'E');
}

int32_t xikpnt_impl(ds::handle* h, const ds::index_entry* index, const void* low, int32_t low_rel,
                    const void* high, int32_t high_rel) {
  open_table* t = of(h);
  if (!t) return ds::kBadArgument;
  if (!relations_ok(low_rel, high_rel)) return ds::kNotAvailable;
  if ((low_rel != 'N' && !low) || (high_rel != 'N' && !high)) return ds::kBadArgument;
  int32_t code = ensure(*t);
  if (code < 0) return code;
  auto& m = t->st->meta;
  int i = index ? find_index(m, index) : t->keyed_index;
  if (i < 0) return ds::kNotAvailable;
  t->keyed_index = i;
  key_range r = range_of(m, m.indexes[i], t->key_lengths, low, low_rel, high, high_rel);
  t->key_last.clear();
  t->key_active = true;
  t->current = 0;
  t->h.record_number = 0;
  t->key_lo = std::move(r.lo);
  t->key_hi = std::move(r.hi);  // empty for an equality on the whole key
  return 0;
}

// The entries of an index in a range of its leading `parts` key parts (each at its
// column's length, numbers as 8 bytes), counted up to `limit`: the count, or a negative
// code. The handle's position is left as it was.
int32_t xikcnt_impl(ds::handle* h, const ds::index_entry* index, const void* low, int32_t low_rel,
                    const void* high, int32_t high_rel, int32_t parts, int32_t limit) {
  open_table* t = of(h);
  if (!t || !index || parts < 0 || limit < 0) return ds::kBadArgument;
  if (!relations_ok(low_rel, high_rel)) return ds::kNotAvailable;
  if ((low_rel != 'N' && !low) || (high_rel != 'N' && !high)) return ds::kBadArgument;
  int32_t code = ensure(*t);
  if (code < 0) return code;
  auto& m = t->st->meta;
  int i = find_index(m, index);
  if (i < 0) return ds::kNotAvailable;
  const store::index_def& x = m.indexes[i];
  std::vector<int32_t> lengths(x.vars.size(), 0);
  for (size_t n = 0; n < x.vars.size() && static_cast<int32_t>(n) < parts; ++n) {
    const store::variable& v = m.vars[x.vars[n] - 1];
    lengths[n] = v.type == 1 ? 8 : v.length;
  }
  const key_range r = range_of(m, x, lengths, low, low_rel, high, high_rel);
  MDB_cursor* c = nullptr;
  int rc = mdb_cursor_open(t->txn, t->lib->keys, &c);
  if (rc != 0) return lib::store_code(rc);
  MDB_val k{r.lo.size(), const_cast<char*>(r.lo.data())}, v;
  int32_t count = 0;
  for (rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE); rc == 0 && count < limit;
       rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
    const std::string_view key(static_cast<const char*>(k.mv_data), k.mv_size);
    if (r.hi.empty() ? key.substr(0, r.lo.size()) != r.lo : key >= r.hi) break;
    ++count;
  }
  mdb_cursor_close(c);
  return count;
}

int32_t xikobtn_impl(ds::handle* h, ds::index_entry** out) {
  open_table* t = of(h);
  if (!t || !out) return ds::kBadArgument;
  *out = nullptr;
  ds::index_entry** tail = out;
  auto& m = t->st->meta;
  for (auto& x : m.indexes) {
    auto* e = static_cast<ds::index_entry*>(std::calloc(1, sizeof(ds::index_entry)));
    if (!e) return static_cast<int32_t>(0x80000803u);
    t->blocks.push_back(e);
    std::memset(e->name, ' ', 32);
    std::memcpy(e->name, x.name.data(), x.name.size());
    e->name_length = static_cast<int16_t>(x.name.size());
    e->flags = x.flags & (store::kIndexUnique | store::kIndexNoMiss | store::kIndexHidden);
    e->number = x.number;
    e->count = static_cast<int32_t>(x.vars.size());
    for (size_t i = 0; i < x.vars.size() && i < 16; ++i) {
      e->keys[i].var = x.vars[i];
      e->keys[i].var2 = x.vars[i];
      const store::variable& v = m.vars[x.vars[i] - 1];
      e->key_length += v.type == 1 ? 8 : v.length;
    }
    *tail = e;
    tail = &e->next;
  }
  return 0;
}

// The counts of an index as last read, with what they were read under. A read
// transaction sees one committed state of the library, named by its id (which moves with
// every commit of any process), so counts read in one hold for every later read
// transaction of the same id; counts read in a write transaction hold only in that
// transaction until its next write. Planning asks for them in every statement that could
// probe the index, and counting walks every entry.
struct stats_key {
  const lib::library* lib;
  dev_t device;
  ino_t inode;
  uint64_t member;
  int32_t index;
  bool operator<(const stats_key& o) const {
    return std::tie(lib, device, inode, member, index) < std::tie(o.lib, o.device, o.inode, o.member, o.index);
  }
};
struct stats_seen {
  size_t txn_id;
  bool read_only;
  uint64_t epoch, changes;
  int64_t rows, distinct;
  bool hold_for(const stats_seen& now) const {
    if (txn_id != now.txn_id) return false;
    return (read_only && now.read_only) || (epoch == now.epoch && changes == now.changes);
  }
};
std::mutex g_stats_lock;
std::map<stats_key, stats_seen>* g_stats = nullptr;

// Counts the entries of one index and its distinct keys. An entry is the key and an 8-byte
// record id; entries of one key are neighbours, and the previous entry's bytes stay valid
// while nothing is written.
int32_t count_entries(open_table& t, const std::string& prefix, int64_t* rows, int64_t* distinct) {
  MDB_cursor* c = nullptr;
  int rc = mdb_cursor_open(t.txn, t.lib->keys, &c);
  if (rc != 0) return lib::store_code(rc);
  MDB_val k{prefix.size(), const_cast<char*>(prefix.data())}, v;
  const char* last = nullptr;
  size_t last_size = 0;
  *rows = *distinct = 0;
  for (rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE); rc == 0; rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
    if (k.mv_size < prefix.size() + 8 || std::memcmp(k.mv_data, prefix.data(), prefix.size()) != 0) break;
    const char* key = static_cast<const char*>(k.mv_data);
    const size_t size = k.mv_size - 8;
    ++*rows;
    if (last == nullptr || size != last_size || std::memcmp(key, last, size) != 0) ++*distinct;
    last = key;
    last_size = size;
  }
  mdb_cursor_close(c);
  return 0;
}

void put_stats(int64_t rows, int64_t distinct, ds::index_stats* out) {
  out->rows = static_cast<int32_t>(rows > 0x7FFFFFFF ? 0x7FFFFFFF : rows);
  out->distinct_low = static_cast<int32_t>(distinct > 0x7FFFFFFF ? 0x7FFFFFFF : distinct);
  std::memcpy(out->distinct, &distinct, 8);
}

int32_t xikstat_impl(ds::handle* h, const ds::index_entry* index, ds::index_stats* out) {
  open_table* t = of(h);
  if (!t || !out) return ds::kBadArgument;
  int32_t code = ensure(*t);
  if (code < 0) return code;
  auto& m = t->st->meta;
  int i = find_index(m, index);
  if (i < 0) return ds::kMemberNotAvailable;
  const lib::library* l = t->lib;
  const stats_key key{l, l->device, l->inode, m.id, m.indexes[i].number};
  const stats_seen now{mdb_txn_id(t->txn), !l->txn_writes, l->epoch, l->changes, 0, 0};
  {
    std::lock_guard<std::mutex> hold(g_stats_lock);
    if (g_stats != nullptr) {
      auto it = g_stats->find(key);
      if (it != g_stats->end() && it->second.hold_for(now)) {
        put_stats(it->second.rows, it->second.distinct, out);
        return 0;
      }
    }
  }
  int64_t rows = 0, distinct = 0;
  code = count_entries(*t, store::index_prefix(m.id, m.indexes[i].number), &rows, &distinct);
  if (code < 0) return code;
  put_stats(rows, distinct, out);
  if (l->dbms != nullptr) return 0;  // a database's table is read afresh from its database
  try {
    std::lock_guard<std::mutex> hold(g_stats_lock);
    if (g_stats == nullptr) g_stats = new std::map<stats_key, stats_seen>;
    stats_seen seen = now;
    seen.rows = rows;
    seen.distinct = distinct;
    (*g_stats)[key] = seen;
  } catch (const std::bad_alloc&) {
    // Not kept: the next statement counts again.
  }
  return 0;
}

}  // namespace

// Adds an index to the member and builds its entries; on refusal nothing stays.
int32_t add_index(open_table& t, const std::string& name, uint32_t flags, const std::vector<int32_t>& vars) {
  auto& m = t.st->meta;
  if (int32_t code = lib::refuse_dbms_definition(t.lib, m.name); code < 0) return code;
  if (!valid_member_name(name)) return ds::kBadName;
  if (vars.empty() || vars.size() > 16) return ds::kBadArgument;
  for (auto& x : m.indexes)
    if (store::upper(x.name) == store::upper(name)) return kIndexExists;
  size_t length = 18;
  std::set<int32_t> seen;
  for (int32_t v : vars) {
    if (v < 1 || v > static_cast<int32_t>(m.vars.size())) return ds::kNoVariable;
    if (!seen.insert(v).second)
      return refuse(ds::kBadArgument, "Column " + m.vars[v - 1].name + " is named more than once in index " +
                                          store::upper(name) + " of " + table_name(t.lib->libref, m) + ".");
    length += m.vars[v - 1].type == 1 ? 9 : m.vars[v - 1].length;
  }
  if (length > store::kMaxKey) return ds::kNotAvailable;
  store::index_def x;
  x.name = store::upper(name);
  x.number = m.next_index;
  x.flags = flags;
  x.vars = vars;
  int32_t code = build_index(*t.st, t.txn, x);
  if (code < 0) {
    store::drop_index_keys(t.txn, t.lib, m.id, x.number);
    return code;
  }
  ++m.next_index;
  m.indexes.push_back(std::move(x));
  t.st->dirty = true;
  return 0;
}

int32_t remove_index(open_table& t, uint16_t number) {
  auto& m = t.st->meta;
  if (int32_t code = lib::refuse_dbms_definition(t.lib, m.name); code < 0) return code;
  for (size_t i = 0; i < m.indexes.size(); ++i)
    if (m.indexes[i].number == number) {
      int32_t code = store::drop_index_keys(t.txn, t.lib, m.id, number);
      if (code < 0) return code;
      m.indexes.erase(m.indexes.begin() + static_cast<long>(i));
      t.keyed_index = -1;
      t.key_active = false;
      t.st->dirty = true;
      return 0;
    }
  return ds::kNotAvailable;
}

namespace {

int32_t xikdef2_impl(ds::handle* h, const ds::index_definition* d, int32_t) {
  open_table* t = of(h);
  if (!t || !d || !d->name || d->name_length <= 0 || d->count <= 0 || !d->vars) return ds::kBadArgument;
  if (int32_t code = refuse_view_definition(*t); code < 0) return code;
  if (!(t->h.access & 0x2) && !t->output) return ds::kReadOnly;
  int32_t code = ensure(*t);
  if (code < 0) return code;
  std::vector<int32_t> vars(d->vars, d->vars + d->count);
  return add_index(*t, std::string(d->name, d->name_length),
                   d->flags & (store::kIndexUnique | store::kIndexNoMiss), vars);
}

int32_t xikdrop_impl(ds::handle* h, const ds::index_entry* index) {
  open_table* t = of(h);
  if (!t) return ds::kBadArgument;
  if (int32_t code = refuse_view_definition(*t); code < 0) return code;
  if (!(t->h.access & 0x2)) return ds::kReadOnly;
  int32_t code = ensure(*t);
  if (code < 0) return code;
  int i = find_index(t->st->meta, index);
  if (i < 0) return ds::kNotAvailable;
  if (t->st->meta.indexes[i].flags & store::kIndexHidden)
    return refuse(ds::kRestricted, "The index " + t->st->meta.indexes[i].name + " of " +
                                       table_name(t->lib->libref, t->st->meta) +
                                       " serves an integrity constraint and cannot be dropped.");
  return remove_index(*t, t->st->meta.indexes[i].number);
}

registrar reg([] {
  QEN_PROVIDE(xvkdefi, &xvkdefi_impl);
  QEN_PROVIDE(xvkdefd, &xvkdefd_impl);
  QEN_PROVIDE(xvkdefe, &xvkdefe_impl);
  QEN_PROVIDE(xvkput, &xvkput_impl);
  QEN_PROVIDE(xikset, &xikset_impl);
  QEN_PROVIDE(xikpnt, &xikpnt_impl);
  QEN_PROVIDE(xikcnt, &xikcnt_impl);
  QEN_PROVIDE(xikobtn, &xikobtn_impl);
  QEN_PROVIDE(xikstat, &xikstat_impl);
  QEN_PROVIDE(xikdef2, &xikdef2_impl);
  QEN_PROVIDE(xikdrop, &xikdrop_impl);
});

}  // namespace
}  // namespace qen::host::table
