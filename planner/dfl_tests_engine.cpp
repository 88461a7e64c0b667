// The construct and engine tests of the data-flow pass: constant and CALCULATED
// expressions, correlated columns, and whether the external DBMS behind a table can
// evaluate a construct or the host must.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m037_services.h"
#include "planner/dfl_tests.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltype.h"

namespace {

constexpr uint32_t kCalculated = 0x40;
constexpr uint32_t kCorrelated = 0x2;

const sql_symbol* sym_of(const sql_node* n) {
  return n != nullptr && n->kind == NK_SYM ? as_sym(n)->symbol : nullptr;
}

// Compares exactly eight bytes with no terminator, so a name passed in must be padded with blanks
// to eight, as in "DB2     ".
bool engine_is(const ds_ref* r, const char* name) { return std::memcmp(r->engine, name, 8) == 0; }

// The database-interface engines and the host's native ones (the push-down's lists).
bool dbi_engine(const ds_ref* r) {
  static const char* const names[] = {"DB2     ", "MYSQL   ", "ORACLE  ", "TERADATA", "OLEDB   ",
                                      "ODBC    ", "SYBASE  ", "INFORMIX", "NETEZZA ", "NEOVIEW "};
  for (const char* n : names)
    if (engine_is(r, n)) return true;
  return false;
}
bool native_engine(const ds_ref* r) { return engine_is(r, "QENDSV  ") || engine_is(r, "QENBASE "); }

// Returns the first table reference, in the order of the control block's list, that passes both
// the tag test against the node and `test`. For a node that uses several matching tables, the list
// order and not the order in the tree decides which is returned. A null node gives null.
template <typename Test>
ds_ref* first_used(SQLGCB* gcb, const sql_node* node, Test test) {
  if (node == nullptr) return nullptr;
  for (ds_ref* r = gcb->ds_list_head; r != nullptr; r = r->next)
    if (xowxtgc(&node->tags, &r->tags) && test(r)) return r;
  return nullptr;
}

}  // namespace

// Every node must be a literal or lie in the ARLO to ARHI range, so 2 + 3 passes while a column or
// a function call anywhere in the tree fails. A null expression is not constant.
int32_t isaConstExpr(SQLGCB* gcb, sql_node* expression) {
  if (expression == nullptr) return 0;
  for (tree_walk w(gcb, expression, TRAV_PRE); sql_node* n = w.next();)
    if (n->kind != NK_LITN && n->kind != NK_LITC && !kind_in(n->kind, NK_ARLO, NK_ARHI)) return 0;
  return 1;
}

// Looks at the leaves of this expression only. A CALCULATED reference inside the definition of an
// alias used here is not seen; findCalcAlias follows those.
int32_t isaCalcExpr(SQLGCB* gcb, sql_node* expression) {
  if (expression == nullptr) return 0;
  for (tree_walk w(gcb, expression, TRAV_PRE); sql_node* n = w.next();)
    if (n->kind == NK_SYM && (as_sym(n)->flags & kCalculated)) return 1;
  return 0;
}

int32_t isaCorrSym(SQLGCB* gcb, sql_node* tree, const sql_node* sym) {
  const sql_symbol* s = sym_of(sym);
  if (tree == nullptr || s == nullptr) return 0;
  for (tree_walk w(gcb, tree, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind != NK_SUBC) continue;
    // Child 0 of a SUBC is not compared; the symbols tested start at child 1.
    for (int32_t i = 1; i < type_child_count(n); ++i)
      if (sym_of(type_child(n, i)) == s) return 1;
  }
  return 0;
}

ds_ref* findDBIEng(SQLGCB* gcb, const sql_node* node) { return first_used(gcb, node, dbi_engine); }

int32_t stepUsesDBIEng(SQLGCB* gcb, const sql_node* step) { return findDBIEng(gcb, step) != nullptr; }

ds_ref* findPLOVEng(SQLGCB* gcb, const sql_node* node) {
  return first_used(gcb, node, [](const ds_ref* r) { return engine_is(r, "QENPLOV "); });
}

// The first V or M symbol whose table reference has a handle settles the answer, and later columns
// are not looked at. One without a table or a handle settles nothing and the walk goes on.
int32_t isaDBISymbol(SQLGCB* gcb, sql_node* expression) {
  if (expression == nullptr) return 0;
  int32_t result = 0;
  for (tree_walk w(gcb, expression, TRAV_POST); sql_node* n = w.next();) {
    const sql_symbol* s = sym_of(n);
    if (s == nullptr) continue;
    if (s->kind == SYMK_V || s->kind == SYMK_M) {
      const auto* r = static_cast<const ds_ref*>(s->owner);
      if (r != nullptr && r->handle != nullptr) return dbi_engine(r) ? 1 : 0;
    } else if (s->kind == SYMK_A) {
      // An alias gives only a provisional answer, from its definition: a later alias replaces it
      // and a later column with an open table overrides it.
      result = isaDBISymbol(gcb, static_cast<sql_node*>(s->owner));
    }
  }
  return result;
}

// No engine of ours publishes a list of functions that its DBMS evaluates, so none is
// accepted; a DBMS engine that carries one answers through its table handle.
int32_t isaIPFunc(const ds_ref* table, const char*, int32_t) {
  if (table == nullptr || !dbi_engine(table)) return 0;
  return 0;
}

// Answers 1 for whatever it has no objection to: a node that is not a function call, a name that
// is not an F symbol, or a call that touches no external DBMS table. The remaining calls are put
// to isaIPFunc.
int32_t isaOkFunc(SQLGCB* gcb, const sql_node* node) {
  if (node == nullptr || node->kind != NK_FLST) return 1;
  const sql_node* name = type_child(node, 0);
  const sql_symbol* f = sym_of(name);
  if (f == nullptr || f->kind != SYMK_F) return 1;
  const ds_ref* r = findDBIEng(gcb, node);
  if (r == nullptr || native_engine(r)) return 1;
  return isaIPFunc(r, f->name, f->name_length) ? 1 : 0;
}

// Tests whether an alias hides a function call that isaOkFunc turns down. Correlated references
// and symbols without a definition answer 0. Aliases used within the definition are not followed
// in turn.
int32_t isaQENism(SQLGCB* gcb, const sql_node* sym, const sql_symbol* symbol) {
  if (sym == nullptr || sym->kind != NK_SYM || (as_sym(sym)->flags & kCorrelated)) return 0;
  if (symbol == nullptr || symbol->kind != SYMK_A || symbol->owner == nullptr) return 0;
  for (tree_walk w(gcb, static_cast<sql_node*>(symbol->owner), TRAV_PRE); sql_node* n = w.next();)
    if (n->kind == NK_FLST && isaOkFunc(gcb, n) <= 0) return 1;
  return 0;
}
