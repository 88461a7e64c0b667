// The symbol cache of the expression marks: the select-list symbols whose uses have been
// marked already while one part of a query is marked for the DBMS text generator, so that
// each symbol's uses are marked once. A symbol is kept by its address, a whole-number key,
// in one of 1024 buckets; every bucket is the root of a balanced tree that one tree object
// of the kernel's extension "rqeavl" keeps. The cache nodes (the tree's two link words and
// the key) come from the cache's own pool, which is emptied when the cache is cleared.
#include "pushdown/sym_cache.h"

#include <cstddef>
#include <cstring>

#include "host/abi/binding.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m477_sqx.h"
#include "records/avl_tree.h"
#include "records/global.h"
#include "records/sqlgcb.h"
#include "runtime/vmalcp.h"

namespace {

constexpr int32_t kBuckets = 1024;

struct cache_node {
  uintptr_t links[2];
  int64_t key;  // the symbol's address
};

int64_t key_of(const sql_symbol* symbol) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(symbol)); }
int32_t bucket_of(int64_t key) { return static_cast<int32_t>(key & (kBuckets - 1)); }

avl_extension* load_tree_extension() {
  const qen::host_global* g = qen::binding::g_global;
  if (g == nullptr || g->kernel == nullptr || g->kernel->load_extension == nullptr) return nullptr;
  static const char16_t kName[] = u"rqeavl";
  return static_cast<avl_extension*>(g->kernel->load_extension(kName, 6, 0));
}

}  // namespace

sym_cache* cache_create(SQLGCB* gcb) {
  auto* c = static_cast<sym_cache*>(sqlmem(gcb, static_cast<int32_t>(sizeof(sym_cache)), 0));
  if (c == nullptr) return nullptr;
  std::memset(c, 0, sizeof *c);
  c->gcb = gcb;
  c->bucket_count = kBuckets;
  void* environment = gcb->host_task != nullptr ? gcb->host_task->environment : nullptr;
  if (wmrpc(&c->node_pool, 0, static_cast<int32_t>(sizeof(cache_node)), 2, environment) < 0) c->node_pool = nullptr;
  c->extension = c->node_pool != nullptr ? load_tree_extension() : nullptr;
  if (c->extension != nullptr && c->extension->make_tree != nullptr) {
    // One word of key (the symbol's address as a signed whole number) after the links;
    // the tree carries a lock.
    const avl_tree_params params{1, static_cast<int32_t>(offsetof(cache_node, key)), kAvlKeysInteger, 1, nullptr};
    c->tree = c->extension->make_tree(c->extension, &params, nullptr, "sqlpfip");
  }
  if (c->tree != nullptr)
    c->buckets = static_cast<void**>(sqlmem(gcb, static_cast<int32_t>(kBuckets * sizeof(void*)), 0));
  if (c->buckets == nullptr) {
    cache_destroy(c);
    return nullptr;
  }
  std::memset(c->buckets, 0, kBuckets * sizeof(void*));
  return c;
}

int32_t cache_add(sym_cache* cache, const sql_symbol* symbol) {
  if (cache == nullptr || cache->tree == nullptr || symbol == nullptr) return 1;
  auto* node = static_cast<cache_node*>(vmalcp_handler(cache->node_pool, sizeof(cache_node), 0x2000));
  if (node == nullptr) return 1;
  std::memset(node, 0, sizeof *node);
  node->key = key_of(symbol);
  void* held = cache->tree->insert(cache->tree, &cache->buckets[bucket_of(node->key)], node);
  if (held == nullptr) return 1;
  if (held != node) {
    vmfree_handler(cache->node_pool, node, sizeof(cache_node), 0);
    return 2;
  }
  ++cache->count;
  return 0;
}

int32_t cache_isInCache(const sym_cache* cache, const sql_symbol* symbol) {
  if (cache == nullptr || cache->count == 0 || cache->tree == nullptr) return 0;
  const int64_t key = key_of(symbol);
  return cache->tree->find(cache->tree, &cache->buckets[bucket_of(key)], &key) != nullptr ? 1 : 0;
}

void cache_clear(sym_cache* cache) {
  if (cache == nullptr || cache->count == 0) return;
  std::memset(cache->buckets, 0, static_cast<size_t>(cache->bucket_count) * sizeof(void*));
  wmpoolr(cache->node_pool);
  cache->count = 0;
}

void cache_destroy(sym_cache* cache) {
  if (cache == nullptr) return;
  if (cache->tree != nullptr) cache->tree->destroy(cache->tree);
  if (cache->node_pool != nullptr) xmpoold(cache->node_pool);
  cache->tree = nullptr;
  cache->node_pool = nullptr;
  cache->extension = nullptr;  // the kernel's extension is never unloaded
  cache->buckets = nullptr;
  cache->count = 0;
}
