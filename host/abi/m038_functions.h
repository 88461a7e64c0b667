// Module 38, function handles: calling a function of the host's library. A function is
// found by name with `xfrname` kind 85 (host/abi/m030_formats.h), which fills the
// descriptor below and gives its handle.
//
// The argument block a caller builds for a call: the head, then one slot per child of
// the call node, slot 0 standing for the function name (unused) and slot i for
// argument i. A slot's value points at a double (codes 1 and 5) or at an fn_text
// (codes 2 and 6). The result is a double, or an fn_text whose capacity is the result's
// length: the function writes the text blank padded to the capacity and sets length.
//
// Return codes: 0; 0x1D801 a note, the result missing (or blank); 0x1D804 + n (n from 1)
// argument n is invalid (a note, the result missing or blank; the slot gets flag 0x1);
// 0x8001D802 the call cannot be made (wrong argument kinds or count). A missing
// argument gives a missing result without a note unless the function says otherwise.
#pragma once
#include "host/abi/binding.h"

namespace qen {

// Function descriptor (20 bytes) answered by xfrname kind 85.
struct function_descriptor {
  int16_t min_args;
  int16_t max_args;   // 0 with min 0: no arguments
  uint32_t flags;     // 0x2 character result; its length: 0x80 1, 0x100 20, 0x8 200,
                      // 0x10 that of argument 1, else 32767; 0x1 / 0x10000 not usable;
                      // 0x20 / 0x40 note for an odd / even count
  uint32_t arg_types; // 3 bits per argument, lowest first: 1 numeric, 2 character, 0/3 any
  int32_t number;     // the function's number in the library
  int32_t reserved;
};

inline constexpr uint32_t kFnCharacter = 0x2;
inline constexpr uint32_t kFnLength1 = 0x80;
inline constexpr uint32_t kFnLength20 = 0x100;
inline constexpr uint32_t kFnLength200 = 0x8;
inline constexpr uint32_t kFnLengthArg1 = 0x10;

struct fn_text {
  uint16_t capacity;
  uint16_t length;
  char* text;
};

struct fn_slot {
  uint8_t code;    // 1 numeric, 2 character, 5 numeric literal, 6 character literal
  uint8_t flags;   // 0x1 set by the function on the argument it found invalid
  uint8_t pad[6];
  void* value;
};

struct fn_args {
  void* environment;   // the host task
  int32_t one;         // 1
  int32_t reserved;
  int32_t seventy_two; // 72
  int32_t count;       // number of slots, the name slot included
  fn_slot slot[1];     // slot[0] the name; slot[i] argument i
};

inline constexpr size_t fn_args_size(int32_t slots) {
  return sizeof(fn_args) + sizeof(fn_slot) * static_cast<size_t>(slots > 1 ? slots - 1 : 0);
}

inline constexpr int32_t kFnNote = 0x1D801;
inline constexpr int32_t kFnCannotCall = static_cast<int32_t>(0x8001D802u);
inline constexpr int32_t kFnBadArgument = 0x1D804;   // + argument number
inline constexpr int32_t kFnNotFound = static_cast<int32_t>(0x8001D800u);

// The argument a code from kFnBadArgument on names; the bare code names the first.
inline constexpr int32_t bad_argument_number(int32_t code) {
  return code == kFnBadArgument ? 1 : code - kFnBadArgument;
}

// The routine behind a handle, as compiled code calls it.
using fn_entry = int32_t (*)(fn_args* arguments, void* result);

}  // namespace qen

#define QEN_M038_SERVICES(X)                                                                     \
  X(38, 1, int32_t, xfxfn, (void* environment, void* handle, ::qen::fn_args* arguments,           \
                            void* result), (environment, handle, arguments, result))             \
  X(38, 2, int32_t, xfxfp, (void* environment, void* handle, void** entry),                       \
    (environment, handle, entry))

QEN_DECLARE_STUBS(QEN_M038_SERVICES)
