// Host memory pools. A pool owns every block allocated from it; deleting or emptying the
// pool releases them all. Blocks are zero-filled. Each block carries a small header that
// links it into its pool so that single blocks can be given back early.
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/abi/m000_kernel.h"
#include "host/kernel/kernel.h"

namespace qen::host {
namespace {

struct block_header {
  block_header* prev;
  block_header* next;
  size_t size;
  size_t pad;  // keeps the user block 32-byte aligned
};

struct pool_impl {
  host_pool base;
  block_header head;  // circular list of live blocks
  int32_t flags;
};

void* pool_allocate(host_pool* p, size_t size, uint32_t) {
  auto* pool = reinterpret_cast<pool_impl*>(p);
  auto* h = static_cast<block_header*>(std::calloc(1, sizeof(block_header) + (size ? size : 1)));
  if (h == nullptr) return nullptr;
  h->size = size;
  h->next = pool->head.next;
  h->prev = &pool->head;
  pool->head.next->prev = h;
  pool->head.next = h;
  return h + 1;
}

void pool_release(host_pool*, void* block, size_t, uint32_t) {
  if (block == nullptr) return;
  auto* h = static_cast<block_header*>(block) - 1;
  h->prev->next = h->next;
  h->next->prev = h->prev;
  std::free(h);
}

const pool_methods kMethods = {&pool_allocate, &pool_release};

void release_all(pool_impl* pool) {
  block_header* h = pool->head.next;
  while (h != &pool->head) {
    block_header* next = h->next;
    std::free(h);
    h = next;
  }
  pool->head.next = pool->head.prev = &pool->head;
}

}  // namespace

host_pool* pool_create(int32_t, int32_t, int32_t flags) {
  auto* pool = new (std::nothrow) pool_impl;
  if (pool == nullptr) return nullptr;
  pool->base.methods = &kMethods;
  pool->head.next = pool->head.prev = &pool->head;
  pool->flags = flags;
  return &pool->base;
}

void pool_delete(host_pool* p) {
  if (p == nullptr) return;
  auto* pool = reinterpret_cast<pool_impl*>(p);
  release_all(pool);
  delete pool;
}

void* pool_alloc(host_pool* pool, size_t size) { return pool->methods->allocate(pool, size, 0x2000); }

namespace {

int32_t k_wmrpc(host_pool** pool, int32_t initial, int32_t increment, int32_t flags, void*) {
  *pool = pool_create(initial, increment, flags);
  return *pool ? 0 : kOutOfMemory;
}

int32_t k_wmpoolr(host_pool* p) {
  if (p == nullptr) return static_cast<int32_t>(0x80000002u);
  release_all(reinterpret_cast<pool_impl*>(p));
  return 0;
}

int32_t k_xmpoolc(host_pool** pool, int32_t initial, int32_t increment, int32_t flags) {
  *pool = pool_create(initial, increment, flags);
  return *pool ? 0 : kOutOfMemory;
}

int32_t k_xmpoold(host_pool* p) {
  pool_delete(p);
  return 0;
}

// Grows a block of the pool keeping its contents; the new tail is zero-filled.
void* k_xmrealc(void* block, size_t old_size, size_t new_size, host_pool* pool, int32_t) {
  void* fresh = pool->methods->allocate(pool, new_size, 0x2000);
  if (fresh == nullptr) return nullptr;
  if (block != nullptr) {
    std::memcpy(fresh, block, old_size < new_size ? old_size : new_size);
    pool->methods->release(pool, block, old_size, 0);
  }
  return fresh;
}

registrar r([] {
  QEN_PROVIDE(wmrpc, &k_wmrpc);
  QEN_PROVIDE(wmpoolr, &k_wmpoolr);
  QEN_PROVIDE(xmpoolc, &k_xmpoolc);
  QEN_PROVIDE(xmpoold, &k_xmpoold);
  QEN_PROVIDE(xmrealc, &k_xmrealc);
});

}  // namespace
}  // namespace qen::host
