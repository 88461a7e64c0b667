// What every module's binding code shares: the entry-point attribute, the routine that
// holds the slot of a service not built yet, and the cast of a routine into a table word.
#pragma once
#include <cstdint>

#define QEN_EXPORT extern "C" __attribute__((visibility("default")))

namespace qen::runtime {
// The code a not-built slot returns: a caller that checks for it fails the statement as
// an ordinary error (SQLRC 8), since the message has already said what is missing.
inline constexpr int32_t kNotBuiltCode = static_cast<int32_t>(0x8000F002u);
// Logs an error naming the (module, slot) called; returns kNotBuiltCode widened so that
// a caller reading a 32-bit result sees it as negative.
int64_t not_built();
}  // namespace qen::runtime

#define QEN_ENTRY(routine) reinterpret_cast<void*>(&routine)
#define QEN_NOT_BUILT reinterpret_cast<void*>(&::qen::runtime::not_built)
