// The symbol cache of the expression marks: the select-list symbols whose uses have been
// marked already while one part of a query is marked for the DBMS text generator, so that
// each symbol's uses are marked once. The symbols are kept by address in the planner's
// height-balanced tree; the nodes come from the statement pool and go with it.
#include "pushdown/sym_cache.h"

#include <cstddef>
#include <cstring>

#include "host/abi/m477_sqx.h"
#include "records/sqlgcb.h"
#include "runtime/ztree.h"

namespace {

struct cache_node {
  ztree_link link;
  const sql_symbol* symbol;
};

constexpr int32_t kKeyLength = static_cast<int32_t>(sizeof(const sql_symbol*));
constexpr int32_t kKeyOffset = static_cast<int32_t>(offsetof(cache_node, symbol));

}  // namespace

sym_cache* cache_create(SQLGCB* gcb) {
  auto* c = static_cast<sym_cache*>(sqlmem(gcb, static_cast<int32_t>(sizeof(sym_cache)), 0));
  if (c == nullptr) return nullptr;
  std::memset(c, 0, sizeof *c);
  c->gcb = gcb;
  return c;
}

int32_t cache_add(sym_cache* cache, const sql_symbol* symbol) {
  if (cache == nullptr || symbol == nullptr) return 1;
  auto* node = static_cast<cache_node*>(sqlmem(cache->gcb, static_cast<int32_t>(sizeof(cache_node)), 0));
  if (node == nullptr) return 1;
  std::memset(node, 0, sizeof *node);
  node->symbol = symbol;
  if (ztrebdf(&cache->root, node, kKeyLength, kKeyOffset, nullptr) != node) return 2;
  ++cache->count;
  return 0;
}

int32_t cache_isInCache(const sym_cache* cache, const sql_symbol* symbol) {
  if (cache == nullptr || cache->count == 0) return 0;
  cache_node probe{};
  probe.symbol = symbol;
  void* root = cache->root;
  return ztrefdf(&root, &probe, kKeyLength, kKeyOffset, nullptr) != nullptr ? 1 : 0;
}

void cache_clear(sym_cache* cache) {
  if (cache == nullptr) return;
  cache->root = nullptr;
  cache->count = 0;
}
