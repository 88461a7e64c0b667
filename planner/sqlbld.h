// Plan building: the step records of a planned statement, their produced and computed
// columns, the operator of every step, the sorts and duplicate eliminations the chosen
// operators need, the folding of steps that return no rows, and the installers called as
// planning's last act.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct QxSt;
struct ds_ref;
namespace qen::ds {
struct index_entry;
}
// The list toolkit's operation table, handed to every routine that builds order
// information.
struct list_ops;

// Planner flag bits of a step record set by plan building.
inline constexpr uint32_t kPlanRemerge = 0x1;        // summary: remerge with the detail rows
inline constexpr uint32_t kPlanGrouped = 0x2;        // summary: has a GROUP BY list
inline constexpr uint32_t kPlanRefersSummary = 0x10; // summary: select list uses a summary result
inline constexpr uint32_t kPlanExcept = 0x20;        // EXCEPT without ALL
inline constexpr uint32_t kPlanIntersect = 0x80;     // INTERSECT without ALL
inline constexpr uint32_t kPlanInsertedUniq = 0x100; // inserted duplicate-eliminating sort
inline constexpr uint32_t kPlanOneRowPerKey = 0x200; // at most one row per key is needed
// A SORT or UNIQ given its keys from its select list, whose first ancestor past filters
// is not a set operation, join or ungrouped summary.
inline constexpr uint32_t kPlanMarkedSort = 0x1000;
inline constexpr uint32_t kAscConstantKey = 0x400000;  // ASC node flag: the key is constant

// A step record for the node with the operator's name and installer (QXI_* position, or
// -1 for none): the node's own record when it has one, else a new one.
QxSt* sqlbstp(SQLGCB* gcb, sql_node* node, const char* name, int32_t installer);
// Sets a step's operator name (NUL-filled when shorter than 8) and installer.
void sqlbopr(SQLGCB* gcb, QxSt* step, const char* name, int32_t installer);
// The produced columns from a select list of SYM leaves; the row length is set.
void sqlbprd(SQLGCB* gcb, QxSt* step, sql_node* list);
// Calls every chained step's installer with its plan node.
void sqlbins(SQLGCB* gcb);
// Plans a query statement (SSEL) as the current statement: 1 planned and installed, 0 not
// a query, -1 error.
int32_t sqlbld_query(SQLGCB* gcb, sql_node* stmt);

// Row layout, computed columns and operator of one step: 0 or -1.
int32_t do_step(SQLGCB* gcb, sql_node* node, list_ops* ops);
// The statement step of a query.
int32_t do_select(SQLGCB* gcb, sql_node* stmt);
// Operator of a set operation and the sorts its inputs need: 0 or -1.
int32_t do_setop(SQLGCB* gcb, sql_node* node, list_ops* ops);
// Operator of a summary step and the sort of a grouped one: 0 or -1.
int32_t do_aggr(SQLGCB* gcb, sql_node* node, list_ops* ops);
// A SORT (or with `unique` a duplicate-eliminating UNIQ) of input `side` of a set
// operation or join, or (side -1) of a grouped summary's input: 0 or -1.
int32_t ins_sort_or_uniq(SQLGCB* gcb, sql_node* node, int32_t side, int32_t unique, list_ops* ops);
// A UNION's duplicate elimination: the node becomes a UNIQ over its former content.
int32_t ins_uniq(SQLGCB* gcb, sql_node* node, list_ops* ops);

// Folds steps that provably return no rows into EMTY steps, until nothing changes.
void look_for_pfwcs(SQLGCB* gcb);
void convert_to_EMTY(SQLGCB* gcb, sql_node* node, int32_t* changed);
// An AND after conjuncts were taken out: none left gives null, one gives that conjunct.
sql_node* simp_and(SQLGCB* gcb, sql_node* node);

// The other passes of planning, called through hooks (planner/sqlbld_hooks.cpp); the
// implicit pass-through takes nothing yet, and planning goes on without it.
void plan_hook_pass_through(SQLGCB* gcb);
int32_t plan_hook_in_lookup(SQLGCB* gcb);
void plan_hook_join_determination(SQLGCB* gcb);
list_ops* plan_hook_list_ops(SQLGCB* gcb);
int32_t plan_hook_view_update(SQLGCB* gcb);
int32_t plan_hook_anyall(SQLGCB* gcb, sql_node* comparison, sql_node* subquery);
void plan_hook_sort_optimisation(SQLGCB* gcb);
int32_t plan_hook_subcall(SQLGCB* gcb, sql_node* item, QxSt* enclosing, list_ops* ops);
void plan_hook_extr_spool(SQLGCB* gcb, sql_node* extr, QxSt* enclosing);
void plan_hook_order_info(SQLGCB* gcb, QxSt* step, list_ops* ops);
// Order information of a planned step (planner/sqlbld_order.cpp).
void plan_order_info(SQLGCB* gcb, QxSt* step, list_ops* ops);
// Notes 756/757 (whatever the notes setting): the index is damaged and is not used.
void report_damaged_index(SQLGCB* gcb, const qen::ds::index_entry* index, const ds_ref* table);
// Whether MSGLEVEL=I asks for the planner's notes (which index, which method).
bool planner_notes();
// The table a DELETE or UPDATE changes, or null (planner/sqlpdml.cpp).
ds_ref* target_of(sql_node* stmt);
// Under MSGLEVEL=I: "Index X of SQL table LIB.T (alias A)" and the closing message
// `closing` of catalog 375 naming what the index was selected for.
void say_index_choice(SQLGCB* gcb, const ds_ref* t, const char* index, int32_t index_length, int32_t closing);
// The lookup form of an IN or NOT IN against an indexed table (planner/sqlpbrn_inx.cpp):
// 0 rewritten or left alone, -1 when the host failed.
int32_t do_transform(SQLGCB* gcb, sql_node* in, int32_t notes);
// Join and outer-join method (planner/sqlbld_join.cpp).
int32_t plan_join_method(SQLGCB* gcb, sql_node* join, list_ops* ops, int32_t* cartesian, int32_t notes);
