// Node-kind names: the table of kinds and range markers, and the two lookups that every
// message and trace uses to name a node kind.
#pragma once
#include <cstdint>

struct SQLGCB;

// One entry: a 4-byte name (a 3-letter name ends in NUL), two zero bytes, the code.
struct node_name_entry {
  char name[4];
  char zero[2];
  int16_t code;
};
static_assert(sizeof(node_name_entry) == 8);

inline constexpr int32_t kNodeNameEntries = 238;
extern const node_name_entry nodename[kNodeNameEntries];

// "?VAGSRNFBEMU" and its NUL: the letter of a symbol kind.
extern const char symtype[13];

// The name of a node kind: the table's name, or the code's four digits in the control
// block's name buffer (overwritten by the next call).
const char* sqlcode(SQLGCB* gcb, int32_t code);
// The name padded with '-' to 8 characters in the name buffer; not NUL-terminated.
const char* sqlname(SQLGCB* gcb, int32_t code);
// The control block's 8-byte node-name buffer.
char* node_name_buffer(SQLGCB* gcb);
