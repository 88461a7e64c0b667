// Members of a library: existence (xdfxst2), deletion (xddel2) and rename (xdren2).
//
// Decision: xddel2 takes (environment, name block, options, 0, 0, generation) as the
// DROP statements pass it; generations are not kept, so every generation code names the
// one member. A member that a handle has open is not deleted or renamed (lock refused);
// a table that foreign keys refer to is not deleted (restricted).
#include <cstring>

#include "host/abi/m039_members.h"
#include "host/abi/m470_rename.h"
#include "host/dataset/refusal.h"
#include "host/dataset/table.h"
#include "host/kernel/kernel.h"
#include "host/library/dbms_library.h"

namespace qen::host::table {
namespace {

constexpr int32_t kMemberExists = static_cast<int32_t>(0x8001F868u);

struct named {
  lib::library* l = nullptr;
  std::string name, type;
};

int32_t resolve(const ds::name_block* b, named* out) {
  if (!b) return ds::kBadArgument;
  std::string libref = store::trim(std::string_view(b->libref, 8));
  if (libref.empty()) libref = "WORK";
  if (!valid_libref(libref)) return ds::kBadName;
  if (b->name_length <= 0 || b->name_length > 32) return ds::kBadName;
  out->name = store::upper(store::trim(std::string_view(b->name, b->name_length)));
  if (!valid_member_name(out->name)) return ds::kBadName;
  out->type = store::type8(std::string_view(b->member_type, 8));
  if (store::trim(out->type).empty()) out->type = "DATA    ";
  out->l = lib::find(libref);
  return out->l ? 0 : ds::kNoLibrary;
}

// The statement transaction of a library for one member operation.
struct txn_scope {
  lib::library* l;
  MDB_txn* txn = nullptr;
  int32_t code;
  txn_scope(lib::library* lib, lib::access a) : l(lib) { code = lib::acquire(l, &txn, a); }
  ~txn_scope() {
    if (code >= 0) lib::release(l);
  }
};

int32_t xdfxst2_impl(void*, const ds::name_block* b) {
  named n;
  int32_t code = resolve(b, &n);
  if (code < 0) return code;
  if (n.l->dbms) {
    // A DBMS library's tables are the database's.
    std::string name;
    return n.type == "DATA    " ? lib::dbms_table_name(*n.l, n.name, &name) : ds::kNoMember;
  }
  txn_scope s(n.l, lib::access::read);
  if (s.code < 0) return s.code;
  store::member_meta m;
  return store::read_member(s.txn, n.l, n.type, n.name, &m);
}

// Foreign keys of a member that goes away or changes its name: the parent's notes of
// it are dropped (new_name empty) or follow it; referring tables follow a parent's rename.
int32_t fix_references(named& n, store::member_meta& m, const std::string& new_name) {
  for (auto& c : m.constraints) {
    if (c.type != 16) continue;
    if (c.ref_libref == n.l->libref && c.ref_member == m.name) {
      if (!new_name.empty()) c.ref_member = new_name;
      continue;
    }
    borrowed parent;
    if (parent.open(c.ref_libref, c.ref_member) < 0) continue;
    auto& refs = parent.st->meta.referrers;
    for (size_t j = 0; j < refs.size(); ++j)
      if (refs[j].libref == n.l->libref && refs[j].member == m.name && refs[j].constraint == c.name) {
        if (new_name.empty()) refs.erase(refs.begin() + static_cast<long>(j));
        else refs[j].member = new_name;
        break;
      }
    parent.st->dirty = true;
  }
  for (auto& r : m.referrers) {
    if (r.libref == n.l->libref && r.member == m.name) {
      if (!new_name.empty()) r.member = new_name;
      continue;
    }
    borrowed child;
    if (child.open(r.libref, r.member) < 0) continue;
    for (auto& c : child.st->meta.constraints)
      if (c.type == 16 && c.name == r.constraint) c.ref_member = new_name;
    child.st->dirty = true;
  }
  return 0;
}

bool foreign_referrers(const named& n, const store::member_meta& m) {
  for (auto& r : m.referrers)
    if (!(r.libref == n.l->libref && r.member == m.name)) return true;
  return false;
}

int32_t xddel2_impl(void*, const ds::name_block* b, const void*, int32_t, int32_t, int32_t) {
  named n;
  int32_t code = resolve(b, &n);
  if (code < 0) return code;
  if ((code = lib::refuse_dbms_definition(n.l, n.name)) < 0) return code;
  txn_scope s(n.l, lib::access::write);
  if (s.code < 0) return s.code;
  if (in_use(n.l, n.type, n.name)) return ds::kLockRefused;
  store::member_meta m;
  code = store::read_member(s.txn, n.l, n.type, n.name, &m);
  if (code == ds::kNoMember) {
    // DROP TABLE of a view or DROP VIEW of a table: say which statement deletes it.
    const bool table = n.type == "DATA    ";
    store::member_meta other;
    if ((table || n.type == "VIEW    ") &&
        store::read_member(s.txn, n.l, table ? "VIEW    " : "DATA    ", n.name, &other) == 0)
      return refuse(code, table_name(n.l->libref, other) +
                              (table ? " is a view, not a table: DROP VIEW deletes it." : " is a table, not a view: DROP TABLE deletes it."));
  }
  if (code < 0) return code;
  if (foreign_referrers(n, m))
    return refuse(ds::kRestricted,
                  table_name(n.l->libref, m) + " cannot be deleted: foreign keys of other tables refer to it.");
  fix_references(n, m, "");
  return store::remove_member(s.txn, n.l, m);
}

int32_t xdren2_impl(const ds::name_block* b, const char* new_name, int32_t new_length, int32_t,
                    const void*) {
  named n;
  int32_t code = resolve(b, &n);
  if (code < 0) return code;
  if (!new_name || new_length <= 0 || new_length > 32) return ds::kBadName;
  std::string to = store::upper(store::trim(std::string_view(new_name, new_length)));
  if (!valid_member_name(to)) return ds::kBadName;
  if ((code = lib::refuse_dbms_definition(n.l, n.name)) < 0) return code;
  txn_scope s(n.l, lib::access::write);
  if (s.code < 0) return s.code;
  if (in_use(n.l, n.type, n.name) || in_use(n.l, n.type, to)) return ds::kLockRefused;
  store::member_meta m, other;
  code = store::read_member(s.txn, n.l, n.type, n.name, &m);
  if (code < 0) return code;
  if (store::read_member(s.txn, n.l, n.type, to, &other) == 0) return kMemberExists;
  fix_references(n, m, to);
  std::string key = store::member_key(m.type, m.name);
  MDB_val k{key.size(), key.data()};
  int rc = mdb_del(s.txn, n.l->members, &k, nullptr);
  if (rc != 0) return lib::store_code(rc);
  m.name = to;
  m.modified = store::now_datetime();
  return store::write_member(s.txn, n.l, m);
}

registrar reg([] {
  QEN_PROVIDE(xdfxst2, &xdfxst2_impl);
  QEN_PROVIDE(xddel2, &xddel2_impl);
  QEN_PROVIDE(xdren2, &xdren2_impl);
});

}  // namespace
}  // namespace qen::host::table
