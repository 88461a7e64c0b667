// PUT calls that make a step worth offering to the database (put_candidates.cpp).
#pragma once

struct SQLGCB;
struct sql_node;
struct sql_symbol;

// A call of PUT: a FLST whose name is PUT, as parsed or once typed.
bool put_call(const sql_node* n);
// The function result symbol of a PUT call.
bool put_symbol(const sql_symbol* s);
// Some step of the subtree holds a PUT call in its WHERE or ON condition (children 2, 3).
bool PUT_is_on_a_step_predicate(sql_node* step);
// A column of the subtree names a select item computed by a PUT call.
bool refers_to_put_alias(sql_node* step);
// SYS_SQL_MAPPUTTO names the database function that stands for PUT: set, and a plain
// function name (a letter or underscore, then letters, digits or underscores, at most 32).
// Anything else there is ignored.
bool put_is_mapped(SQLGCB* gcb);
