// The intrusive height-balanced search tree: records carry their own links.
#pragma once
#include <cstdint>

// Every record of a tree begins with this header.
struct ztree_link {
  void* left;
  void* right;
  int16_t balance;  // -1 left higher, 0 equal, +1 right higher
};

// Key comparison of record r with tree record t: negative, 0 or positive.
using ztree_compare = int32_t (*)(const void* r, const void* t, int32_t n, int32_t off);

// Inserts the record, or returns the tree record with an equal key (the new one is then
// not linked). Key: c when given; else n > 0 bytes at off, n < 0 a double at off.
void* ztrebdf(void** root, void* record, int32_t n, int32_t off, ztree_compare c);
// The tree record whose key equals the key record's, or null.
void* ztrefdf(void** root, const void* key, int32_t n, int32_t off, ztree_compare c);
// Unsigned comparison of n bytes at off: -1, 0, 1.
int32_t ztrecc(const void* a, const void* b, int32_t n, int32_t off);
