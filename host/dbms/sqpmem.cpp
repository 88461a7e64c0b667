// The pass-through's memory: the blocks that module and connection records of push-down
// come from. Blocks are zeroed, counted per process, and given back one by one; a block
// the pass-through did not give out is refused.
#include <cstdlib>
#include <mutex>
#include <set>

#include "host/abi/m281_passthru.h"
#include "host/kernel/kernel.h"

namespace qen::host::dbms {
namespace {

struct blocks {
  std::mutex lock;
  std::set<void*> out;
};

blocks& given() {
  static blocks b;
  return b;
}

int32_t h_sqpinit(SQLGCB*) { return 0; }

void* h_sqpmem(SQLGCB*, int32_t size) {
  if (size <= 0) return nullptr;
  void* p = std::calloc(1, static_cast<size_t>(size));
  if (p == nullptr) return nullptr;
  std::lock_guard<std::mutex> guard(given().lock);
  given().out.insert(p);
  return p;
}

int32_t h_sqpmfr(SQLGCB*, void* block) {
  std::lock_guard<std::mutex> guard(given().lock);
  if (given().out.erase(block) == 0) return passthru::kPassThroughFailed;
  std::free(block);
  return 0;
}

registrar r([] {
  QEN_PROVIDE(sqpinit, &h_sqpinit);
  QEN_PROVIDE(sqpmem, &h_sqpmem);
  QEN_PROVIDE(sqpmfr, &h_sqpmfr);
});

}  // namespace
}  // namespace qen::host::dbms
