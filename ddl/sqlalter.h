// ALTER TABLE.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
namespace qen::ds {
struct handle;
struct var_desc;
struct constraint_record;
}  // namespace qen::ds

// 0 when the table was altered, -1 when the statement failed (the reasons are reported).
int32_t alt_table(SQLGCB* gcb, sql_node* salt);
// -1 when a constraint of the list uses the column (each one reported), else 0.
int32_t column_participates_in_an_IC(SQLGCB* gcb, const qen::ds::var_desc* column, int32_t old_number,
                                     const qen::ds::constraint_record* list);
// The constraint clauses of one ALTER clause on the table: 0 or -1.
int32_t process_constraint_ADDs_and_DROPs(SQLGCB* gcb, sql_node* clause, qen::ds::handle* h);
