// Allocation through a host pool's method record.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qen {
struct host_pool;
}

// The block from the pool's first method, or null when the pool has none.
void* vmalcp_handler(qen::host_pool* pool, size_t size, uint32_t flags);
// Gives the block back through the pool's second method.
void vmfree_handler(qen::host_pool* pool, void* block, size_t size, uint32_t flags);
