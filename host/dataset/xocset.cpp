// Integrity constraints of a table (xocset): add one, delete one by name, list them,
// copy a list to a rebuilt table.
//
// A constraint is kept in the table's description. UNIQUE and PRIMARY KEY are backed by
// a unique index under the constraint's name, a FOREIGN KEY by an index on its columns
// (so the parent's delete and update actions find the referring rows); the parent keeps
// a note of each table that refers to it. A constraint is refused when the rows already
// stored break it. UNIQUE does not compare keys that have a missing part; PRIMARY KEY
// columns may not be missing at all.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/abi/m037_services.h"
#include "host/abi/m205_index.h"
#include "host/dataset/refusal.h"
#include "host/dataset/table.h"
#include "host/kernel/kernel.h"
#include "host/library/dbms_library.h"

namespace qen::host::table {
namespace {

using ds::kConstraintExists;
// The value has its top bit set, so it is negative as an int32_t and the callers' code < 0 tests
// treat it as a failure.
constexpr int32_t kNoMemory = static_cast<int32_t>(0x80000803u);

// A null pointer or a length of zero or less gives an empty string, which is how add sees a
// constraint without a name.
std::string text(const char* p, int32_t n) { return p && n > 0 ? std::string(p, n) : std::string(); }

// Numbers are tried from 1 until a name is free, so a second unnamed UNIQUE constraint becomes
// _UN0002_ while _UN0001_ is in use. Type 16 takes the final FK branch.
std::string made_name(const store::member_meta& m, int32_t type) {
  const char* tag = type == 1 ? "UN" : type == 2 ? "CK" : type == 4 ? "NM" : type == 8 ? "PK" : "FK";
  for (int n = 1;; ++n) {
    // The largest int has ten digits, which makes 14 characters and a terminator, so the name
    // always fits.
    char buf[16];
    std::snprintf(buf, sizeof buf, "_%s%04d_", tag, n);
    bool used = false;
    for (auto& c : m.constraints)
      if (c.name == buf) used = true;
    // Index names count as used too, because add gives the index behind a constraint the
    // constraint's own name.
    for (auto& x : m.indexes)
      if (x.name == buf) used = true;
    if (!used) return buf;
  }
}

// Every stored record of the table, for checks of a new constraint.
template <class F>
int32_t each_row(open_table& t, F f) {
  auto& m = t.st->meta;
  MDB_cursor* c = nullptr;
  int rc = mdb_cursor_open(t.txn, t.lib->rows, &c);
  if (rc != 0) return lib::store_code(rc);
  // A row key is 16 bytes, the table id and then the record id, both big-endian. The rows of one
  // table therefore lie together, and seeking record id 0 lands on the first of them.
  uint8_t start[16];
  store::row_key(start, m.id, 0);
  MDB_val k{16, start}, v;
  // The rows are copied out and the cursor is closed before f runs, so f does not depend on
  // pointers into the store's pages. The price is memory for the whole table at once.
  std::vector<std::string> rows;
  for (rc = mdb_cursor_get(c, &k, &v, MDB_SET_RANGE); rc == 0; rc = mdb_cursor_get(c, &k, &v, MDB_NEXT)) {
    if (k.mv_size != 16 || store::get_be64(static_cast<const uint8_t*>(k.mv_data)) != m.id) break;
    rows.emplace_back(static_cast<const char*>(v.mv_data), v.mv_size);
  }
  mdb_cursor_close(c);
  for (auto& r : rows) {
    // A stored row may be shorter than the record. It is filled with zero bytes so that f can read
    // each column at its offset.
    r.resize(m.record_length, '\0');
    int32_t code = f(reinterpret_cast<const uint8_t*>(r.data()));
    // Only a negative code stops the walk; f returns 0 to go on to the next row.
    if (code < 0) return code;
  }
  return 0;
}

int32_t check_missing(open_table& t, const store::constraint_def& c) {
  auto& m = t.st->meta;
  return each_row(t, [&](const uint8_t* rec) {
    // Column numbers count from 1, so column 3 is m.vars[2]. The first missing value found ends
    // the check, and the refusal names its column.
    for (int32_t v : c.vars)
      if (store::part_missing(m.vars[v - 1], rec + m.vars[v - 1].offset))
        return refuse(ds::kNotNull, table_name(t.lib->libref, m), c,
                      "refused a missing value of column " + m.vars[v - 1].name);
    return 0;
  });
}

// The constraint is built in a local and joins the table's list only after the checks for its type
// have passed, so a refusal leaves the list as it was.
int32_t add(open_table& t, ds::constraint_record* r) {
  auto& m = t.st->meta;
  store::constraint_def c;
  c.type = r->type;
  // Names are stored in upper case, and remove raises its argument the same way, so a lookup does
  // not depend on how the caller wrote the name.
  c.name = store::upper(text(r->name, r->name_length));
  if (c.name.empty()) c.name = made_name(m, c.type);
  else if (!valid_member_name(c.name)) return ds::kBadName;
  for (auto& o : m.constraints)
    if (o.name == c.name) return kConstraintExists;
  // Bit 0x200 is not stored: flags of 0x201 are kept as 0x1.
  c.flags = r->flags & ~0x200u;
  c.message = text(r->message, r->message_length);
  c.on_delete = r->on_delete;
  c.on_update = r->on_update;
  // For type 2 the columns pointer leads to a check form, not to column numbers, so these tests
  // cover the other types only. They must come before the switch, which uses v - 1 as an index
  // without testing it again.
  if (c.type != 2) {
    if (r->count <= 0 || r->count > 16 || !r->columns) return ds::kBadArgument;
    auto* vars = static_cast<const int32_t*>(r->columns);
    c.vars.assign(vars, vars + r->count);
    for (int32_t v : c.vars)
      if (v < 1 || v > static_cast<int32_t>(m.vars.size())) return ds::kNoVariable;
  }
  int32_t code = 0;
  switch (c.type) {
    case 4:
      code = check_missing(t, c);
      break;
    case 2: {
      auto* form = static_cast<const sqlsvc::check_form*>(r->columns);
      // The tag and the length are tested before any byte of the condition is copied.
      if (!form || std::memcmp(form->tag, "QCHK", 4) != 0 || form->length <= 0) return ds::kBadArgument;
      c.check.assign(reinterpret_cast<const char*>(form->bytes), form->length);
      code = each_row(t, [&](const uint8_t* rec) {
        // The condition is evaluated against a handle, so each row gets a temporary one. It shares
        // the library, transaction and state of t but has its own record and record id, which
        // leaves the caller's current record untouched.
        open_table probe;
        probe.lib = t.lib;
        probe.txn = t.txn;
        probe.st = t.st;
        probe.record.assign(rec, rec + m.record_length);
        probe.record.resize(m.record_length + 8, 0);
        probe.rid.assign(8, 0);
        probe.h.record = probe.record.data();
        probe.h.rid = probe.rid.data();
        probe.h.host = &probe;
        int32_t holds = evaluate_condition(c.check.data(), static_cast<int32_t>(c.check.size()),
                                           &probe.h, probe.record.data());
        if (holds < 0) return holds;
        // A negative result is an evaluation error and has already been passed on; here zero means
        // the row breaks the condition and anything else lets it through.
        return holds ? 0 : refuse(ds::kCheckFailed, table_name(t.lib->libref, m), c, "refused a stored row");
      });
      break;
    }
    case 1:
    case 8: {
      if (c.type == 8) {
        for (auto& o : m.constraints)
          if (o.type == 8) return ds::kSecondPrimaryKey;
        // This comes before the index is built because the type 8 index lacks kIndexMissingFree,
        // the flag that only UNIQUE gets.
        code = check_missing(t, c);
        if (code < 0) return code;
      }
      uint32_t flags = store::kIndexUnique | store::kIndexHidden | (c.type == 1 ? store::kIndexMissingFree : 0);
      // The number is read before add_index is called, since the new index is expected to take it.
      // remove later drops the index by this number.
      c.index = m.next_index;
      code = add_index(t, c.name, flags, c.vars);
      // Both codes for a repeated key become one refusal that names the constraint. Other failures
      // pass through unchanged to the test after the switch.
      if (code == ds::kDuplicateKey || code == ds::kUniqueViolated)
        code = refuse(ds::kUniqueViolated, table_name(t.lib->libref, m), c, "refused a duplicate value");
      break;
    }
    case 16: {
      // The library field is eight characters wide and blank-padded, so it is trimmed; an
      // all-blank field means WORK.
      c.ref_libref = store::upper(store::trim(std::string_view(r->ref_libref, 8)));
      if (c.ref_libref.empty()) c.ref_libref = "WORK";
      c.ref_member = store::upper(text(r->ref_name, r->ref_name_length));
      bool self = c.ref_libref == t.lib->libref && c.ref_member == m.name;
      // Declared outside the if so that the parent stays borrowed for as long as ps is used. A
      // table that refers to itself works on its own state and opens nothing.
      borrowed parent;
      state* ps = t.st.get();
      if (!self) {
        code = parent.open(c.ref_libref, c.ref_member);
        if (code < 0) return code;
        ps = parent.st.get();
      }
      // The pointer goes into the parent's constraint list, which for a self-reference is also
      // this table's list. It stays valid because nothing is appended there until the switch is
      // done.
      const store::constraint_def* pk = nullptr;
      for (auto& o : ps->meta.constraints)
        if (o.type == 8) pk = &o;
      // A definition error, not a row that breaks the key.
      if (!pk || pk->vars.size() != c.vars.size()) return ds::kNoParentKey;
      // Columns pair by position, the first foreign column with the first key column, and only
      // their types are compared.
      for (size_t i = 0; i < c.vars.size(); ++i)
        if (ps->meta.vars[pk->vars[i] - 1].type != m.vars[c.vars[i] - 1].type) return ds::kParentKeyType;
      c.index = m.next_index;
      // This index is not unique, as several rows may refer to the same parent row.
      code = add_index(t, c.name, store::kIndexHidden, c.vars);
      if (code < 0) return code;
      // Rows already stored must have their parents.
      code = each_row(t, [&](const uint8_t* rec) { return check_parent(*t.st, t.txn, c, rec); });
      if (code < 0) {
        // The index was made before the rows were checked, so a row without a parent must take it
        // away again.
        remove_index(t, c.index);
        return code;
      }
      store::referrer f;
      f.libref = t.lib->libref;
      f.member = m.name;
      f.constraint = c.name;
      f.on_delete = c.on_delete;
      f.on_update = c.on_update;
      f.vars = c.vars;
      ps->meta.referrers.push_back(f);
      // The note changes the parent's description, so the parent is marked as well as the table
      // itself, which is marked at the end.
      ps->dirty = true;
      break;
    }
    default:
      return ds::kBadArgument;
  }
  if (code < 0) return code;
  m.constraints.push_back(std::move(c));
  t.st->dirty = true;
  return 0;
}

int32_t remove(open_table& t, ds::constraint_record* r) {
  auto& m = t.st->meta;
  std::string name = store::upper(text(r->name, r->name_length));
  for (size_t i = 0; i < m.constraints.size(); ++i) {
    store::constraint_def& c = m.constraints[i];
    if (c.name != name) continue;
    // A foreign key of the table on itself also leaves a note here, so it must be dropped before
    // the primary key.
    if (c.type == 8 && !m.referrers.empty())
      return refuse(ds::kRestricted, "The PRIMARY KEY constraint " + c.name + " of " + table_name(t.lib->libref, m) +
                                         " cannot be dropped: foreign keys refer to it.");
    if (c.index) {
      // The index goes first: if that fails, the constraint is still listed.
      int32_t code = remove_index(t, c.index);
      if (code < 0) return code;
    }
    if (c.type == 16) {
      borrowed parent;
      state* ps = t.st.get();
      if (!(c.ref_libref == t.lib->libref && c.ref_member == m.name)) {
        int32_t code = parent.open(c.ref_libref, c.ref_member);
        // A parent that cannot be opened does not stop the drop; the search for its note is
        // skipped.
        ps = code < 0 ? nullptr : parent.st.get();
      }
      if (ps) {
        auto& refs = ps->meta.referrers;
        // The constraint name is part of the match because one table may have several foreign keys
        // to the same parent.
        for (size_t j = 0; j < refs.size(); ++j)
          if (refs[j].libref == t.lib->libref && refs[j].member == m.name && refs[j].constraint == c.name) {
            refs.erase(refs.begin() + static_cast<long>(j));
            break;
          }
        ps->dirty = true;
      }
    }
    // The erase ends the life of the reference c, so it follows the last use of c, and the loop is
    // left at once.
    m.constraints.erase(m.constraints.begin() + static_cast<long>(i));
    t.st->dirty = true;
    return 0;
  }
  return ds::kNotAvailable;
}

// The string belongs to t.texts, so the pointer is good only while the string stays there.
const char* keep(open_table& t, const std::string& s) {
  t.texts.push_back(s);
  return t.texts.back().c_str();
}

// The memory is zeroed, which leaves the next pointers of new records null, and t.blocks keeps the
// pointer, so callers do not free it. Null means the allocation failed.
void* block(open_table& t, size_t size) {
  void* p = std::calloc(1, size);
  if (p) t.blocks.push_back(p);
  return p;
}

int32_t fill(open_table& t, const store::constraint_def& c, ds::constraint_record* r) {
  auto& m = t.st->meta;
  ds::handle* h = &t.h;
  // This also clears next, so a record must be filled before its successor is linked to it, as
  // list does.
  std::memset(r, 0, sizeof *r);
  r->type = c.type;
  r->h = h;
  r->request = 16;
  r->name = keep(t, c.name);
  r->name_length = static_cast<int16_t>(c.name.size());
  if (c.type == 2) {
    auto* form = static_cast<sqlsvc::check_form*>(block(t, sizeof(sqlsvc::check_form) + c.check.size()));
    if (!form) return kNoMemory;
    std::memcpy(form->tag, "QCHK", 4);
    form->length = static_cast<int32_t>(c.check.size());
    std::memcpy(form->bytes, c.check.data(), c.check.size());
    r->columns = form;
  } else {
    // The extra entry keeps the allocation from being empty and leaves a zero after the last
    // column number.
    auto* vars = static_cast<int32_t*>(block(t, sizeof(int32_t) * (c.vars.size() + 1)));
    if (!vars) return kNoMemory;
    for (size_t i = 0; i < c.vars.size(); ++i) vars[i] = c.vars[i];
    r->columns = vars;
    r->count = static_cast<int32_t>(c.vars.size());
  }
  r->on_delete = c.on_delete;
  r->on_update = c.on_update;
  if (c.type == 16) {
    // Fixed-width names are padded with blanks and carry no terminator: WORK is followed by four
    // blanks.
    std::memset(r->ref_libref, ' ', 8);
    std::memcpy(r->ref_libref, c.ref_libref.data(), c.ref_libref.size() < 8 ? c.ref_libref.size() : 8);
    r->ref_name_length = static_cast<int16_t>(c.ref_member.size());
    std::memset(r->ref_name, ' ', 32);
    std::memcpy(r->ref_name, c.ref_member.data(), c.ref_member.size());
    std::memcpy(r->ref_type, "DATA    ", 8);
  }
  if (c.type == 8) {
    // tail points at the link to set next, first r->referring and then the next field of the
    // latest entry, so the chain keeps the order of the notes without a special case for the
    // first.
    ds::referring_key** tail = &r->referring;
    for (auto& f : m.referrers) {
      auto* k = static_cast<ds::referring_key*>(block(t, sizeof(ds::referring_key)));
      if (!k) return kNoMemory;
      std::memset(k->libref, ' ', 8);
      std::memcpy(k->libref, f.libref.data(), f.libref.size() < 8 ? f.libref.size() : 8);
      k->name_length = static_cast<int16_t>(f.member.size());
      std::memset(k->name, ' ', 32);
      std::memcpy(k->name, f.member.data(), f.member.size());
      std::memset(k->constraint, ' ', 32);
      std::memcpy(k->constraint, f.constraint.data(), f.constraint.size());
      k->constraint_length = static_cast<int32_t>(f.constraint.size());
      k->on_delete = f.on_delete;
      k->on_update = f.on_update;
      auto* vars = static_cast<int32_t*>(block(t, sizeof(int32_t) * (f.vars.size() + 1)));
      if (!vars) return kNoMemory;
      for (size_t i = 0; i < f.vars.size(); ++i) vars[i] = f.vars[i];
      k->vars = vars;
      k->count = static_cast<int32_t>(f.vars.size());
      *tail = k;
      tail = &k->next;
      ++r->referring_count;
    }
  }
  r->flags = c.flags;
  if (!c.message.empty()) {
    r->message = keep(t, c.message);
    r->message_length = static_cast<int32_t>(c.message.size());
  }
  return 0;
}

int32_t list(open_table& t, ds::constraint_record* first) {
  auto& cons = t.st->meta.constraints;
  if (cons.empty()) return ds::kNoConstraints;
  ds::constraint_record* r = first;
  for (size_t i = 0; i < cons.size(); ++i) {
    if (i > 0) {
      // The caller supplies the first record only; the others are allocated here and belong to the
      // handle.
      auto* next = static_cast<ds::constraint_record*>(block(t, sizeof(ds::constraint_record)));
      if (!next) return kNoMemory;
      r->next = next;
      r = next;
    }
    int32_t code = fill(t, cons[i], r);
    if (code < 0) return code;
  }
  return 0;
}

// Copy to a rebuilt table: request 4 makes each listed constraint on the new table,
// request 8 carries the notes of the tables that refer to its primary key.
int32_t copy(open_table& t, ds::constraint_record* first, int32_t request) {
  for (ds::constraint_record* r = first; r; r = r->next) {
    if (request == 4) {
      // A copy is changed so that the caller's list keeps its own handle and flags. The texts and
      // columns it points to are shared, and add copies what it stores.
      ds::constraint_record one = *r;
      one.h = &t.h;
      one.flags &= ~0x200u;
      int32_t code = add(t, &one);
      if (code < 0) return code;
      continue;
    }
    // Only a primary key's record has referring tables; for other types the loop does not run.
    for (ds::referring_key* k = r->type == 8 ? r->referring : nullptr; k; k = k->next) {
      store::referrer f;
      // Names are brought to the form add writes, because remove compares them exactly when it
      // looks for a note.
      f.libref = store::upper(store::trim(std::string_view(k->libref, 8)));
      f.member = store::upper(text(k->name, k->name_length));
      f.constraint = store::upper(text(k->constraint, k->constraint_length));
      f.on_delete = k->on_delete;
      f.on_update = k->on_update;
      if (k->vars && k->count > 0) f.vars.assign(k->vars, k->vars + k->count);
      t.st->meta.referrers.push_back(std::move(f));
      t.st->dirty = true;
    }
  }
  return 0;
}

int32_t xocset_impl(ds::constraint_record* r) {
  if (!r) return ds::kBadArgument;
  open_table* t = of(r->h);
  if (!t) return ds::kBadArgument;
  int32_t code = ensure(*t);
  if (code < 0) return code;
  // Listing changes nothing, so request 16 skips both this refusal and the one for views.
  if (r->request != 16 && (code = lib::refuse_dbms_definition(t->lib, t->st->meta.name)) < 0) return code;
  if (r->request != 16 && (code = refuse_view_definition(*t)) < 0) return code;
  switch (r->request) {
    case 1:
      // Changing constraints needs update access, bit 0x2, or a table that is being written as
      // output.
      if (!(t->h.access & 0x2) && !t->output) return ds::kReadOnly;
      return add(*t, r);
    case 2:
      if (!(t->h.access & 0x2) && !t->output) return ds::kReadOnly;
      return remove(*t, r);
    case 4:
    case 8:
      if (!(t->h.access & 0x2) && !t->output) return ds::kReadOnly;
      return copy(*t, r, r->request);
    case 16:
      return list(*t, r);
    default:
      return ds::kNotAvailable;
  }
}

registrar reg([] { QEN_PROVIDE(xocset, &xocset_impl); });

}  // namespace
}  // namespace qen::host::table
