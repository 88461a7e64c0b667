// What every module's binding code shares: the entry-point attribute, the routine that
// holds the slot of a service not built yet, and the cast of a routine into a table word.
#pragma once
#include <cstdint>

#define QEN_EXPORT extern "C" __attribute__((visibility("default")))

namespace qen::runtime {
// Logs an internal inconsistency naming the (module, slot) called; returns a negative code
// widened so that a caller reading a 32-bit result sees it as negative.
int64_t not_built();
}  // namespace qen::runtime

#define QEN_ENTRY(routine) reinterpret_cast<void*>(&routine)
#define QEN_NOT_BUILT reinterpret_cast<void*>(&::qen::runtime::not_built)
