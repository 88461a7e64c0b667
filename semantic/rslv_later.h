// Entries of the passes and resolution steps that are built separately: resolution and
// the planner entry call them in their fixed places. Each lives in the file named after
// it.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct ds_ref;
struct rslv_scope;
struct view_tree;
namespace qen {
struct host_pool;
}

// Passes of the planner entry (the select-list pass, typing and the subquery list have
// their own headers).
// They report through the status word; planning and code generation also return
// nonzero on failure.
void sqlaggr(SQLGCB* gcb);      // summary functions
void sqldfr(SQLGCB* gcb);       // data flow
int32_t sqlplan(SQLGCB* gcb);   // planning
int32_t sqlcg(SQLGCB* gcb);     // code generation

// Steps of resolution.
void flatten_inner_joins(SQLGCB* gcb, sql_node* stmt);
void correct_ilvw(SQLGCB* gcb, sql_node* stmt);
void rslv_union_join(rslv_scope* scope);
void rslv_join_expr(SQLGCB* gcb);
void rslv_update(SQLGCB* gcb);
void rslv_dsfin(SQLGCB* gcb);
void rslv_view(rslv_scope* scope, sql_node* step);
void sqlrsop(SQLGCB* gcb, sql_node* step);
// Stored views: expansion in place (nonzero code: not expanded) and the recursion tree
// (nonzero: the name is already being expanded, reported).
int32_t sqlvin(SQLGCB* gcb, sql_node* node, ds_ref* ref, qen::host_pool* pool, view_tree** tree,
               int32_t flag);
int32_t place_in_vwtree(SQLGCB* gcb, qen::host_pool* pool, view_tree** tree, const char* libref,
                        const char* name, int32_t length);
void make_substitution(SQLGCB* gcb, ds_ref* ref);
// The target of UPDATE, DELETE or INSERT names a stored view: the statement is turned into
// the same statement on the view's table; `check` gathers the view conditions that rows
// written through it must satisfy. 0, or -1 after a message.
struct leaf_tabl;
int32_t rslv_view_target(SQLGCB* gcb, int32_t role, leaf_tabl* target, ds_ref* ref, sql_node** check);
void rslv_sob(SQLGCB* gcb, sql_node* sobt, const char* alias, int32_t alias_length);
// NATURAL joins.
int32_t dup_check(SQLGCB* gcb, sql_node* join);
void rslv_nj_step_arg(SQLGCB* gcb, const char* name, int32_t length, sql_node* list, int32_t slot,
                      sql_node* sources);
void copy_obj_nj(SQLGCB* gcb, sql_node* join, sql_node* list);
