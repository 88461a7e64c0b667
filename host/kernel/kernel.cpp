// The host kernel: the global record, the vector of service tables by module number,
// registration and withdrawal of export tables, call gates, tasks and the interrupt.
#include "host/kernel/kernel.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/abi/binding.h"
#include "host/abi/m000_kernel.h"

namespace qen::host {
namespace {

host_global g_record;
host_task g_task;
bool g_started = false;

// Every module number starts out pointing at a table of its own whose slots all hold
// the absent routine; registration replaces the table, withdrawal puts it back.
struct host_table {
  void* words[kMaxSlots + 4];
};
host_table* g_host_tables[kMaxModules];

// Returned widened so that a caller reading a 32-bit code sees the negative value.
int64_t absent_slot() {
  char line[96];
  std::snprintf(line, sizeof line, "ERROR: No routine is registered for module %d slot %d.",
                g_record.call_module, g_record.call_slot);
  log_write(line);
  return static_cast<int64_t>(kAbsentSlot);
}

host_table* table_for(int module) {
  host_table*& t = g_host_tables[module];
  if (t == nullptr) {
    t = new host_table;
    for (int i = 0; i < 4; ++i) t->words[i] = nullptr;
    for (int i = 4; i < kMaxSlots + 4; ++i) t->words[i] = reinterpret_cast<void*>(&absent_slot);
  }
  return t;
}

void on_interrupt(int) {
  if (g_record.interrupt_word != nullptr) *g_record.interrupt_word = 1;
}

void fill_tables(host_global& g) {
  for (int c = 0; c < 256; ++c) {
    g.upcase[c] = static_cast<uint8_t>((c >= 'a' && c <= 'z') ? c - 32 : c);
    g.xlt[0][c] = static_cast<uint8_t>(c);                                        // identity
    g.xlt[1][c] = static_cast<uint8_t>((c >= 'A' && c <= 'Z') ? c + 32 : c);      // lower case
    g.xlt[2][c] = g.upcase[c];                                                    // upper case
    g.xlt[3][c] = static_cast<uint8_t>(c);
    g.xlt[4][c] = static_cast<uint8_t>(c);
    uint8_t cls = 0;
    if (c >= 'A' && c <= 'Z') cls = 1;
    else if (c >= 'a' && c <= 'z') cls = 1;
    else if (c >= '0' && c <= '9') cls = 2;
    else if (c == '_') cls = 3;
    else if (c >= 0x20 && c < 0x7F) cls = 4;
    g.char_class[c] = cls;
  }
  // The ordinary missing value: upper 16 bits all ones, code 0xFE below them.
  uint64_t bits = 0xFFFFFE0000000000ull;
  std::memcpy(&g.std_missing, &bits, sizeof bits);
}

}  // namespace

host_global* global() { return &g_record; }
host_task* task() { return &g_task; }

void provide(int module, int slot, void* routine) {
  table_for(module)->words[slot + 3] = routine;
}

void* lookup(int module, int slot) {
  void* r = g_record.vector[module][slot + 3];
  return r == reinterpret_cast<void*>(&absent_slot) ? nullptr : r;
}

int32_t register_table(uint32_t code, void** table) {
  int module = static_cast<int>(code & 0xFFFF);
  if (module <= 0 || module >= kMaxModules || table == nullptr) return static_cast<int32_t>(0x80000002u);
  g_record.vector[module] = table;
  return 0;
}

int32_t withdraw_table(uint32_t code) {
  int module = static_cast<int>(code & 0xFFFF);
  if (module <= 0 || module >= kMaxModules) return static_cast<int32_t>(0x80000002u);
  g_record.vector[module] = table_for(module)->words;
  return 0;
}

extern std::string g_module_dir;   // kernel/loader.cpp

host_global* start(const start_options& options) {
  if (g_started) return &g_record;
  g_started = true;
  std::memcpy(g_record.tag, "QENHGLB", 8);
  for (int m = 0; m < kMaxModules; ++m) g_record.vector[m] = table_for(m)->words;
  fill_tables(g_record);
  g_task.pool = pool_create(0, 4096, 0);
  g_task.environment = &g_task;
  g_record.current_task = &g_task;
  g_record.global_pool = pool_create(0, 4096, 0);
  g_record.environment = &g_task;
  g_record.line_width = 132;
  binding::g_global = &g_record;
  g_module_dir = options.module_dir;
  run_registrars();
  std::signal(SIGINT, on_interrupt);
  return &g_record;
}

void stop() {
  if (!g_started) return;
  unload_all_modules();
  std::signal(SIGINT, SIG_DFL);
}

[[noreturn]] void abort_with(int32_t reason, uint32_t code) {
  std::fflush(stdout);
  std::fprintf(stderr, "ERROR: The procedure ended abnormally (reason %d, code 0x%08X).\n", reason, code);
  std::fflush(stderr);
  std::_Exit(reason == 0 ? 1 : (reason & 0xFF ? reason & 0xFF : 3));
}

}  // namespace qen::host
