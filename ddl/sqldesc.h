// DESCRIBE: the dispatch (`sqldesc`), DESCRIBE TABLE with its CREATE TABLE and CREATE
// INDEX texts in the log, the dictionary tables' definitions, and DESCRIBE TABLE
// CONSTRAINTS with the integrity-constraint report (sqldics.cpp).
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
namespace qen::ds {
struct handle;
struct info_block;
struct constraint_record;
struct open_request;
struct var_desc;
struct index_entry;
}  // namespace qen::ds

int32_t sqldesc(SQLGCB* gcb);
void say_table(SQLGCB* gcb, sql_node* dtbl);
void say_view(SQLGCB* gcb, sql_node* dvew);
void say_ds_options(SQLGCB* gcb, const qen::ds::info_block* info, int32_t last);
void say_sob(SQLGCB* gcb, sql_node* sobt);
int32_t count_number_of_ICs(SQLGCB* gcb, qen::ds::handle* h, int32_t* count, qen::ds::constraint_record* first);
// The variable's name (read into d), or "????????" when the host cannot give it.
void num2name(qen::ds::handle* h, int32_t number, qen::ds::var_desc* d, const char** name, int32_t* length);

// The constraint report.
void say_table_constraints(SQLGCB* gcb, sql_node* dtbc);
int32_t sqldics(SQLGCB* gcb, qen::ds::handle* h, int32_t width, int32_t count, qen::ds::constraint_record* first);

// Shared by DESCRIBE TABLE and DESCRIBE TABLE CONSTRAINTS: the open of a named table for
// reading (0, or nonzero when it failed and was reported), its display name, and the
// output manager the report is published through.
int32_t describe_open(SQLGCB* gcb, sql_node* tabl, qen::ds::handle** out, qen::ds::open_request* request);
int32_t describe_output_manager(SQLGCB* gcb);
// What both DESCRIBE TABLE forms learn of an open table before they write: its indexes,
// its information block and its display name. False when the member is no table (message
// 89) or the index chain cannot be had (reported).
struct described_table {
  qen::ds::index_entry* indexes = nullptr;
  qen::ds::info_block* info = nullptr;
  char display_buffer[260];
  int32_t display_length = 0;
  const char* display = nullptr;
};
bool describe_table_head(SQLGCB* gcb, sql_node* leaf, qen::ds::handle* h, const qen::ds::open_request& request,
                         described_table* out);
void describe_group(SQLGCB* gcb, int32_t value);
// The host's line width that the check texts of the report are cut to.
int32_t describe_width();
