// CREATE and ALTER dispatch, CREATE TABLE, the column definition shared with ALTER TABLE
// and the named-table open shared by the definition statements.
#pragma once
#include <cstdint>

#include "records/create_as.h"
#include "records/sql_node.h"

struct SQLGCB;
namespace qen::ds {
struct handle;
struct open_request;
struct var_desc;
}  // namespace qen::ds

// Result codes of the definition statements.
inline constexpr int32_t kCreaDone = 0;
inline constexpr int32_t kCreaQuery = 2;  // rewritten into a query with a target table

int32_t sqlcrea(SQLGCB* gcb);
int32_t cr_table(SQLGCB* gcb, sql_node* ctbl);
int32_t modify_var(SQLGCB* gcb, sql_node* cdef, qen::ds::var_desc* d, int32_t new_column);
// The options text of a TABL as a NUL-terminated copy, or null when it has none.
const char* options_of(SQLGCB* gcb, const sql_node* tabl);
int32_t my_open(SQLGCB* gcb, sql_node* tabl, const char* options, qen::ds::handle** out,
                qen::ds::open_request* request, int32_t option_mode, int32_t keep);

// Column constraints of one CDEF, in their fixed order: the foreign key alone (foreign)
// or every other one; 0 or -1.
int32_t set_cdef_const(SQLGCB* gcb, qen::ds::handle* table, sql_node* cdef, bool foreign);
bool has_column_constraints(const sql_node* cdef);

// A child by position, continuation blocks included.
sql_node* def_child(sql_node* n, int32_t i);
