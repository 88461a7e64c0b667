// Join determination: the size estimates of every step and the order, conditions and
// keys of every join (planner/sqlpjd.cpp).
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct graph;
struct graph_ops;

// The pass over the current statement.
void sqlpjd(SQLGCB* gcb);
// Orders one join step of any number of inputs into two-input joins and sizes them.
void pjd_join(SQLGCB* gcb, sql_node* join);
// Distributes the conditions of a two-input join (keys into slot 3) and sizes it.
void pjd_do_join(SQLGCB* gcb, sql_node* join);
// 9 an equality between columns of two different inputs, 7 another comparison whose
// sides share no table, 5 anything else; with the join's estimate when asked for.
int32_t join_class(SQLGCB* gcb, sql_node* comparison, sql_node* from, sql_node* join, double* estimate);

// Building blocks of the join order (planner/sqlpjd.cpp): one two-input join of the
// inputs at two positions of the join's list; greedy ordering down to the join itself.
sql_node* pjd_push_join(SQLGCB* gcb, int32_t a, int32_t b, sql_node* join);
void pjd_categorize(SQLGCB* gcb, sql_node* join);

// The predicate graph (planner/sqlpjd_graph.cpp): implied comparisons added to the join,
// comparisons written twice removed, a contradiction made the false literal; the
// equality graph of the inputs when the join has an equality (*equality set).
void pjd_construct_graph(SQLGCB* gcb, graph_ops* ops, graph** out, sql_node* join, int32_t* equality);
// Path analysis of the equality graph: 0, or -1 when a graph operation failed.
int32_t pjd_analyze_graph(SQLGCB* gcb, graph_ops* ops, graph* g, sql_node* join, int32_t* finished);
// Releases an edge's list of conditions (not the conditions).
void pjd_free_predicates(SQLGCB* gcb, graph_ops* ops, void** data);
// Composition of relation bits (1 =, 2 <>, 4 <, 8 <=, 16 >, 32 >=) and their contradiction.
int32_t pjd_infer(int32_t a, int32_t b);
int32_t pjd_unsatisfiable(int32_t r);

// Second flags word of an equality kept as written beside its rearranged copy: it is
// never rearranged itself.
inline constexpr uint32_t kKeptAsWritten = 0x2;
// Second flags word of a comparison that join determination inferred from others (it is
// implied by them, so it may go wherever it is not needed as a key).
inline constexpr uint32_t kInferred = 0x4;

// Second flags word of a condition derived from a restriction of another input's column
// (planner/sqlpjd_derive.cpp); it is never the source of another derivation.
inline constexpr uint32_t kDerived = 0x8;

// Derived conditions (planner/sqlpjd_derive.cpp): comparisons with a constant in the
// join and its inputs turned column first; then, for each comparison of columns of two
// inputs, the constant restrictions of either column copied to the other input.
void pjd_derive_conditions(SQLGCB* gcb, sql_node* join);
// An implied comparison of two columns of one table (inside one input of the join) ANDed
// into the lowest step of that input that has both columns: true when placed.
bool pjd_place_implied(SQLGCB* gcb, sql_node* join, sql_node* comparison);
// The composition of comparison kinds: from u p v and v q w follows u r w; negative: none.
int32_t inferred_comp(int32_t p, int32_t q);
// 1 when the expression refers to no column, no subquery and no function that is not
// deterministic.
int32_t isa_const_expr(SQLGCB* gcb, sql_node* e);
void place_in_cf(SQLGCB* gcb, sql_node* step);
// The derived conditions between the inputs at positions a < b of the join, through the
// comparison whose left side is of input a: the number made.
int32_t propagate_str(SQLGCB* gcb, sql_node* join, int32_t a, int32_t b, sql_node* comparison);

// Equality rearrangement (planner/sqlpjd_ej.cpp): 1 when the equality now has each side
// in one input of the list (rewritten in place; the written form waits for
// pjd_flush_written to join the join's conditions), else 0.
int32_t ej_transformable(SQLGCB* gcb, sql_node* equality, sql_node* from, sql_node* join);
void pjd_flush_written(SQLGCB* gcb);
// Side k of the comparison becomes a computed column of the input (a scan gets a filter
// over it to compute the column).
void make_ass(SQLGCB* gcb, sql_node* comparison, int32_t k, sql_node* input);
