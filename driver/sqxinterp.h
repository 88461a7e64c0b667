// The expression interpreter, value comparisons and the keyed dictionary: the routines
// that evaluate expressions row by row without compiled code. The interpreter keeps
// intermediate results on a stack of value cells (records/value_cell.h) in the control
// block.
#pragma once
#include <cstdint>
#include <cstring>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "records/value_cell.h"

struct sql_node;

// Comparison results and operator masks.
enum : int32_t { CMP_UNKNOWN = 0, CMP_LESS = 1, CMP_EQUAL = 2, CMP_GREATER = 4 };
extern const int32_t cmpmask[6];  // CEQ, CNE, CLT, CLE, CGT, CGE

bool cell_blank(const value_cell& c);
bool cell_true(const value_cell& c);
bool cell_missing(const value_cell& c);  // numeric missing, or blank text

int32_t cmp_num_qen(double a, double b);
int32_t cmp_num_ansi(double a, double b);
int32_t cmp_val_qen(const value_cell& a, const value_cell& b);
int32_t cmp_val_ansi(const value_cell& a, const value_cell& b);
int32_t trunc_comp(const value_cell& a, const value_cell& b);

// The keyed dictionary.
struct keyed_dict {
  SQLGCB* gcb;
  void* store;
  void* value_buffer;
  int32_t key_length;
  int32_t value_length;
};
keyed_dict* sqxdcre(SQLGCB* gcb, int32_t key_length, int32_t value_length);
keyed_dict* sqxdclr(keyed_dict* d);
int32_t sqxdtrm(keyed_dict* d);
int32_t sqxdfnd(keyed_dict* d, const void* key, void** value);
int32_t sqxdput(keyed_dict* d, const void* key, const void* value);
int32_t sqxddel(keyed_dict* d, const void* key);

// 1 when a row with the key of the operand cells exists, else 0.
int32_t sqxlkup(SQLGCB* gcb, const value_cell* cells, int32_t count, sql_node* inx);

// The interpreter. Results as the step results, plus -6 for SUBSTR and TRIM arguments.
int32_t sqxexpi(QxSt* step, sql_node* node, value_cell** stack, int32_t* used, int32_t resume);
int32_t sqxexic(QxSt* step);
int32_t leafexpr(QxSt* step, sql_node* leaf, value_cell* cell);
void dump_val(const value_cell& c);
// The evaluation entries for the operators: a condition, an assignment list, a step's row
// move, compiled or interpreted; and their interpreted forms.
int32_t sqxexpr(QxSt* step, sql_node* root);
int32_t sqxasgn(QxSt* step, sql_node* list);
int32_t sqxotb2(QxSt* step, void* row);
int32_t sqxexpc(QxSt* step);
int32_t interp_condition(QxSt* step, sql_node* root);
int32_t interp_assignments(QxSt* step, sql_node* list);
// Binding and closing of the statement's code unit.
int32_t sqxcgbd(SQLGCB* gcb);
void sqxcgcl(SQLGCB* gcb);

// Helpers the interpreter's families share.
namespace interp {
int32_t inop(QxSt* step, sql_node* list, const value_cell& x, int32_t* result);
int32_t eval_betw(SQLGCB* gcb, const value_cell* x, const value_cell* low, const value_cell* high, int32_t width);
int32_t concat(SQLGCB* gcb, sql_node* node, value_cell* cells, int32_t n, value_cell* out);
double do_power(const value_cell* cells, int32_t n);
// v, or the missing value with a note (once per operator node) when v is not finite.
double finite_or_noted(sql_node* n, double v);
int32_t sqlsubstr(SQLGCB* gcb, sql_node* node, value_cell* cells, int32_t n, value_cell* out);
int32_t sqltrim(SQLGCB* gcb, sql_node* node, value_cell* cells, int32_t n, value_cell* out);
int32_t checkpat(SQLGCB* gcb, sql_node* node, value_cell* cells, int32_t n, int32_t* result);
// Whether a LIKE's escape (or its pattern's use of it) is refused: the message is said
// and true comes back.
bool like_escape_refused(const char* escape, int32_t escape_length, const char* pattern, int32_t pattern_length);
// The match of a LIKE node with its kept pattern (the work record made when missing).
int32_t match_like(SQLGCB* gcb, sql_node* node, const char* text, int32_t length, const char* pattern,
                   int32_t pattern_length, const char* escape);
int32_t execfunc(SQLGCB* gcb, sql_node* call, value_cell* cells, int32_t n, value_cell* out);
// Reports a library function's code: a failure (-3, its message) or, once per function
// symbol, a note (0).
int32_t function_code(sql_symbol* s, int32_t code);
text_work* text_work_of(SQLGCB* gcb, sql_node* node, int32_t need);
}  // namespace interp
