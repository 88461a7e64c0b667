// The symbol cache of the expression marks (sqlsexp): which select-list symbols of the
// part being marked have had their uses marked already.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_symbol;

struct sym_cache {
  SQLGCB* gcb;
  void* root;     // tree of the symbols, by address
  int32_t count;  // symbols in the cache
};

// A new empty cache from the statement pool, or null.
sym_cache* cache_create(SQLGCB* gcb);
// 0 when the symbol was added, 2 when it was there already, 1 when it cannot be added.
int32_t cache_add(sym_cache* cache, const sql_symbol* symbol);
// 1 when the symbol is in the cache.
int32_t cache_isInCache(const sym_cache* cache, const sql_symbol* symbol);
// Empties the cache (its nodes stay in the statement pool).
void cache_clear(sym_cache* cache);
