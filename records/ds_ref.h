// The table reference of a statement (`ds_ref`) and its name block (`table_ident`):
// one record per table or view the statement names, listed in the control block in
// table-number order. Made by resolution; read by planning, push-down, text generation
// and the closing of tables.
#pragma once
#include <cstdint>

struct sql_node;

struct tagset_bits {
  uint32_t w[8];  // 256 bits: table numbers 1..256
};

struct table_ident {
  char name[32];
  int16_t name_length;
  char alias[32];
  int16_t alias_length;  // 0 when none
  int32_t alias_given;   // 1 when an inline view got its alias from the statement
};

// Sort information of an open table (host information item 56).
struct sort_info {
  char sortseq[8];   // blank padded; blanks when none
  uint8_t flags;     // 0x02 validated, 0x04 not usable
  int32_t key_count;
  int32_t key_columns[8];  // the first sort keys' column numbers, negative for descending
};

struct sql_symbol;

enum : uint32_t {
  DSREF_SORTED = 0x01,
  DSREF_ORDER_USED = 0x02,
  DSREF_ORDER_ASSERTED = 0x04,
  DSREF_ORDER_VALIDATED = 0x08,
  DSREF_KEEP_CASE = 0x10,
};

struct ds_ref {
  ds_ref* next;
  char libref[8];
  table_ident name;
  void* handle;                  // open handle, null when not open
  void* index_list;
  sort_info* sort;
  sql_symbol** sort_key_columns;
  int32_t sort_key_count;
  int64_t row_count;             // exact, else -1
  int64_t row_estimate;          // estimate, else -1
  int32_t info8;
  int32_t info9;
  uint32_t flags;
  uint32_t open_flags;           // 0x2000001 read, 0x11000008 update
  int32_t table_number;          // 1..256
  tagset_bits tags;
  void* open_attributes;         // 36-byte record from the parser
  const char* options_text;
  uint16_t options_length;
  void* library_context;
  int32_t info38;
  const char* physical_name;
  int32_t physical_length;
  int16_t index_name_length;
  char index_name[32];
  uint8_t index_where;
  int32_t keep_insert;
  int32_t keep_update;
  char engine[8];
  sql_node* view_check;          // rows written through a stored view must satisfy it
  char view_name[64];            // that view as the statement named it (libref.name block), for the refusal
};
