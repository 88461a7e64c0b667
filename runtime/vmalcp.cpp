// Allocation through a host pool's method record.
#include "runtime/vmalcp.h"

#include "records/global.h"

void* vmalcp_handler(qen::host_pool* pool, size_t size, uint32_t flags) {
  // A null pool gives null too, as does one with no method record, so the caller need only test
  // the result.
  if (pool == nullptr || pool->methods == nullptr || pool->methods->allocate == nullptr) return nullptr;
  return pool->methods->allocate(pool, size, flags);
}

void vmfree_handler(qen::host_pool* pool, void* block, size_t size, uint32_t flags) {
  // A null block is dropped here, so a null result from vmalcp_handler may be passed back without
  // a test.
  if (pool == nullptr || block == nullptr || pool->methods == nullptr || pool->methods->release == nullptr) return;
  pool->methods->release(pool, block, size, flags);
}
