// Size and selectivity estimates of plan steps: rows, bytes and the reduction factor of
// each step from its inputs' estimates and a fixed selectivity per kind of condition.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct QxSt;

double careful_add(double a, double b);
double careful_mult(double a, double b);
// Nearest multiple of 100000, halves away from zero.
double our_round(double x);
// Selectivity of a condition tree (1 for none), in [0, 1].
double rfact(SQLGCB* gcb, sql_node* condition);
// Row length of a step from its select list: 1 without one.
int32_t guess_lrecl(sql_node* step);
// The three estimates of one step from its inputs' estimates.
void guess_size(SQLGCB* gcb, sql_node* step, QxSt* st);
