// Whether the driver's INSERT and UPDATE caching applies to a table: only tables of the
// host's native engines are kept open across statements; for any other engine (or when
// the library cannot be asked) every statement opens its target afresh.
#include "semantic/kept_target.h"

#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/binding.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "records/global.h"

namespace {

// The host's native engines of this release and of the one before (a setting).
constexpr char kNativeEngine[] = "QENDSV  ";
constexpr char kNativeEngineOld[] = "QENBASE ";

void* environment() {
  qen::host_global* g = qen::binding::g_global;
  return g != nullptr ? g->current_task : nullptr;
}

}  // namespace

int32_t valid_INSERT_or_UPDATE_target(void* handle) {
  if (handle == nullptr) return 0;
  char libref[8];
  std::memset(libref, ' ', 8);
  if (xoinfo(static_cast<qen::ds::handle*>(handle), 11, libref) < 0) return 0;
  qen::ds::library_info info{};
  if (xhlinf2(environment(), libref, &info) < 0) return 0;
  char engine[8];
  std::memset(engine, ' ', 8);
  if (xyhlenm(libref, engine) < 0) return 0;
  return std::memcmp(engine, kNativeEngine, 8) == 0 || std::memcmp(engine, kNativeEngineOld, 8) == 0 ? 1 : 0;
}

int32_t insert_caching_is_in_effect(const SQLGCB* gcb, void* handle) {
  return gcb->opts.keep_insert_open == 1 && valid_INSERT_or_UPDATE_target(handle) == 1 ? 1 : 0;
}

int32_t update_caching_is_in_effect(const SQLGCB* gcb, void* handle) {
  return gcb->opts.keep_update_open == 1 && valid_INSERT_or_UPDATE_target(handle) == 1 ? 1 : 0;
}
