// The back end's state of one code stream: what the writer has appended (instructions,
// segment items, objects, externals, known routines) and, once bound, the flat program
// that the direct-threaded interpreter runs. Private to host/codegen.
#pragma once
#include <csetjmp>
#include <cstdint>
#include <deque>
#include <vector>

#include "host/abi/m346_codegen.h"

namespace qen::host::cg {

inline constexpr int32_t kObjectClass = 0x40;
inline constexpr int32_t kExternClass = 0x41;
inline constexpr int32_t kRoutineClass = 0x42;
inline constexpr int32_t kBlockSlots = 64;

inline int32_t handle_class(int64_t h) { return static_cast<int32_t>((h >> 24) & 0xFF); }
inline int32_t handle_index(int64_t h) { return static_cast<int32_t>(h & 0xFFFFFF); }
inline int32_t make_handle(int32_t cls, int32_t index) { return (cls << 24) | index; }

struct item {
  int32_t segment;  // from 1
  int32_t type;
  int32_t length;   // bytes of one element
  int32_t count;
  std::vector<char> data;
  cg_chardesc desc;  // character items: generated code reads them through this
};

// A resolved operand: the value lies at p, or, when ind is set, at the address held at p
// plus off (a column of a row whose address a run-time word holds).
struct ref {
  char* p = nullptr;
  int32_t ind = 0;
  bool fixed = false;  // a character target that is padded to its declared length
  int32_t segment = 0;  // the kind of the segment whose item p is (0: an object or an immediate)
  int64_t off = 0;
};

// A call argument: its class ('P' address, 'I' integer, 'D' double) and where it lies.
struct arg {
  char cls;
  int32_t type;
  bool by_address;
  ref r;
};

struct op {
  const void* handler = nullptr;  // the interpreter's label for the opcode
  int32_t opcode = 0;
  int32_t type = 0;
  int32_t mode = 0;
  int32_t position = 0;           // the instruction's place in the stream
  ref a, b, c;
  int64_t n = 0;                  // 76/79: source offset; 78 type 128: byte count
  const op* target = nullptr;     // jumps, and 78 type 64
  int64_t label = -1;             // label handle until targets are resolved
  // 79: the two areas
  char* src_base = nullptr;
  int32_t src_own = 0;
  int64_t src_offset = 0, src_length = 0;
  char* dst_base = nullptr;
  int32_t dst_own = 0;
  int64_t dst_offset = 0, dst_length = 0;
  // 51
  void* routine = nullptr;
  int32_t shape = 0;
  int32_t first_arg = 0;
  int32_t arg_count = 0;
  // A library function done in place (kOpMod, kOpUnary with its kernel as the routine):
  // its argument block, and where its result goes (operands a and b are the arguments,
  // c the call's code word).
  void* block = nullptr;
  ref d;
  bool dead = false;  // taken out by the folding of the program
};

}  // namespace qen::host::cg

struct cg_program {
  std::vector<cg_instr> written;
  std::vector<cg_instr> block;
  std::deque<qen::host::cg::item> items;
  std::vector<int32_t> segments;  // kinds, by segment number - 1
  std::vector<void*> objects;
  std::vector<void*> externs;     // null until defined
  std::vector<void*> routines;
  std::jmp_buf* recovery = nullptr;
  cg_matherr_fn handler = nullptr;
  void* handler_argument = nullptr;
  // bound program
  std::vector<qen::host::cg::op> ops;
  std::vector<qen::host::cg::arg> args;
  std::deque<int64_t> immediates;
  bool bound = false;
};

namespace qen::host::cg {
// Lowers the written instructions; 0 or a host code.
int32_t lower(code_stream* s);
// Folds a lowered program before its jumps are resolved (wgfold.cpp): operands read
// through constant pointers and through address temporaries used once become direct,
// and the operations that only served them are taken out. `marks` are the places that
// labels and entries name; they follow the operations they named.
void fold(cg_program* p, const std::vector<int32_t*>& marks);
// The interpreter: with table set, only hands out its label table (indexed by kOp*).
int32_t execute(cg_program* p, const op* start, const void* const** table);
// The entry and run service that a bound stream carries.
int32_t stream_entry(code_stream* s);
int32_t stream_run(code_stream* s, int32_t trace, int32_t* result);

// The interpreter's handlers, in its label table's order.
enum : int32_t {
  kOpEnd, kOpAdd, kOpSub, kOpMul, kOpDiv, kOpNeg, kOpMaxN, kOpMinN, kOpMaxC, kOpMinC, kOpIsMiss,
  kOpCall, kOpJump, kOpJumpVia, kOpJfI, kOpJfN, kOpJtI, kOpJtN, kOpCmpN, kOpCmpC, kOpCmpI,
  kOpReturn, kOpReturnIf, kOpAddr, kOpMovP, kOpMovI, kOpMovC, kOpMovN, kOpMovL, kOpMovShort,
  kOpCopyB, kOpCopyN, kOpConcat, kOpMod, kOpUnary, kOpCount
};
}  // namespace qen::host::cg
