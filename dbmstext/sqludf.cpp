// `sqludf` (export slot 11): whether a function the host does not know is a function of
// the external database that serves the call. The typing pass asks it when the host's own
// function lookup fails. The serving table is the table of the call's first column
// argument, or else the first table of the FROM of the query block around the call; when
// that table is read through an external database's engine, the database's function map
// (the dialect the engine hands out when connected) is searched for the name exactly as
// written, bytewise, so that a name differing only in case is not the database's.
//
// A database function is typed as a number; the caller counts it, and a statement holding
// one must be run by the database, since the host has no code for it.
#include <cstring>
#include <vector>

#include "dbmstext/txt2.h"
#include "host/abi/m038_functions.h"
#include "host/abi/m039_dbms.h"
#include "records/dbms_engine.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "records/sqlgcb.h"

namespace {

constexpr int32_t kNotFound = static_cast<int32_t>(0x80000000u);

// The path from `n` down to `target` (both included), or false when it is not below.
bool path_to(sql_node* n, const sql_node* target, std::vector<sql_node*>* path) {
  if (n == nullptr) return false;
  path->push_back(n);
  if (n == target) return true;
  const int32_t count = dbtext::kid_count(n);
  for (int32_t i = 0; i < count; ++i)
    if (path_to(dbtext::kid(n, i), target, path)) return true;
  path->pop_back();
  return false;
}

// The first table leaf of a FROM clause: the leaf itself, an aliased one, or the first of
// a FROM list.
const ds_ref* from_table(sql_node* from) {
  for (int32_t guard = 0; from != nullptr && guard < 4; ++guard) {
    if (from->kind == NK_TABL) return as_tabl(from)->ref;
    if (from->kind == NK_ALIA || from->kind == NK_FROM) from = dbtext::kid(from, 0);
    else if (from->kind == NK_SRC) from = dbtext::kid(from, 1);
    else return nullptr;
  }
  return nullptr;
}

// The table that serves the call.
const ds_ref* serving_table(SQLGCB* gcb, sql_node* call) {
  const int32_t n = dbtext::kid_count(call);
  for (int32_t i = 1; i < n; ++i) {
    sql_node* a = dbtext::kid(call, i);
    if (a == nullptr || a->kind != NK_SYM || as_sym(a)->symbol == nullptr) continue;
    const sql_symbol* s = as_sym(a)->symbol;
    if (s->kind == SYMK_V && s->owner != nullptr) return static_cast<const ds_ref*>(s->owner);
  }
  std::vector<sql_node*> path;
  if (!path_to(gcb->current_stmt, call, &path)) return nullptr;
  for (size_t i = path.size(); i-- > 0;)
    if (path[i]->kind == NK_SLCT || path[i]->kind == NK_SELU) return from_table(dbtext::kid(path[i], 1));
  return nullptr;
}

// The engines of external databases, by their 8-character names.
bool external_engine(const char* engine) {
  static const char* const kEngines[] = {"DB2     ", "MYSQL   ", "ORACLE  ", "TERADATA", "OLEDB   ",
                                         "ODBC    ", "SYBASE  ", "INFORMIX", "NETEZZA ", "NEOVIEW "};
  for (const char* e : kEngines)
    if (std::memcmp(engine, e, 8) == 0) return true;
  return false;
}

// Whether the function map of the library's database holds the name as written.
bool in_function_map(SQLGCB* gcb, const ds_ref* table, const char* name, int32_t length) {
  dbms_module* module = nullptr;
  if (yhlload(table->libref, 1, &module) < 0 || module == nullptr) return false;
  bool found = false;
  if (module->connect != nullptr) {
    dbms_connection link{};
    std::memcpy(link.tag, "SQPCONN!", 8);
    link.module = module;
    link.dbms_name_length = module->dbms_name_length;
    std::memcpy(link.dbms_name, module->dbms_name, sizeof link.dbms_name);
    link.environment = gcb->host_task;
    dbms_caps caps{};
    if (module->connect(&link, nullptr, &caps, 1) >= 0 && caps.capabilities != nullptr) {
      const dbms_capabilities* c = caps.capabilities;
      for (int32_t i = 0; !found && c->functions != nullptr && i < c->function_count; ++i) {
        const fnmap_entry& e = c->functions[i];
        found = e.host_name_len == length && length <= static_cast<int32_t>(sizeof e.host_name) &&
                std::memcmp(e.host_name, name, static_cast<size_t>(length)) == 0;
      }
      if (module->control != nullptr) module->control(11, &caps);
    }
  }
  yhlunld(module);
  return found;
}

}  // namespace

int32_t sqludf(SQLGCB* gcb, sql_node* call, const char* name, int32_t length, qen::function_descriptor* descriptor) {
  if (gcb == nullptr || call == nullptr || name == nullptr || length <= 0 || descriptor == nullptr) return kNotFound;
  const ds_ref* table = serving_table(gcb, call);
  if (table == nullptr || table->handle == nullptr || !external_engine(table->engine)) return kNotFound;
  if (!in_function_map(gcb, table, name, length)) return kNotFound;
  descriptor->min_args = 0;
  descriptor->max_args = 0;
  descriptor->flags = 0;
  return 0;
}
