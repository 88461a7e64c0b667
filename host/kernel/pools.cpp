// Host memory pools. A pool owns every block allocated from it; deleting or emptying the
// pool releases them all. Blocks are zero-filled and 16-byte aligned; single blocks can be
// given back early.
//
// Small blocks (statement trees are made of thousands of them) are cut from chunks the
// pool holds, one after the other, so that a tree's nodes lie close together; a block
// given back goes on the pool's list of free blocks of its size and is handed out again
// from there. Larger blocks are allocated one by one and linked into the pool. Sanitizer
// builds allocate every block on its own, so that an overrun of one block is still seen.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>


#include "host/abi/m000_kernel.h"
#include "host/kernel/kernel.h"
#include "host/kernel/pool_mode.h"

namespace qen::host {
namespace {

// The word before every block says what it is: a block allocated on its own, or one cut
// from a chunk (the tag in the high half, its size class in the low half).
constexpr uint64_t kAloneTag = 0x414C4F4E45424C4Bull;
constexpr uint32_t kChunkTag = 0x43484E4Bu;

constexpr size_t kGrain = 16;
#ifdef QEN_POOL_ALONE
constexpr size_t kSmallLimit = 0;
#else
constexpr size_t kSmallLimit = 512;  // blocks up to this size come from chunks
#endif
constexpr size_t kClasses = kSmallLimit / kGrain + 1;
constexpr size_t kChunkBytes = 64 * 1024;

struct block_header {
  block_header* prev;
  block_header* next;
  size_t size;
  uint64_t tag;
};

struct pool_impl;

// A block cut from a chunk goes back to the pool that cut it, whatever pool it is
// given back to.
struct small_header {
  pool_impl* owner;
  uint64_t tag_and_class;  // kChunkTag << 32 | size class (the block holds class * kGrain bytes)
};

struct chunk {
  chunk* next;
  uint64_t pad;  // keeps the blocks 16-byte aligned
};

struct free_block {
  free_block* next;
};

struct pool_impl {
  host_pool base;
  block_header head;  // circular list of the blocks allocated on their own
  int32_t flags;
  chunk* chunks = nullptr;
  char* bump = nullptr;  // the free part of the newest chunk
  char* bump_end = nullptr;
  free_block* free_lists[kClasses] = {};
};

void* small_allocate(pool_impl* pool, size_t size) {
  const size_t cls = size == 0 ? 1 : (size + kGrain - 1) / kGrain;
  const size_t bytes = cls * kGrain;
  if (free_block* f = pool->free_lists[cls]) {
    pool->free_lists[cls] = f->next;
    std::memset(f, 0, bytes);
    return f;
  }
  const size_t need = sizeof(small_header) + bytes;
  if (pool->bump == nullptr || static_cast<size_t>(pool->bump_end - pool->bump) < need) {
    auto* c = static_cast<chunk*>(std::calloc(1, kChunkBytes));
    if (c == nullptr) return nullptr;
    c->next = pool->chunks;
    pool->chunks = c;
    pool->bump = reinterpret_cast<char*>(c + 1);
    pool->bump_end = reinterpret_cast<char*>(c) + kChunkBytes;
  }
  auto* h = reinterpret_cast<small_header*>(pool->bump);
  pool->bump += need;
  h->owner = pool;
  h->tag_and_class = static_cast<uint64_t>(kChunkTag) << 32 | cls;
  return h + 1;  // chunk memory is zero until it is handed out
}

void* pool_allocate(host_pool* p, size_t size, uint32_t) {
  auto* pool = reinterpret_cast<pool_impl*>(p);
  if (kSmallLimit > 0 && size <= kSmallLimit) return small_allocate(pool, size);
  auto* h = static_cast<block_header*>(std::calloc(1, sizeof(block_header) + (size ? size : 1)));
  if (h == nullptr) return nullptr;
  h->size = size;
  h->tag = kAloneTag;
  h->next = pool->head.next;
  h->prev = &pool->head;
  pool->head.next->prev = h;
  pool->head.next = h;
  return h + 1;
}

void pool_release(host_pool*, void* block, size_t, uint32_t) {
  if (block == nullptr) return;
  const uint64_t tag = static_cast<const uint64_t*>(block)[-1];
  if (tag >> 32 == kChunkTag) {
    const small_header* h = static_cast<small_header*>(block) - 1;
    pool_impl* pool = h->owner;
    const uint64_t cls = h->tag_and_class & 0xFFFFFFFFu;
    auto* f = static_cast<free_block*>(block);
    f->next = pool->free_lists[cls];
    pool->free_lists[cls] = f;
    return;
  }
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
  for (chunk* c = pool->chunks; c != nullptr;) {
    chunk* next = c->next;
    std::free(c);
    c = next;
  }
  pool->chunks = nullptr;
  pool->bump = pool->bump_end = nullptr;
  for (auto& f : pool->free_lists) f = nullptr;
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
