// Opening and closing tables (xoopen, xoclose, xoreopn), data-set options (xhopt) and
// the statement bracket (xostmt: 1 begins a statement, 2 commits it, 3 undoes it, and 4
// marks the notes that follow, up to the end of their block, as notes of the statement's
// changes: they are put out after its commit, and left out when it is undone).
//
// Decisions:
// - xoopen takes (request, out handle), the order of the catalogue and of CREATE TABLE AS.
// - An output open builds a new member under a fresh id; a successful close removes the
//   old member of that name and puts the new one in its place, in the statement's
//   transaction. A discarded output leaves the old member as it was.
// - Close with 0x40000 (abandon) on an input or update handle marks the statement's
//   transaction of that library for undo: the undo the engine grants is the abort.
// - A quoted physical name is refused: members are only reached through a libref, so no
//   name can reach a path outside its library.
#include <cstring>
#include <string>

#include "host/abi/m037_services.h"
#include "host/dataset/refusal.h"
#include "host/dataset/table.h"
#include "host/kernel/kernel.h"
#include "host/library/dbms_library.h"
#include "host/library/view_library.h"
#include "host/options/options.h"
#include "host/print/print.h"

namespace qen::host::dsv {
namespace {

using table::open_table;

std::string field(const char* p, size_t n) {
  std::string s(p, n);
  return store::trim(s);
}

void put_field(char* dst, size_t n, const std::string& s) {
  std::memset(dst, ' ', n);
  std::memcpy(dst, s.data(), s.size() < n ? s.size() : n);
}

bool is_output(uint32_t mode) {
  return (mode & ds::kOpenCreate) && !(mode & ds::kOpenUpdate) && !(mode & 0x10000000u);
}

uint32_t access_of(uint32_t mode) {
  if (is_output(mode)) return 0x1;
  if (mode & (ds::kOpenUpdate | 0x10000000u)) return 0x7;
  return 0;
}

int32_t resolve(ds::open_request* r, std::string* libref, std::string* name) {
  if (r->physical && r->physical_length > 0) return ds::kBadName;
  *libref = field(r->libref, 8);
  if (libref->empty()) *libref = "WORK";
  int n = r->name_length;
  if (n <= 0 || n > 32) return ds::kBadName;
  *name = std::string(r->name, n);
  while (!name->empty() && name->back() == ' ') name->pop_back();
  if (!valid_libref(*libref) || !valid_member_name(*name)) return ds::kBadName;
  *libref = store::upper(*libref);
  *name = store::upper(*name);
  // _LAST_ names the last table made (never a new one of its own).
  if (*name == "_LAST_" && !is_output(r->open_flags)) {
    int32_t code = last_name(libref, name);
    if (code < 0) return code;
  }
  return 0;
}

int32_t xoopen_impl(ds::open_request* r, ds::handle** out) {
  if (!r || !out) return ds::kBadArgument;
  *out = nullptr;
  std::string libref, name;
  int32_t code = resolve(r, &libref, &name);
  if (code < 0) return code;
  if (r->open_flags == ds::kOpenResolveOnly) {
    put_field(r->libref, 8, libref);
    r->name_length = static_cast<int16_t>(name.size());
    put_field(r->name, 32, name);
    return 0;
  }
  std::string type = store::type8(field(r->member_type, 8));
  if (store::trim(type).empty()) type = "DATA    ";
  if (type != "DATA    ") return ds::kNotAvailable;  // views open through the view engine
  lib::library* l = lib::find(libref);
  if (!l) return ds::kNoLibrary;
  uint32_t mode = r->open_flags;
  if (l->dbms && is_output(mode)) return lib::refuse_dbms_definition(l, name);
  // A DBMS library's table is read into its store at open: that writes there.
  bool writes = is_output(mode) || access_of(mode) != 0 || l->dbms;
  MDB_txn* txn = nullptr;
  code = lib::acquire(l, &txn, writes ? lib::access::write : lib::access::read);
  if (code < 0) return code;
  const bool described = l->dbms && !table::in_use(l, type, name);
  if (described && (code = table::load_dbms_member(l, txn, name)) < 0) {
    lib::release(l);
    return code;
  }
  auto t = std::make_unique<open_table>();
  t->lib = l;
  t->libref = libref;
  t->txn = txn;
  t->txn_epoch = l->epoch;
  t->txn_read_only = !l->txn_writes;
  if (is_output(mode)) {
    t->output = true;
    t->st = std::make_shared<table::state>();
    t->st->lib = l;
    t->st->pending = true;
    t->st->aborts_seen = l->aborts;
    auto& m = t->st->meta;
    code = store::new_id(txn, l, &m.id);
    m.type = type;
    m.name = name;
    m.created = m.modified = store::now_datetime();
  } else {
    t->st = table::attach(l, txn, type, name, &code);
    // A view of a library whose views the view engine reads: SQL does not expand it, and
    // the handle reads and changes it through the engine.
    if (code == ds::kNoMember && (lib::view_attributes(libref) & 0x20) != 0) {
      code = table::open_view(l, txn, libref, name, mode, access_of(mode), &t);
      if (code == 0) {
        put_field(r->libref, 8, libref);
        r->name_length = static_cast<int16_t>(name.size());
        put_field(r->name, 32, name);
        std::memcpy(r->member_type, "VIEW    ", 8);  // definitions that need a table refuse it
        *out = &t.release()->h;
        return 0;
      }
    }
  }
  if (code < 0) {
    lib::release(l);
    return code;
  }
  auto& h = t->h;
  if (described) t->st->dbms_rows_pending = t->st->dbms_count_pending = true;
  t->dbms_high_set = !t->st->dbms_rows_pending;
  // A table of a DBMS library takes DBKEY key lists until its rows are read.
  if (l->dbms) h.capability[4] |= 0x01;
  std::memcpy(h.tag, "QENDSH  ", 8);
  h.read = table::read_method;
  h.add = table::add_method;
  h.fetch = table::fetch_method;
  h.open_mode = mode;
  h.access = access_of(mode);
  t->rid.assign(8, 0);
  h.rid = t->rid.data();
  h.rid_length = 8;
  t->record.assign(static_cast<size_t>(t->st->meta.record_length) + 8, 0);
  h.record = t->record.data();
  h.record_length = t->st->meta.record_length;
  t->high = t->st->meta.next_rid - 1;
  h.host = t.get();
  put_field(r->libref, 8, libref);
  r->name_length = static_cast<int16_t>(name.size());
  put_field(r->name, 32, name);
  std::memcpy(r->member_type, type.data(), 8);
  *out = &t.release()->h;
  return 0;
}

int32_t put_in_place(open_table& t) {
  auto& s = *t.st;
  store::member_meta old;
  int32_t code = store::read_member(t.txn, t.lib, s.meta.type, s.meta.name, &old);
  if (code == 0) {
    // Tables whose foreign keys refer to the old member would be left without a parent,
    // unless the new member takes their references over (a rebuilt table: ALTER TABLE).
    for (auto& r : old.referrers) {
      if (r.libref == t.lib->libref && r.member == old.name) continue;
      bool carried = false;
      for (auto& n : s.meta.referrers)
        carried = carried || (n.libref == r.libref && n.member == r.member && n.constraint == r.constraint);
      if (!carried)
        return table::refuse(ds::kRestricted, table::table_name(t.lib->libref, old) +
                                                  " cannot be replaced: foreign keys of other tables refer to it.");
    }
    s.meta.created = old.created;
    code = store::remove_member(t.txn, t.lib, old);
  } else if (code == ds::kNoMember) {
    code = 0;
  }
  if (code < 0) return code;
  s.pending = false;
  s.meta.modified = store::now_datetime();
  code = store::write_member(t.txn, t.lib, s.meta);
  if (code == 0) table::install(t.st);
  if (code == 0 && s.meta.type == "DATA    ") set_last_name(t.lib->libref, s.meta.name);
  return code;
}

int32_t xoclose_impl(ds::handle* h, int32_t flags) {
  open_table* t = table::of(h);
  if (!t) return ds::kBadArgument;
  int32_t code = table::ensure(*t);
  bool discard = flags & (ds::kCloseDiscard | ds::kCloseDiscard2 | ds::kCloseAbandon);
  if (t->view) {
    code = table::view_close(*t, flags);
  } else if (code == 0) {
    if (t->output) {
      code = discard ? store::drop_data(t->txn, t->lib, t->st->meta.id) : put_in_place(*t);
      if (code < 0 && !discard) store::drop_data(t->txn, t->lib, t->st->meta.id);
    } else {
      if ((flags & ds::kCloseAbandon) && t->h.access) lib::doom(t->lib);
      if (t->st->dirty) t->st->meta.modified = store::now_datetime();
      code = table::flush(*t->st, t->txn);
    }
  }
  if (code < 0) lib::doom(t->lib);  // a close that failed half-way keeps nothing
  // The installed WHERE is the handle's own copy: it goes with the handle, also when a
  // scan failed before it could take its condition back.
  if (h->where_installed != nullptr) sqwfree(h->where_installed);
  int32_t rc = lib::release(t->lib);
  if (code == 0) code = rc;
  delete t;
  return code;
}

int32_t xoreopn_impl(ds::handle* h, uint32_t mode) {
  open_table* t = table::of(h);
  if (!t) return ds::kBadArgument;
  if (t->output && !is_output(mode)) return ds::kNotAvailable;
  if (t->view) {
    int32_t code = table::view_reopen(*t, mode);
    if (code < 0) return code;
    h->open_mode = mode;
    h->access = access_of(mode);
    return 0;
  }
  int32_t code = table::ensure(*t);
  if (code < 0) return code;
  h->open_mode = mode;
  h->access = t->output ? 0x1 : access_of(mode);
  t->next = table::next_read::first;
  t->current = 0;
  t->key_active = false;
  t->high = t->st->meta.next_rid - 1;
  h->record_number = 0;
  return 0;
}

// Data-set options: IDXNAME=, IDXWHERE= and CNTLLEV= are understood; any other option is
// refused rather than silently ignored.
int32_t xhopt_impl(int32_t, const char* options, ds::open_request* r, int32_t) {
  if (!options || !r) return ds::kBadArgument;
  std::string text(options);
  size_t i = 0;
  auto skip = [&] { while (i < text.size() && (text[i] == ' ' || text[i] == ',')) ++i; };
  for (skip(); i < text.size(); skip()) {
    size_t eq = text.find('=', i);
    if (eq == std::string::npos) return ds::kNotAvailable;
    std::string key = store::upper(store::trim(text.substr(i, eq - i)));
    size_t end = eq + 1;
    while (end < text.size() && text[end] == ' ') ++end;
    size_t vstart = end;
    while (end < text.size() && text[end] != ' ' && text[end] != ',') ++end;
    std::string value = text.substr(vstart, end - vstart);
    i = end;
    if (key == "IDXNAME") {
      if (!valid_member_name(value)) return ds::kBadName;
      r->index_name_length = static_cast<int16_t>(value.size());
      put_field(r->index_name, 32, store::upper(value));
    } else if (key == "IDXWHERE") {
      std::string v = store::upper(value);
      if (v != "YES" && v != "NO") return ds::kBadArgument;
      r->index_use = v == "YES" ? 1 : 2;
    } else if (key == "CNTLLEV") {
      std::string v = store::upper(value);
      if (v != "MEM" && v != "REC" && v != "LIB") return ds::kBadArgument;
    } else {
      return ds::kNotAvailable;
    }
  }
  return 0;
}

int32_t xostmt_impl(int32_t operation) {
  switch (operation) {
    case 1: return begin_statement();
    case 2: return end_statement(true);
    case 3: return end_statement(false);
    case 4:
      if (lib::in_statement()) hold_change_notes();
      return 0;
    default: return ds::kBadArgument;
  }
}

registrar reg([] {
  QEN_PROVIDE(xoopen, &xoopen_impl);
  QEN_PROVIDE(xoclose, &xoclose_impl);
  QEN_PROVIDE(xoreopn, &xoreopn_impl);
  QEN_PROVIDE(xhopt, &xhopt_impl);
  QEN_PROVIDE(xostmt, &xostmt_impl);
});

}  // namespace
}  // namespace qen::host::dsv
