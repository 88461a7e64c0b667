// What a program outside the host's modules needs to drive the SQL procedure and the view
// engine in-process, as another host component would: statements submitted through
// embedded submission, and the view engine set up as the host's engine loader does it.
// Used by the fuzz target of view members and by the view engine's benchmark.
#pragma once
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/abi/esql_engine.h"
#include "host/abi/m031_scanner.h"
#include "host/abi/m039_utilfile.h"
#include "host/kernel/kernel.h"
#include "records/global.h"

namespace qen::host_client {

template <class F>
F driver_entry(int slot) {
  constexpr int kDriver = 477;
  host_global* g = host::global();
  g->call_module = kDriver;
  g->call_slot = slot;
  return reinterpret_cast<F>(g->vector[kDriver][slot + 3]);
}

// Runs the statements through embedded submission: the loop's result, -1 when no
// submission could be begun.
inline int32_t submit(const std::string& text) {
  using sqesubi_fn = void* (*)(host_task*);
  using sqesub_fn = int32_t (*)(void*, void*);
  using sqesubt_fn = void (*)(void*);
  void* block = driver_entry<sqesubi_fn>(52)(nullptr);
  if (block == nullptr) return -1;
  void* file = xnelines(text.data(), static_cast<int32_t>(text.size()));
  const int32_t rc = driver_entry<sqesub_fn>(51)(block, file);
  xneclose(file);
  driver_entry<sqesubt_fn>(53)(block);
  return rc;
}

// The engine vector built by the view engine's named entry in the loaded module, or null.
inline esql::engine_vector* engine(const std::string& module_dir) {
  const std::string module = module_dir + "/libqenesql.so";
  void* lib = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
  auto* entry = lib != nullptr ? reinterpret_cast<void (*)(void*, esql::entry_out*)>(dlsym(lib, "qenesql")) : nullptr;
  if (entry == nullptr) return nullptr;
  int32_t result = -1;
  esql::entry_out out{};
  out.result = &result;
  entry(nullptr, &out);
  return result == 0 ? out.vector : nullptr;
}

// A view of the WORK library opened through the engine.
inline int32_t open_view(esql::engine_vector* vector, const char* name, uint32_t mode, esql::open_request* request,
                         esql::open_record* record) {
  *request = esql::open_request{};
  std::memcpy(request->libref, "WORK    ", 8);
  request->name_length = static_cast<int16_t>(std::strlen(name));
  std::memset(request->name, ' ', 32);
  std::memcpy(request->name, name, std::strlen(name));
  request->open_mode = mode;
  request->task = host::task();
  *record = esql::open_record{};
  return reinterpret_cast<esql::esoopen_fn>(vector->words[esql::kEsoopen])(vector, record, request);
}

// The catalog request of the view member NAME of WORK.
inline xc_request member_request(const char* name, uint32_t flags) {
  xc_request r;
  std::memset(&r, 0, sizeof r);
  std::memcpy(r.libref, "WORK    ", 8);
  r.name_length = static_cast<int16_t>(std::strlen(name));
  std::memset(r.name, ' ', sizeof r.name);
  std::memcpy(r.name, name, std::strlen(name));
  std::memcpy(r.member_type, "VIEW    ", 8);
  r.flags = flags;
  r.word120 = 4;
  r.task = host::task();
  return r;
}

// The bytes of a view member; empty when it cannot be opened.
inline std::string read_member(const char* name) {
  xc_request r = member_request(name, 0x2000001);
  void* h = nullptr;
  if (xcopen(&r, &h) < 0 || h == nullptr) return {};
  std::string bytes;
  char c;
  while (xcread(h, &c, 1) == 0) bytes += c;
  xcclose(h, 0);
  return bytes;
}

// Writes a view member of exactly these bytes; false when the catalog refuses.
inline bool write_member(const char* name, const void* data, size_t size) {
  xc_request r = member_request(name, 0x2000002);
  void* h = nullptr;
  if (xcopen(&r, &h) < 0 || h == nullptr) return false;
  const bool written = size == 0 || xcwrite(h, data, static_cast<int32_t>(size)) == 0;
  return xcclose(h, 0) >= 0 && written;
}

}  // namespace qen::host_client
