// Columns of the sources of a NATURAL or USING join, shared by the routines that build
// the join's equalities, its star expansion and its shared-column select items; and the
// entries of those routines that resolution calls besides the ones of rslv_later.h.
#pragma once
#include <cstdint>
#include <vector>

struct SQLGCB;
struct sql_node;
namespace qen::ds {
struct var_desc;
}
namespace qen::dict {
struct column_entry;
}

// One column of a table (TABL), a dictionary table (SOBT) or a view (VIEW, ILVW).
struct nj_column {
  sql_node* source;
  const char* name;
  int32_t length;
  bool numeric;
  bool typed;                             // false: a view's computed item, typed later
  int32_t number;                         // TABL: variable number; SOBT: its table number
  qen::ds::var_desc* desc;                // TABL
  const qen::dict::column_entry* entry;   // SOBT
  sql_node* item;                         // view: the item's SYM or name node
};

int32_t nj_join_code(const sql_node* join);
bool nj_is_join(const sql_node* n);
// NATURAL (a USING join is made one before resolution, its names kept in slot 4).
bool nj_is_natural(const sql_node* join);
// Columns of a TABL or SOBT leaf, or the named items of a resolved view, in order; false
// after a reported failure (status 0x02).
bool nj_columns(SQLGCB* gcb, sql_node* source, std::vector<nj_column>* out);
// The column sources of a join side in pre-order: tables, dictionary tables and views
// (not entered).
void nj_leaves(sql_node* side, std::vector<sql_node*>* leaves);
// The select list of a view, or null.
sql_node* nj_view_items(sql_node* view);
// The node a view's select item is referred to by (a SYM, or an ASGN's name node), or null.
sql_node* nj_view_column(sql_node* item);
// The name of a NAME, ANAM or WNAM leaf, or of a SYM's column.
bool nj_node_name(const sql_node* n, const char** text, int32_t* length);
// True when the join may share this name: any name, or only those of its USING list.
bool nj_allowed(const sql_node* join, const char* name, int32_t length);
// Makes the node the column's symbol leaf.
void nj_make_sym(SQLGCB* gcb, const nj_column& c, sql_node* node);
// A fresh SYM node of the column.
sql_node* nj_new_sym(SQLGCB* gcb, const nj_column& c);
// True when the node is a SYM of exactly that column.
bool nj_is_column(const sql_node* n, const nj_column& c);
// An ASGN named `name` (a fresh ANAM, or the given name node) whose value is an empty
// COALESCE call; arguments are appended to its child 1.
sql_node* nj_coalesce_item(SQLGCB* gcb, const char* name, int32_t length, sql_node* name_node);
// The shared-column item's COALESCE call, or null when the node is none.
sql_node* nj_coalesce_of(sql_node* item);
// Message 407 when the two columns differ in type; true when they agree.
bool nj_same_type(SQLGCB* gcb, const nj_column& a, const nj_column& b);
// Every JOIN ... USING becomes a NATURAL join restricted to its USING names.
void nj_mark_using(SQLGCB* gcb, sql_node* stmt);
// Frees the USING lists of every join below n (once spent, or when resolution failed).
void nj_drop_using(SQLGCB* gcb, sql_node* n);
// WHERE and GROUP BY names of a step over a NATURAL join that denote a shared column.
void rslv_nj_clauses(SQLGCB* gcb, sql_node* step, sql_node* join);
