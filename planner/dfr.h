// The data-flow pass's routines, shared by its files: the driver and step rewrites
// (sqldfr.cpp, dfr_steps.cpp, dfr_merge.cpp, dfr_sort.cpp, dfr_sym.cpp), column demand
// (dfr_demand.cpp, dfr_push.cpp, dfr_asym.cpp, dfr_temp.cpp, dfr_assoc.cpp) and WHERE
// push-down (dfr_where.cpp, dfr_setop_push.cpp, dfr_src.cpp). Every routine works in
// place on the statement tree and reports failures through the control block's status
// word.
#pragma once
#include <cstdint>

#include "records/ds_ref.h"

struct SQLGCB;
struct sql_node;
struct sql_symbol;
struct subq_entry;

// Leaf flags of SYM leaves (leaf_sym::flags) read or set by the pass.
inline constexpr uint32_t kSymDemanded = 0x1;      // the column is demanded
inline constexpr uint32_t kSymCorrelated = 0x2;    // correlated reference
inline constexpr uint32_t kSymModifiedItem = 0x4;  // modified-column item
inline constexpr uint32_t kSymOwnStatistic = 0x8;  // alias using its AGGR's own summary results
inline constexpr uint32_t kSymCalculated = 0x40;   // CALCULATED reference

// Symbol flags (sql_symbol::symbol_class) used by the pass.
inline constexpr uint32_t kSymbolPlaced = 0x10;      // definition already in an ERLY/OBJE list
inline constexpr uint32_t kSymbolPushedExpr = 0x20;  // alias pushed as an expression
inline constexpr uint32_t kSymbolFromView = 0x400;   // M symbol of an alias marked in a view

// Node flags of steps and conjuncts.
inline constexpr uint32_t kStepViewAssoc = 0x80;       // `extra` holds a view association
inline constexpr uint32_t kStepViewUse = 0x100;        // a view use without an association
inline constexpr uint32_t kStepStoredView = 0x800;     // was a stored-view use
inline constexpr uint32_t kConjKeptInTag = 0x1000;     // a copy stays in the outer join's tag list
inline constexpr uint32_t kConjPushedBelow = 0x2000;   // pushed below a join
inline constexpr uint32_t kStmtHasSubquery = 0x80000;  // the statement has a subquery context
inline constexpr uint32_t kSortByTable = 0x100000;     // SORT replaced by its ordered table scan
inline constexpr uint32_t kStepIntermediate = 0x10000000;  // intermediate SLCT of the summary pass

// ---- Driver and step rewrites (sqldfr.cpp, dfr_steps.cpp, dfr_merge.cpp, dfr_sort.cpp, dfr_sym.cpp) ----
void dfr_loop(SQLGCB* gcb, subq_entry* context);
void dfr_subc(SQLGCB* gcb, subq_entry* context);
// Repeated rewrites of a step's kind; nonzero when the step became a FIL.
int32_t dfr_fudges(SQLGCB* gcb, sql_node* step);
// A new SRC, SOB or FIL step over `leaf` hung in parent's `slot`; returns what went there
// (for a FROM parent and a non-FIL kind, a FIL over the new step).
sql_node* make_src(SQLGCB* gcb, sql_node* parent, int32_t slot, sql_node* leaf, uint16_t kind);
// Splits a pass-through EXTR with a WHERE: `node` becomes a FIL over a new EXTR.
sql_node* make_extr(SQLGCB* gcb, sql_node* node);
// `step`'s node becomes a FIL over a new node holding the step's old contents.
sql_node* make_fil(SQLGCB* gcb, sql_node* step);
// Merges a step with its input; 1 when merged, 0 when refused.
int32_t junk_step(SQLGCB* gcb, sql_node* step, sql_node* top_node, int32_t top_flag);
// Merges a FIL with the FIL that is its input; 1 when merged.
int32_t combine_fil(SQLGCB* gcb, sql_node* fil, int32_t top_flag);
// Appends the items of `source` to `target` (arrays kept), frees the emptied source.
void append_list(SQLGCB* gcb, sql_node* target, sql_node* source);
int32_t simple_filter(const sql_node* step);
void dfr_sort(SQLGCB* gcb, sql_node* sort);
void clean_obj(SQLGCB* gcb, sql_node* step);
void dfr_copyobj(SQLGCB* gcb, sql_node* step);
void dfr_sym(SQLGCB* gcb, sql_node* step, int32_t from_slot, int32_t to_slot, uint16_t list_kind);

