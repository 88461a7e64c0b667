// Import stubs: how a module calls out, to the host or to another module.
//
// Every call leaves a module through a stub that reads the host's vector from the
// global record and jumps to the entry for (module, slot). A table in the vector has
// four leading words, then slot n at word n+3. The stub notes the (module, slot) it
// called in the global record so that the host's "absent slot" routine can name it;
// it makes no test of its own.
//
// Service lists are X-macros: X(module, slot, return type, name, (parameters), (arguments)).
// QEN_DECLARE_STUBS(list) gives each entry an inline stub `name` and a pointer type `name_fn`.
#pragma once
#include <cstdint>

namespace qen {
struct host_global;
}

namespace qen::binding {
// The two anchors handed to a module's connect entry; each module (and the host) has its own.
extern host_global* g_global;
extern void* g_anchor;
}  // namespace qen::binding

#include "records/global.h"

namespace qen::abi {
template <class F>
inline F target(int module, int slot) {
  host_global* g = binding::g_global;
  g->call_module = module;
  g->call_slot = slot;
  return reinterpret_cast<F>(g->vector[module][slot + 3]);
}
}  // namespace qen::abi

#define QEN_STUB(M, S, RET, NAME, PARAMS, ARGS)                                 \
  using NAME##_fn = RET(*) PARAMS;                                              \
  inline constexpr int NAME##_module = M;                                       \
  inline constexpr int NAME##_slot = S;                                         \
  inline RET NAME PARAMS { return ::qen::abi::target<NAME##_fn>(M, S) ARGS; }

#define QEN_DECLARE_STUBS(LIST) LIST(QEN_STUB)

// The host side fills a slot with a routine of exactly the listed type:
//   QEN_PROVIDE(wmrpc, &my_wmrpc);
#define QEN_PROVIDE(NAME, ROUTINE) \
  ::qen::host::provide(NAME##_module, NAME##_slot, reinterpret_cast<void*>(static_cast<NAME##_fn>(ROUTINE)))

namespace qen::host {
void provide(int module, int slot, void* routine);
}
