// Value cells and the work records the planner hangs on expression nodes for the
// interpreter: the planner's buffer binding allocates them, the driver's interpreter
// and the operators read and fill them. A cell holds a double or points at text it does
// not own. Also the missing-value tests every reader of a number shares.
#pragma once
#include <cstdint>
#include <cstring>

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

double standard_missing();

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

