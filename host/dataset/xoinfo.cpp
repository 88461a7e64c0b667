// Information items of an open table (xoinfo, get and set) and the stored-order test
// (xoordr).
//
// Decisions: item 8 is the record length and 9 the record-id length (both 32-bit);
// item 11 is the libref; items 2, 3 and 24 all give the 64-bit row count; items 95 and 97
// both give the number of columns; items 26 and 27 are the lock state (we take no locks
// beyond the statement's transaction, so 26 reads back what 27 set).
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/dataset/table.h"
#include "host/kernel/kernel.h"

namespace qen::host::table {
namespace {

constexpr char kEngine[] = "QENDSV  ";
constexpr char kDbmsEngine[] = "ODBC    ";  // a table of a DBMS library

void put8(void* area, const std::string& s) {
  char* p = static_cast<char*>(area);
  std::memset(p, ' ', 8);
  std::memcpy(p, s.data(), s.size() < 8 ? s.size() : 8);
}

void put_i64(void* area, int64_t v) { std::memcpy(area, &v, 8); }
void put_i32(void* area, int32_t v) { std::memcpy(area, &v, 4); }

void fill_block(open_table& t, ds::info_block* b) {
  auto& m = t.st->meta;
  std::memset(b, 0, sizeof *b);
  put8(b->libref, t.libref);
  b->name_length = static_cast<int16_t>(m.name.size());
  std::memset(b->name, ' ', 32);
  std::memcpy(b->name, m.name.data(), m.name.size());
  b->open_mode = t.h.open_mode;
  std::memcpy(b->engine, t.lib->dbms ? kDbmsEngine : kEngine, 8);
  std::memcpy(b->created, &m.created, 8);
  std::memcpy(b->modified, &m.modified, 8);
  b->columns = static_cast<int32_t>(m.vars.size());
  b->rid_length = 8;
  b->label_length = static_cast<int16_t>(m.label.size() < 256 ? m.label.size() : 256);
  std::memcpy(b->label, m.label.data(), b->label_length);
  b->row_length = m.record_length;
  int64_t rows = static_cast<int64_t>(m.rows);
  std::memcpy(b->rows, &rows, 8);
  b->sort_flags = m.sort_flags;
  b->sort_count = static_cast<int16_t>(m.sort_keys.size() < 8 ? m.sort_keys.size() : 8);
  for (int i = 0; i < b->sort_count; ++i) b->sort_keys[i] = m.sort_keys[i];
  std::memset(b->compression, ' ', 8);
  std::memcpy(b->compression, "NO", 2);
  b->buffer_size = 4096;
  if (t.view) {
    std::memcpy(b->engine, "QENESQL ", 8);
    b->rid_length = static_cast<int32_t>(t.rid.size());
    int64_t unknown = -1;
    std::memcpy(b->rows, &unknown, 8);
  }
}

int32_t xoinfo_impl(ds::handle* h, int32_t item, void* area) {
  open_table* t = of(h);
  if (!t || !area) return ds::kNotAvailable;
  int32_t code = ensure(*t);
  if (code < 0) return code;
  if (t->view && view_info(*t, item, area, &code)) return code;
  auto& m = t->st->meta;
  // A DBMS library's table is counted in its database when its count is first asked for;
  // until then it keeps no row statistics (a query its database runs whole never counts).
  if (item == 1 || item == 2 || item == 3 || item == 24) {
    if ((code = dbms_count(*t)) < 0) return code;
  }
  switch (item) {
    case 1: fill_block(*t, static_cast<ds::info_block*>(area)); return 0;
    case 2: case 3: case 24: put_i64(area, static_cast<int64_t>(m.rows)); return 0;
    case 5: put_i64(area, 0); return 0;
    case 41: put_i64(area, -1); return 0;
    case 42: put_i64(area, 1); return 0;
    case 8: put_i32(area, m.record_length); return 0;
    case 9: put_i32(area, 8); return 0;
    case 11: put8(area, t->libref); return 0;
    case 12: {
      char* p = static_cast<char*>(area);
      std::memset(p, ' ', 32);
      std::memcpy(p, m.name.data(), m.name.size());
      return 0;
    }
    case 16: std::memcpy(area, t->lib->dbms ? kDbmsEngine : kEngine, 8); return 0;
    // A table of a DBMS library: 98 (set) offers a DBKEY key list (an IN node) before its
    // rows are read; 99 (get, 64-bit) the rows this handle fetched from the database.
    case 98: return t->lib->dbms ? dbms_take_keys(*t, area) : ds::kNotAvailable;
    case 99:
      if (!t->lib->dbms) return ds::kNotAvailable;
      put_i64(area, t->dbms_fetched);
      return 0;
    case 26: {
      int64_t lock = t->lock_state;
      put_i64(area, lock);
      return 0;
    }
    case 27: {
      int16_t level;
      std::memcpy(&level, area, 2);
      t->lock_state = level;
      return 0;
    }
    case 28: put_i32(area, t->st->dbms_count_pending ? 0 : 1); return 0;  // row statistics are kept
    case 35: case 40: case 53: put_i32(area, 0); return 0;
    case 34: {
      int32_t n = 0;
      for (auto& x : m.indexes)
        if (!(x.flags & store::kIndexHidden)) ++n;
      put_i32(area, n);
      return 0;
    }
    case 38: {
      int32_t n = 0;
      for (auto& x : m.indexes)
        if (!(x.flags & store::kIndexHidden)) ++n;
      put_i32(area, n);
      return 0;
    }
    case 25: {
      // The row buffer of an IN lookup's probe: the handle's record, which xikget fills.
      own_record(*t);
      uint8_t* record = t->record.data();
      std::memcpy(area, &record, sizeof record);
      return 0;
    }
    case 46: put8(area, m.type); return 0;
    case 56: {
      auto* s = static_cast<ds::sort_info*>(area);
      std::memset(s, 0, sizeof *s);
      std::memset(s->sequence, ' ', 8);
      s->flags = m.sort_keys.empty() ? 0 : static_cast<uint8_t>(m.sort_flags & 0xFF);
      s->count = static_cast<int32_t>(m.sort_keys.size());
      return 0;
    }
    case 57: {
      if (int32_t refused = refuse_view_definition(*t); refused < 0) return refused;
      auto* s = static_cast<const ds::sort_set*>(area);
      if (s->count < 0 || (s->count && !s->keys)) return ds::kBadArgument;
      std::vector<int32_t> keys(s->keys, s->keys + s->count);
      for (int32_t k : keys)
        if (k == 0 || std::abs(k) > static_cast<int32_t>(m.vars.size())) return ds::kNoVariable;
      m.sort_keys = std::move(keys);
      // Rows written in this order: validated unless the caller says otherwise.
      m.sort_flags = static_cast<int16_t>(s->flags ? s->flags : 0x02);
      t->st->dirty = true;
      return 0;
    }
    case 61: put_i32(area, 1); return 0;
    case 86: put_i32(area, 0); return 0;
    case 33: case 63: case 73: case 82: case 94: return 0;
    case 81: {
      std::string name = t->libref + "." + m.name;
      std::memcpy(area, name.c_str(), name.size() + 1);
      return 0;
    }
    case 95: case 97: put_i32(area, static_cast<int32_t>(m.vars.size())); return 0;
    default: return ds::kNotAvailable;
  }
}

// 0 when the table is stored in the order of the keys (signed variable numbers).
int32_t xoordr_impl(ds::handle* h, int32_t operation, int32_t count, const int32_t* keys) {
  open_table* t = of(h);
  if (!t || operation != 2 || count < 0 || (count && !keys)) return ds::kNotAvailable;
  auto& m = t->st->meta;
  if (m.sort_keys.size() < static_cast<size_t>(count) || (m.sort_flags & 0x04)) return 1;
  for (int32_t i = 0; i < count; ++i)
    if (m.sort_keys[i] != keys[i]) return 1;
  return 0;
}

registrar reg([] {
  QEN_PROVIDE(xoinfo, &xoinfo_impl);
  QEN_PROVIDE(xoordr, &xoordr_impl);
});

}  // namespace
}  // namespace qen::host::table
