// The host's global record and task record: the fields the modules read directly.
//
// A module gets the address of the global record as the first anchor of its connect
// entry. The vector maps a module number to that module's table of entries.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdint>

namespace qen {

inline constexpr int kMaxModules = 512;   // module numbers 0..511
inline constexpr int kMaxSlots = 256;     // slots per table the host keeps

struct host_pool;

// A pool's method record: allocate through the first method, free through the second.
struct pool_methods {
  void* (*allocate)(host_pool* pool, size_t size, uint32_t flags);
  void (*release)(host_pool* pool, void* block, size_t size, uint32_t flags);
};

struct host_pool {
  const pool_methods* methods;  // first word: the method record
};

struct host_task {
  host_pool* pool;           // the task's memory pool
  std::jmp_buf* recovery;    // recovery point of arithmetic traps; saved and restored by callers
  void* environment;         // environment handle passed to the call-gate service
  int32_t interrupted;       // resumed by wtresum
  int32_t resumes;
};

struct locale_record {
  int32_t multibyte;  // nonzero: case-folding comparisons go to the multi-byte services
};

struct log_hook {
  void* context;
  void (*routine)(void* context, const char* line, int32_t length);
};

struct kernel_methods;

struct host_global {
  char tag[8];                       // "QENHGLB"
  void** vector[kMaxModules];        // table of entries by module number
  int32_t call_module;               // (module, slot) of the last stub call
  int32_t call_slot;
  host_task* current_task;
  host_pool* global_pool;
  void* environment;                 // environment handle (first argument of some services)
  void* host_handle;                 // print handle when a control block has none
  void* current_unit;                // code generation notes its unit here before host calls
  kernel_methods* kernel;            // kernel handle: extension loader at slot 9
  locale_record locale;
  int32_t line_width;                // width word for check texts
  uint8_t print_switch;              // nonzero: DBMS step failures printed
  uint8_t trace_switch;              // nonzero: text-generator refusal traces
  uint8_t forbid_hooks;              // nonzero: the log hook may not be replaced
  uint8_t pad0;
  log_hook hook;                     // log line hook
  double std_missing;                // the standard missing value
  uint8_t upcase[256];               // upper-case table
  uint8_t xlt[5][256];               // translation tables 0..4 (2 = upper case)
  uint8_t char_class[256];           // character classes (see kernel/charclass.h)
  volatile int32_t* interrupt_word;  // where Ctrl-C writes run state 1 (the active control block's)
  int32_t not_built_calls;           // calls of export slots whose routine is not built yet
};

}  // namespace qen
