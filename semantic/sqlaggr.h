// The summary-function pass and the routines it is made of: finding summary calls,
// turning each into a reference to a G symbol of the step's TLST, preparing the source
// that delivers their inputs, and the S symbols of those inputs.
#pragma once
#include <cstdint>

#include "records/ds_ref.h"

struct SQLGCB;
struct sql_node;

// Leaf flags of SYM nodes read or set here.
inline constexpr uint32_t kAggrAppendedInput = 0x1;  // input column appended to a source's list
inline constexpr uint32_t kAggrCorrelated = 0x2;     // column of an enclosing query
inline constexpr uint32_t kAggrModifiedItem = 0x4;   // M item flag the distinct split clears
// A symbol flag: its select item holds a summary call.
inline constexpr uint32_t kAggrItemHasSummary = 0x8;
// Node flag of the SLCT put between a summary step and its source.
inline constexpr uint32_t kAggrIntermediate = 0x10000000;

// Decision: annotations of a TLST entry: the index of its S symbol within SLST or DLST goes in the
// leaf's 16-bit reserved word; the DISTINCT flag in the upper half of its flag word,
// which no other pass uses on SYM leaves.
inline constexpr uint32_t kAggrDistinctShift = 16;
uint16_t aggr_entry_index(const sql_node* entry);
uint16_t aggr_entry_distinct(const sql_node* entry);

void sqlaggr(SQLGCB* gcb);
int32_t aggr_err(SQLGCB* gcb, sql_node* step, int32_t slot, sql_node* list);
int32_t aggr_err_obj(SQLGCB* gcb, sql_node* sym, sql_node* list);
int32_t aggr_ok(SQLGCB* gcb, sql_node* step, int32_t slot);
void aggr_func(SQLGCB* gcb, sql_node* call, int32_t statistic, sql_node* step, sql_node* parent, int32_t slot);
void aggr_check(SQLGCB* gcb, sql_node* argument, sql_node* tlst);
void make_source(SQLGCB* gcb, tagset_bits* tags, sql_node* step);
void check_cont(SQLGCB* gcb, sql_node* source);
sql_node* get_list(SQLGCB* gcb, sql_node* node, int32_t slot, uint16_t kind);
sql_node* find_expr(sql_node* list, sql_node* expression);
int32_t comp_expr(const sql_node* a, const sql_node* b);
void aggr_stats(SQLGCB* gcb, sql_node* step);
int32_t refs_corr(SQLGCB* gcb, sql_node* expression);
void copy_uniq_obj(SQLGCB* gcb, sql_node* aggr, sql_node* selu);
