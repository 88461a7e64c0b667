// The planner's tree rewriting routines: AND-ing conditions into slots, orienting and
// swapping operands, temporary select items, column and function references turned into
// the name and function nodes a table-level condition needs and back, and unlinking steps.
#pragma once
#include <cstdint>

#include "semantic/ds_ref.h"
#include "semantic/sql_node.h"

struct SQLGCB;
struct join_keys;
struct format_spec;
namespace qen {
struct fn_args;
}

void sqlmand(SQLGCB* gcb, sql_node* source, int32_t source_index, sql_node* target, int32_t target_index);
void sqlmako(SQLGCB* gcb, sql_node* comparison, const tagset_bits* tags);
void sqlswap(SQLGCB* gcb, join_keys* keys, sql_node* join);

sql_node* sqltmx(SQLGCB* gcb, sql_node* expression, const char* name, int32_t name_length,
                 sql_node* parent, int32_t index);
sql_node* sqltmxa(SQLGCB* gcb, sql_node* expression, const char* name, int32_t name_length,
                  sql_node* parent, int32_t index);

void sqws2w(SQLGCB* gcb, sql_node* node);
int32_t sqwf2w(SQLGCB* gcb, sql_node* call);
void sqwf2s(SQLGCB* gcb, sql_node* func);
int32_t sqldsfn(SQLGCB* gcb, sql_node* call);

void sqldlnk(SQLGCB* gcb, sql_node* plan_node);
void sqlinfx(SQLGCB* gcb, sql_node* root, int32_t kind, sql_node* list);

// Payload of a FUNC leaf (made by sqwf2w). Its head is a name leaf's, so readers of the
// function's name see it where they see any name.
struct __attribute__((may_alias)) leaf_func {
  void* value;
  char name[34];
  int16_t length;
  int32_t number;
  int32_t generated;
  qen::fn_args* arguments;       // the F symbol's argument descriptor (PUT, INPUT: none)
  void* symbol;                  // the F symbol the call had
  void* descriptor;              // the host's function descriptor (symbol owner)
  void* result;                  // result buffer of a character function
  void* handle;                  // the host's function handle
  uint32_t function_class;
  int32_t option;                // option 4201 for PUT and INPUT, else 0
  int32_t zero;
  int32_t format_length;         // PUT and INPUT: the format the symbol names
  const format_spec* format;
  int32_t format_word;           // 8 for numeric PUT
};
static_assert(sizeof(leaf_func) <= kLeafPayloadBytes);
inline leaf_func* as_func(sql_node* n) { return static_cast<leaf_func*>(leaf_payload(n)); }
inline const leaf_func* as_func(const sql_node* n) { return static_cast<const leaf_func*>(leaf_payload(n)); }

// PUT and INPUT classes, which take a format instead of an argument descriptor.
inline bool fclass_is_format(uint32_t c) {
  return c == 4 || c == 8 || c == 16 || c == 32;
}
