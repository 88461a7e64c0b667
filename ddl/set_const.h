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

// kind 0: `node` is a CONS; 659, 660, 680, 681, 684: that column constraint of a CDEF.
int32_t set_const(SQLGCB* gcb, qen::ds::handle* table, sql_node* node, int32_t kind);
void set_referential_action(const sql_node* action, qen::ds::constraint_record* r);
void set_msg_and_msgtype(sql_node* node, int32_t message_child, int32_t type_child,
                         qen::ds::constraint_record* r);
int32_t constraint_has_an_embedded_subquery(SQLGCB* gcb, sql_node* condition);
