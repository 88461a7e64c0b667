// Module 346, the code-generation back end: code streams of intermediate instructions that
// the planner writes and the driver binds and runs.
//
// A stream is written by appending `cg_instr` records into its slots (next slot, count,
// flush at capacity) and by asking for segment items, objects, externals and routines, all
// named by 32-bit handles. `wgbind` lowers the written instructions into a flat program
// whose operands are resolved to addresses, and fills the stream's entry and run service.
//
// Operand words are 64 bits wide: an immediate may be an address (a step, a node, the
// control block). Handles are small integers: a segment item is (segment << 24) | item,
// an object 0x40 << 24 | n, an external 0x41 << 24 | n, a known routine 0x42 << 24 | n.
#pragma once
#include <csetjmp>

#include "host/abi/binding.h"

// One intermediate instruction.
struct cg_instr {
  int32_t opcode;
  int32_t type;
  int32_t mode;
  int32_t reserved;
  int64_t a;
  int64_t b;
  int64_t c;
};

struct code_stream;
// The bound stream's entry: runs the stream from its first instruction; the routine's
// return value comes back (a routine called directly also stores it in its result word).
using cg_entry_fn = int32_t (*)(code_stream* stream);
using cg_flush_fn = void (*)(code_stream* stream);
// The run service: runs the stream with its math-error handler in force; 0 or a host code.
using cg_run_fn = int32_t (*)(code_stream* stream, int32_t trace, int32_t* result);
// The math-error handler installed by `wginstl`: (kind, &result double, instruction
// position, &resume address, unused, handler argument) -> 0 handled, -2 resume, -1 not.
// Kinds: 1 division by zero, 2 a result past the largest number, 3 underflow, 5 a domain
// error.
using cg_matherr_fn = int32_t (*)(int32_t kind, double* result, int32_t position, void** resume,
                                  int32_t unused, void* argument);

struct cg_program;  // the back end's own state of a stream

struct code_stream {
  cg_entry_fn entry;     // null until bound
  cg_instr* next;        // the next free slot
  int32_t capacity;      // slots in the current block
  int32_t count;         // instructions written into the current block
  cg_flush_fn flush;     // called by the writer when count reaches capacity
  cg_run_fn run;         // null until bound
  cg_program* program;
};

// A character descriptor as generated code reads and writes it: declared length, current
// length, address of the text.
struct cg_chardesc {
  uint16_t declared;
  uint16_t current;
  uint32_t reserved;
  char* text;
};

// Segment kinds.
enum : int32_t { CGSEG_NUMCONST = 2, CGSEG_PTRCONST = 3, CGSEG_CHAR = 4, CGSEG_WORK = 5, CGSEG_LABEL = 7 };
// Types.
enum : int32_t {
  CGT_ADDR = 1, CGT_INT = 2, CGT_CHAR = 4, CGT_NONE = 16, CGT_NUM = 32, CGT_LABEL = 64, CGT_BYTES = 128
};
// Operand modes.
enum : int32_t {
  CGM_LIT_A = 0x1, CGM_LIT_B = 0x2,
  CGM_PTR_A = 0x4, CGM_PTR_B = 0x2000, CGM_PTR_C = 0x4000,
  CGM_FIX_A = 0x20, CGM_FIX_B = 0x40, CGM_FIX_C = 0x80,
  CGM_TO_RESULT = 0x100,
  CGM_IMM_A = 0x200, CGM_IMM_B = 0x400, CGM_IMM_C = 0x800,
  CGM_OWN_A = 0x1000,
  CGM_BY_ADDR = 0x10000,
};
// Opcodes.
enum : int32_t {
  CGO_PLACE = 11, CGO_ADD = 26, CGO_SUB = 27, CGO_MUL = 28, CGO_DIV = 29, CGO_NEG = 30,
  CGO_MAX = 43, CGO_MIN = 44, CGO_ISMISS = 45, CGO_CALL = 51, CGO_JUMP = 52,
  CGO_JFALSE = 55, CGO_JTRUE = 56, CGO_JEQ = 57, CGO_JNE = 58, CGO_JGE = 59, CGO_JGT = 60,
  CGO_JLE = 61, CGO_JLT = 62, CGO_RETURN = 70, CGO_PUSH = 75, CGO_AREA = 76, CGO_ADDR = 77,
  CGO_MOVE = 78, CGO_COPY = 79, CGO_CONCAT = 85,
};

// Host codes of the back end.
inline constexpr int32_t kCgBadInstruction = static_cast<int32_t>(0x8015A001u);
inline constexpr int32_t kCgBadHandle = static_cast<int32_t>(0x8015A002u);
inline constexpr int32_t kCgUndefined = static_cast<int32_t>(0x8015A003u);
inline constexpr int32_t kCgUnbound = static_cast<int32_t>(0x8015A004u);
inline constexpr int32_t kCgCallShape = static_cast<int32_t>(0x8015A005u);

#define QEN_M346_SERVICES(X)                                                                          \
  X(346, 1, int32_t, wgopen, (code_stream * *stream, int32_t mode, void* task), (stream, mode, task))  \
  X(346, 2, int32_t, wgfail, (code_stream * stream, std::jmp_buf * recovery), (stream, recovery))     \
  X(346, 3, int32_t, wgsegi, (code_stream * stream, int32_t kind, int32_t* segment),                  \
    (stream, kind, segment))                                                                          \
  X(346, 4, int32_t, wgsegad,                                                                         \
    (code_stream * stream, int32_t segment, const void* data, int32_t size, int32_t type,             \
     int32_t length, int32_t count, int32_t* offset),                                                 \
    (stream, segment, data, size, type, length, count, offset))                                       \
  X(346, 5, int32_t, wgsegal,                                                                         \
    (code_stream * stream, int32_t segment, int32_t type, int32_t length, int32_t count,              \
     int32_t* offset),                                                                                \
    (stream, segment, type, length, count, offset))                                                   \
  X(346, 6, int32_t, wgdfobj, (code_stream * stream, void* word, int32_t flags, int32_t* object),     \
    (stream, word, flags, object))                                                                    \
  X(346, 7, int32_t, wgextrn, (code_stream * stream, int32_t* external), (stream, external))           \
  X(346, 8, int32_t, wgintrn, (code_stream * stream, void* routine, int32_t* handle),                 \
    (stream, routine, handle))                                                                        \
  X(346, 9, int32_t, wgexdef, (code_stream * stream, int32_t external, void* routine),                \
    (stream, external, routine))                                                                      \
  X(346, 10, int32_t, wginstl, (code_stream * stream, cg_matherr_fn handler, void* argument),         \
    (stream, handler, argument))                                                                      \
  X(346, 11, int32_t, wgbind, (code_stream * stream, int32_t* work), (stream, work))                   \
  X(346, 12, int32_t, wgclose, (code_stream * stream), (stream))

QEN_DECLARE_STUBS(QEN_M346_SERVICES)

// Appends one instruction the way every writer does: the next slot, the count, and the
// flush once the block is full.
inline void cg_append(code_stream* s, int32_t opcode, int32_t type, int32_t mode, int64_t a, int64_t b,
                      int64_t c) {
  *s->next = cg_instr{opcode, type, mode, 0, a, b, c};
  ++s->next;
  ++s->count;
  if (s->count >= s->capacity) s->flush(s);
}
