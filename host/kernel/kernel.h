// The host kernel as the rest of the host layer sees it: start and stop, the service
// tables by module number, the module loader, pools and the log sink.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/global.h"

namespace qen {
struct image_info;
}

namespace qen::host {

// Code returned by a call to a (module, slot) nobody registered.
inline constexpr int32_t kAbsentSlot = static_cast<int32_t>(0x8000F001u);
inline constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x80000803u);

struct start_options {
  std::string module_dir;  // where the modules are loaded from; empty: the built-in folder
};

// Builds the global record, fills every module number with the absent table, registers
// the host's own services and installs the interrupt handler. Idempotent.
host_global* start(const start_options& options = {});
void stop();
host_global* global();
host_task* task();

// Puts a routine into the host's table of a module (host services register this way).
void provide(int module, int slot, void* routine);
template <class F>
void provide_fn(int module, int slot, F routine) {
  provide(module, slot, reinterpret_cast<void*>(routine));
}
// The routine the vector holds for (module, slot), or null when it is the absent routine.
void* lookup(int module, int slot);

// Module images.
struct module_image;
// Loads a module by its file name ("qensqx"): dlopen, connect entry, named entry.
int32_t load_module(const char* name, module_image** out);
int32_t unload_module(module_image* image);
const image_info* image_of(const module_image* image);
int32_t load_all_modules();   // the four modules, in dependency-free order
void unload_all_modules();
// A routine of a loaded module found by its symbol name ("qenesql"), or null.
void* module_symbol(const char* module, const char* symbol);
// Called just before the module of that name is unloaded (what the host holds of it goes).
void before_unload(const char* module, void (*hook)());

// Pools.
host_pool* pool_create(int32_t initial, int32_t increment, int32_t flags);
void pool_delete(host_pool* pool);
void* pool_alloc(host_pool* pool, size_t size);

// The log (standard error) and listing (standard output) sinks; lines without "\n".
void log_write(std::string_view text);
void listing_write(std::string_view text);
void set_log_sink(void (*sink)(void* context, std::string_view text), void* context);
void set_listing_sink(void (*sink)(void* context, std::string_view text), void* context);
// How many lines written to the log so far were errors (lines starting "ERROR").
int64_t log_error_count();

// Abort: ends the process with the reason and code in the log.
[[noreturn]] void abort_with(int32_t reason, uint32_t code);

}  // namespace qen::host

namespace qen::host {

// Each host service area fills its tables from a registrar object at namespace scope:
//   static qen::host::registrar r([] { provide_fn(30, 12, &xpsn); ... });
// The host library is linked as objects, so every registrar runs; start() calls them.
struct registrar {
  explicit registrar(void (*fill)());
};
void run_registrars();

}  // namespace qen::host
