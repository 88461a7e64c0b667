// Value cells of the expression interpreter, the keyed dictionary, and the routines
// that evaluate expressions row by row without compiled code. A cell holds a double
// or points at text it does not own; the interpreter keeps intermediate results on a
// stack of them in the control block.
#pragma once
#include <cstdint>
#include <cstring>

#include "driver/qxst.h"
#include "driver/sqlgcb.h"

struct sql_node;

enum : int32_t { VC_NUMBER = 1, VC_CHAR = 2 };

// On a 64-bit target the text pointer takes the 8 value bytes, so the lengths follow.
struct value_cell {
  union {
    double number;
    char* text;
  };
  uint16_t capacity;
  uint16_t length;
  int32_t kind;  // VC_NUMBER, VC_CHAR
};
static_assert(sizeof(value_cell) == 16);

// Comparison results and operator masks.
enum : int32_t { CMP_UNKNOWN = 0, CMP_LESS = 1, CMP_EQUAL = 2, CMP_GREATER = 4 };
extern const int32_t cmpmask[6];  // CEQ, CNE, CLT, CLE, CGT, CGE

// Missing values: the top 16 bits all ones; the byte below them is the code.
inline bool is_missing(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return (bits >> 48) == 0xFFFF;
}
// Minus the code byte read as signed 8 bits; 0 counts as an ordinary number.
inline int32_t missing_order(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  if ((bits >> 48) != 0xFFFF) return 0;
  return -static_cast<int32_t>(static_cast<int8_t>((bits >> 40) & 0xFF));
}
double standard_missing();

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

// The index-lookup descriptor the planner hangs at an INX node's child 1.
namespace qen::ds {
struct handle;
struct index_entry;
}  // namespace qen::ds
struct index_lookup {
  qen::ds::handle* table;             // the probed table's open handle
  void* found_row;                    // receives the found row
  const qen::ds::index_entry* index;  // key-column count and each key column's variable
  void* key_buffer;                   // the index's key length
  const int32_t* operand_of;          // per key column, its operand cell (from 0); null: in order
};
// 1 when a row with the key of the operand cells exists, else 0.
int32_t sqxlkup(SQLGCB* gcb, const value_cell* cells, int32_t count, sql_node* inx);

// Work records hung on nodes (the extra pointer after the last child).
struct case_work {
  value_cell operand;
  int32_t matched;
};
struct like_work {
  char* pattern;
  int32_t pattern_length;
  int32_t pattern_capacity;
  int32_t state;
  int32_t literal;
};
struct text_work {
  sql_node* parent;  // CONC: its parent (the node's own link may serve compiled code)
  uint16_t capacity;
  uint16_t length;
  char* buffer;
};

// The interpreter. Results as the step results, plus -6 for SUBSTR and TRIM arguments.
int32_t sqxexpi(QxSt* step, sql_node* node, value_cell** stack, int32_t* used, int32_t resume);
int32_t sqxexic(QxSt* step);
int32_t leafexpr(QxSt* step, sql_node* leaf, value_cell* cell);
void dump_val(const value_cell& c);
// Interpreted evaluation entries for the operators: a condition and an assignment list.
int32_t sqxexpr(QxSt* step, sql_node* root);
int32_t sqxasgn(QxSt* step, sql_node* list);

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
int32_t execfunc(SQLGCB* gcb, sql_node* call, value_cell* cells, int32_t n, value_cell* out);
text_work* text_work_of(SQLGCB* gcb, sql_node* node, int32_t need);
}  // namespace interp
