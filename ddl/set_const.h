// Integrity constraints of CREATE TABLE and ALTER TABLE: one constraint of the statement
// into the host's constraint record, made on the open table.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
namespace qen::ds {
struct handle;
struct constraint_record;
}  // namespace qen::ds

inline constexpr int32_t kCheckHasQuery = static_cast<int32_t>(0x80000000u);
// The constraint could not be made and its message is printed already (a CHECK with a
// query gives the same code).
inline constexpr int32_t kConstraintReported = kCheckHasQuery;

// kind 0: `node` is a CONS; 659, 660, 680, 681, 684: that column constraint of a CDEF.
// A constraint that names a column the table lacks, or that the table cannot take, is
// reported here with its kind, name and table, and gives kConstraintReported.
int32_t set_const(SQLGCB* gcb, qen::ds::handle* table, sql_node* node, int32_t kind);
void set_referential_action(const sql_node* action, qen::ds::constraint_record* r);
void set_msg_and_msgtype(sql_node* node, int32_t message_child, int32_t type_child,
                         qen::ds::constraint_record* r);
int32_t constraint_has_an_embedded_subquery(SQLGCB* gcb, sql_node* condition);
// A FOREIGN KEY: as a table constraint (CONS with a CFK body) or a column's REFERENCES.
// These are made after every other constraint of the statement, so that a key that
// refers to its own table finds the primary key defined beside it.
bool is_foreign_key(const sql_node* cons);