// ---- Column demand (dfr_demand.cpp, dfr_assoc.cpp) ----
sql_node* find_sym(SQLGCB* gcb, const sql_symbol* symbol, sql_node* list);
sql_node* scattered_find_sym(SQLGCB* gcb, const sql_symbol* symbol, sql_node* node);
// The select list a column with these tags must come from (made when missing), or null;
// *scan_flag is 1 when it belongs to an SRC step.
sql_node* get_obj(SQLGCB* gcb, const tagset_bits* tags, sql_node* input, int32_t* scan_flag);
int32_t insert_into_assoc_array(SQLGCB* gcb, sql_node* list, sql_node* item);
int32_t populate_assoc_array(SQLGCB* gcb, sql_node* list);
int32_t insert_into_bag(SQLGCB* gcb, sql_node* list);
// Releases every array and the Bag (end of the pass, on every path).
void release_assoc_arrays(SQLGCB* gcb);
// A list that loses items, or is about to be freed, must drop its array first (the
// array would still name the removed leaves); the next search rebuilds it.
void drop_assoc_array(SQLGCB* gcb, sql_node* list);
// The first M item after `start` (from the top when null) on `list` that modifies the
// symbol, as get_matching_modvar answers, through an index of the list (dfr_modifiers.cpp).
sql_node* find_modifier(SQLGCB* gcb, const sql_symbol* symbol, sql_node* list, const sql_node* start);
// Tells the index that `item` was put on `list` (appended, or in place of another item).
void note_list_item(SQLGCB* gcb, const sql_node* list, const sql_node* item);
void forget_list_index(SQLGCB* gcb, const sql_node* list);
void release_modifier_index(SQLGCB* gcb);
void dfr_push(SQLGCB* gcb, sql_node* step, sql_node* input, int32_t top_flag);
// The kind table: demands one reference by its symbol's kind.
void push_by_kind(SQLGCB* gcb, sql_node* sym_node, sql_symbol* symbol, sql_node* input, sql_node* step,
                  int32_t mode, int32_t top_flag, int32_t subquery_flag);
void push_sym(SQLGCB* gcb, sql_node* sym_node, sql_symbol* symbol, sql_node* input, sql_node* step,
              int32_t top_flag);
void push_asym(SQLGCB* gcb, sql_node* sym_node, sql_symbol* alias, sql_node* input, sql_node* step,
               int32_t mode, int32_t top_flag, int32_t subquery_flag);
void push_expr(SQLGCB* gcb, sql_node* sym_node, sql_node* expression, sql_node* input, sql_node* step,
               int32_t mode, int32_t top_flag);
void push_stat(SQLGCB* gcb, sql_node* sym_node, sql_symbol* statistic, sql_node* input, sql_node* step,
               int32_t top_flag);
int32_t push_join_sym(SQLGCB* gcb, sql_node* sym_node, sql_symbol* alias, sql_node* from);
void push_constant(SQLGCB* gcb, sql_symbol* alias, sql_node* from);
void demand_all(SQLGCB* gcb, sql_node* list);
void demand_sob(SQLGCB* gcb, sql_node* sob);
// GROUP BY / ORDER BY item `holder[index]`: a position n into `list` (n counted from 0).
void dfr_temp(SQLGCB* gcb, sql_node* holder, int32_t index, sql_node* list, int32_t n, sql_node* input,
              sql_node* step);
// GROUP BY / ORDER BY item `holder[index]` that is an expression: moved into the input
// as a temporary column.
void dfr_temp_expr(SQLGCB* gcb, sql_node* holder, int32_t index, sql_node* input, sql_node* step);
int32_t find_stat(const sql_node* step, const sql_symbol* symbol);
int32_t has_stat(SQLGCB* gcb, sql_node* step, sql_node* expression);

// ---- WHERE push-down (dfr_where.cpp, dfr_setop_push.cpp, dfr_src.cpp) ----
// The WHERE of a JOIN or OTRJ distributed over the members of its FROM list.
void dfr_join_where(SQLGCB* gcb, sql_node* join);
void push_where_to_contributor(SQLGCB* gcb, sql_node* step, sql_node* input);
int32_t push_where_ok(SQLGCB* gcb, sql_node* step, sql_node* target, sql_node* condition);
void push_into_otrj(SQLGCB* gcb, sql_node* step, sql_node* input);
void push_into_selu(SQLGCB* gcb, sql_node* step, sql_node* input);
void push_into_other(SQLGCB* gcb, sql_node* step, sql_node* input);
int32_t push_into_setop(SQLGCB* gcb, sql_node* step, sql_node* input);
int32_t push_outof_oc(SQLGCB* gcb, sql_node* join, sql_node* list, int32_t position, sql_node* from,
                      int32_t member);
// ANDs list[position] (or `list` itself when position is -1) into target's slot.
void move_and(SQLGCB* gcb, sql_node* list, int32_t position, sql_node* target, int32_t slot);
int32_t zero_and(SQLGCB* gcb, sql_node* literal, sql_node* from);
void dfr_src(SQLGCB* gcb, sql_node* step, sql_node* scan);
// The conjuncts of an inner join's conditions that its input `scan` can test by itself
// (no outer reference, not inferred) move into the scan's WHERE; the number moved.
int32_t dfr_src_of_join(SQLGCB* gcb, sql_node* join, sql_node* scan);
void dfr_sob(SQLGCB* gcb, sql_node* step, sql_node* sob);
