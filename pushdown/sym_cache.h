// The symbol cache of the expression marks (sqlsexp): which select-list symbols of the
// part being marked have had their uses marked already.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_symbol;
struct avl_extension;
struct avl_tree;

namespace qen {
struct host_pool;
}

// The cache lives in the statement pool while parts are marked. Its symbols are kept in
// 1024 buckets (the symbol's address masked with 1023), each bucket the root of a tree
// of the kernel's tree extension; the cache nodes come from a pool of their own.
struct sym_cache {
  SQLGCB* gcb;
  qen::host_pool* node_pool;
  avl_extension* extension;
  avl_tree* tree;          // the tree object "sqlpfip", whole-number keys
  void** buckets;
  int32_t count;           // symbols in the cache
  int32_t bucket_count;    // 1024
};

// A new empty cache, or null when any piece of it cannot be made (nothing is left).
sym_cache* cache_create(SQLGCB* gcb);
// 0 when the symbol was added, 2 when it was there already, 1 when it cannot be added.
int32_t cache_add(sym_cache* cache, const sql_symbol* symbol);
// 1 when the symbol is in the cache.
int32_t cache_isInCache(const sym_cache* cache, const sql_symbol* symbol);
// Empties the cache: the buckets are zeroed and the node pool emptied.
void cache_clear(sym_cache* cache);
// Releases the tree object and deletes the node pool (the record and the buckets stay
// in the statement pool).
void cache_destroy(sym_cache* cache);
