// sqwnew: installs a condition as the WHERE of an open table. The condition is copied
// into a program the table owns (the caller frees its own tree afterwards), with every
// column leaf bound once to its place in the record, so that the test of each record
// is only an evaluation (of the condition's flat form, when it has one: sqwflat.h).
// sqwcond is that test, for installed WHEREs and CHECK conditions.
// The handle's installed-WHERE field holds the program's private copy of the tree, so
// that the table services may also hand it to sqweval with the handle; the programs of
// the installed trees are kept by tree until sqwfree gives the tree back, and the test of
// an installed WHERE against its own table runs the program instead of looking every
// column up by name on every record.
#include "host/sqlsvc/sqwnew.h"

#include <mutex>
#include <new>
#include <vector>
#include <unordered_map>

#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqlsvc.h"
#include "host/sqlsvc/sqwflat.h"
#include "records/sql_symbol.h"

namespace qen::host::sqlsvc {

struct where_program {
  node* tree = nullptr;  // private copy (clone_tree)
  std::unordered_map<const node*, where_column> columns;
  const void* table = nullptr;  // the table the columns were bound to
  flat_form flat;               // empty when the condition has no flat form
};

namespace {

// The programs of installed WHEREs, by their tree (the handle's installed-WHERE field).
struct installed_programs {
  std::mutex lock;
  std::unordered_map<const void*, where_program*> by_tree;
  // The program found last: a scan tests every record against the same one.
  const void* last_tree = nullptr;
  where_program* last = nullptr;
};

installed_programs& installed() {
  static installed_programs programs;
  return programs;
}

}  // namespace

const where_program* installed_where(const void* tree, const ds::handle* h) {
  installed_programs& all = installed();
  std::lock_guard<std::mutex> hold(all.lock);
  if (tree != all.last_tree || all.last == nullptr) {
    auto it = all.by_tree.find(tree);
    if (it == all.by_tree.end()) return nullptr;
    all.last_tree = tree;
    all.last = it->second;
  }
  return all.last->table == h ? all.last : nullptr;
}

int32_t table_column(void* table, const node* leaf, where_column* out) {
  auto* h = static_cast<ds::handle*>(table);
  if (h == nullptr) return kWhereNoTable;
  int32_t number = 0;
  if (leaf->kind == kNAME) {
    int32_t len = 0;
    const char* name = name_text(leaf, &len);
    if (name == nullptr || len <= 0) return kWhereNoColumn;
    if (xvfind(h, name, len, &number, 0) < 0 || number <= 0) return kWhereNoColumn;
  } else if (leaf->kind == kSYM) {
    const sql_symbol* s = leaf_symbol(leaf);
    if (s == nullptr || s->kind != SYMK_V) return kWhereNoColumn;
    number = s->number;
  } else {
    return kWhereNoColumn;
  }
  ds::var_list* vars = nullptr;
  if (xvallvr(h, &vars) < 0 || vars == nullptr || number > vars->count) return kWhereNoColumn;
  const ds::var_desc& d = vars->vars[number - 1];
  out->offset = d.offset;
  out->length = d.length;
  out->type = d.type == 2 ? 2 : 1;
  if (out->offset < 0 || out->length <= 0 ||
      (h->record_length > 0 && out->offset + out->length > h->record_length))
    return kWhereNoColumn;
  return 0;
}

namespace {

int32_t program_lookup(void* context, const node* leaf, where_column* out) {
  const auto* p = static_cast<const where_program*>(context);
  auto it = p->columns.find(leaf);
  if (it == p->columns.end()) return kWhereNoColumn;
  *out = it->second;
  return 0;
}

// Binds every column leaf of the copy, left to right; the first unknown column ends the
// walk. An explicit stack: a condition can be as deep as the parser lets it be.
int32_t bind_columns(where_program* p, const node* root, void* table, column_resolver resolve) {
  std::vector<const node*> todo{root};
  std::vector<node*> kids;
  while (!todo.empty()) {
    const node* n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    if (n->kind == kNAME || n->kind == kSYM) {
      where_column col{};
      const int32_t rc = resolve ? resolve(table, n, &col) : kWhereNoColumn;
      if (rc < 0) return rc;
      p->columns[n] = col;
      continue;
    }
    kids.clear();
    append_children(n, kids);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back(*it);
  }
  return 0;
}

}  // namespace

where_program* where_build(const node* condition, void* table, column_resolver resolve,
                           int32_t* rc) {
  int32_t code = 0;
  auto* p = new (std::nothrow) where_program;
  if (p == nullptr) code = kWhereNoMemory;
  if (code == 0 && condition != nullptr) {
    p->tree = clone_tree(condition);
    if (p->tree == nullptr) code = kWhereNoMemory;
  }
  if (code == 0) {
    p->table = table;
    code = bind_columns(p, p->tree, table, resolve);
  }
  if (code == 0 && p->tree != nullptr) flat_build(p->tree, &program_lookup, p, global()->std_missing, &p->flat);
  if (code < 0) {
    where_free(p);
    p = nullptr;
  }
  if (rc) *rc = code < 0 ? code : 0;
  return p;
}

int32_t where_test(const where_program* where, const uint8_t* record) {
  if (where == nullptr || where->tree == nullptr) return 1;  // no condition: every record
  if (record != nullptr && !where->flat.ops.empty()) return flat_test(where->flat, record);
  eval_input in{where->tree, record, &program_lookup, const_cast<where_program*>(where),
                global()->std_missing};
  const eval_result r = evaluate(in);
  if (r.rc) return r.rc;
  return r.truth ? 1 : 0;
}

bool where_is_flat(const where_program* where) { return where != nullptr && !where->flat.ops.empty(); }

void where_free(where_program* where) {
  if (where == nullptr) return;
  free_clone(where->tree);
  delete where;
}

int32_t condition_test(const void* condition, int32_t length, ds::handle* h,
                       const uint8_t* record) {
  if (condition == nullptr) return 1;
  if (length < 0) return kEvalBadArgument;
  const uint8_t* rec = record ? record : (h ? h->record : nullptr);
  if (length == 0) {
    // An installed WHERE: the private tree sqwnew left in the handle, with its program.
    if (const where_program* p = installed_where(condition, h)) return where_test(p, rec);
    eval_input in{static_cast<const node*>(condition), rec, &table_column, h, global()->std_missing};
    const eval_result r = evaluate(in);
    if (r.rc) return r.rc;
    return r.truth ? 1 : 0;
  }
  // A stored CHECK condition: rebuild it, bind it to this table, test, let it go.
  int32_t rc = 0;
  node* tree = read_tree_clone(static_cast<const uint8_t*>(condition), length, &rc);
  if (tree == nullptr) return rc < 0 ? rc : kEvalBadNode;
  where_program* p = where_build(tree, h, &table_column, &rc);
  free_clone(tree);
  if (p == nullptr) return rc;
  rc = where_test(p, rec);
  where_free(p);
  return rc;
}

namespace {

// The caller has cleared the handle's earlier WHERE references. The installed WHERE is
// a private copy of the condition (the table services evaluate it with sqweval or
// sqwcond and give it back with sqwfree); every column is checked against the table
// now, so that a bad column fails the installation rather than the first read.
int32_t h_sqwnew(SQLGCB* /*gcb*/, ds::handle* h, sql_node* condition) {
  if (h == nullptr) return kWhereNoTable;
  int32_t rc = 0;
  where_program* p = where_build(condition, h, &table_column, &rc);
  if (p == nullptr) return rc;
  if (p->tree != nullptr) {
    installed_programs& all = installed();
    std::lock_guard<std::mutex> hold(all.lock);
    all.by_tree[p->tree] = p;
    all.last_tree = all.last = nullptr;
  } else {
    where_free(p);
    p = nullptr;
  }
  h->where_installed = p != nullptr ? p->tree : nullptr;
  h->flags |= ds::kFlagFilter;
  return 0;
}

int32_t h_sqwcond(const void* condition, int32_t length, ds::handle* h, const uint8_t* record) {
  return condition_test(condition, length, h, record);
}

// An installed tree goes with its program; any other tree is freed alone.
void h_sqwfree(void* where) {
  where_program* p = nullptr;
  {
    installed_programs& all = installed();
    std::lock_guard<std::mutex> hold(all.lock);
    auto it = all.by_tree.find(where);
    if (it != all.by_tree.end()) {
      p = it->second;
      all.by_tree.erase(it);
      if (all.last == p) all.last_tree = all.last = nullptr;
    }
  }
  if (p != nullptr) where_free(p);
  else free_clone(static_cast<node*>(where));
}

registrar r([] {
  QEN_PROVIDE(sqwnew, &h_sqwnew);
  QEN_PROVIDE(sqwcond, &h_sqwcond);
  QEN_PROVIDE(sqwfree, &h_sqwfree);
});

}  // namespace
}  // namespace qen::host::sqlsvc
