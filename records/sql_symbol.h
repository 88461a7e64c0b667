// `sql_symbol`: a resolved name. Every column, calculated item, statistic and function
// result a statement refers to is one symbol, shared by every reference through the
// statement's height-balanced symbol tree.
#pragma once
#include <cstdint>

#include "records/ds_ref.h"

struct SQLGCB;
struct sql_node;

// Kinds: the index into "?VAGSRNFBEMU".
enum : uint16_t {
  SYMK_V = 1,   // column of a table
  SYMK_A = 2,   // calculated item
  SYMK_G = 3,   // statistic
  SYMK_S = 4,   // star or statistic column
  SYMK_R = 5,   // row identifier
  SYMK_N = 6,   // row count
  SYMK_F = 7,   // function result
  SYMK_B = 8,   // dictionary-table column (object word)
  SYMK_E = 9,   // external column (host-variable descriptor)
  SYMK_M = 10,  // modified column carried up from a lower query
  SYMK_U = 11,  // update target item
};
inline constexpr char kSymbolKindLetters[] = "?VAGSRNFBEMU";

// Function classes of F symbols.
enum : uint32_t {
  FCLASS_NUM = 1,
  FCLASS_CHAR = 2,
  FCLASS_PUTN = 4,
  FCLASS_PUTC = 8,
  FCLASS_INPUTN = 16,
  FCLASS_INPUTC = 32,
};

struct format_spec {
  char name[32];
  uint16_t name_length;
  uint16_t width;
  int16_t decimals;
};

// Character value descriptor: code generation fills the text address before each use.
struct char_descriptor {
  uint16_t declared_length;
  uint16_t current_length;
  char* text;
};

struct sql_symbol {
  sql_symbol* left;
  sql_symbol* right;
  int16_t balance;
  uint16_t type;          // 1 numeric, 2 character, 0 row identifier and star
  uint16_t length;
  char name[32];
  uint16_t name_length;
  char second_name[32];
  uint16_t second_name_length;
  uint16_t kind;
  int32_t number;
  tagset_bits tags;
  char* label;
  int32_t label_length;
  int32_t option_length;
  char_descriptor value;
  format_spec format;
  format_spec informat;
  int16_t attribute;
  void* owner;
  void* word1;
  void* word2;
  void* word3;
  uint32_t symbol_class;
  int32_t once_flag;
};
