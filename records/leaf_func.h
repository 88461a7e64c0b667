// The payload of a FUNC leaf: a library-function call turned into the function node that a
// table-level condition carries. The planner's rewriting routines make it (sqwf2w); the
// host's WHERE evaluation and the driver's interpreter read it.
#pragma once
#include <cstdint>

#include "records/sql_node.h"

struct format_spec;
namespace qen {
struct fn_args;
}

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
