// PUT reduction: comparisons of PUT(column, format) with literals rewritten, after typing,
// into plain conditions on the column; the folding of PUT over a literal and of DATE,
// TODAY, TIME and DATETIME into literals; the mode, limits and engine tests around them.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;
struct ds_ref;

// Reduction modes (sqlReducePut); tested by bits: 1 DBMS tables, 2 other tables, 4 both.
enum : int32_t { REDUCE_DBMS = 1, REDUCE_BREV = 2, REDUCE_NONE = 3, REDUCE_ALL = 4 };

int32_t sqlReducePut(SQLGCB* gcb);
int64_t sqlReducePutOBS(SQLGCB* gcb);
int64_t sqlReducePutValues(SQLGCB* gcb);
int32_t isaDBIEng(const ds_ref* ref);
int32_t isaBrevEng(const ds_ref* ref);

// Whether a comparison on a column of `table` may be rewritten, and with how many values:
// 0 stops the rewrite. Sets flag 128 in *flags when the table is not a DBMS table.
int64_t reduce_put_allowance(SQLGCB* gcb, const ds_ref* table, uint32_t* flags);

void reduce_put_funcs(SQLGCB* gcb);
void reduce_put_funcs2(SQLGCB* gcb);
int32_t reduce_put(SQLGCB* gcb, sql_node* call);
int32_t reduce_date_time(SQLGCB* gcb, sql_node* call);
