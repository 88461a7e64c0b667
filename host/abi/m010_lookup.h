// Module 10, lookup trees: the host's intrusive height-balanced tree over the caller's
// records (`ztrebld`, `ztrelst`) and named host tree entries that other host services
// hang their state on (`xytrcrt`, `xytrdel`; USING LIBNAME's library environment).
#pragma once
#include <cstdint>

#include "host/abi/binding.h"

namespace qen {

// Every record entered with `ztrebld` begins with these links; the key is read from
// the record at the offset given, after them. After `ztrelst` the records form a list
// in key order through `left` (null at the last record); `right` is null.
struct lookup_links {
  void* left;
  void* right;
  int16_t balance;  // -1 left subtree higher, 0 equal, +1 right higher
};

// Return codes of the tree entries.
inline constexpr int32_t kTreeBadRequest = static_cast<int32_t>(0x8001F8A0u);
inline constexpr int32_t kTreeBadHandle = static_cast<int32_t>(0x8001F8A1u);

}  // namespace qen

// ztrebld (address of the root, record, key length n, key offset off) -> the record now
// in the tree: the new one, or the one already there with an equal key (n bytes at off,
// compared as unsigned bytes; n < 0: a double at off).
// ztrelst (address of the root) -> the first record in key order; the root then holds it.
// xytrcrt (name, length, data size, task, out entry) -> 0 or a code; the entry owns
// data-size zeroed bytes. xytrdel (entry) runs the entry's clean-ups and frees it.
#define QEN_M010_LOOKUP_SERVICES(X)                                                      \
  X(10, 1, int32_t, xytrcrt, (const char* name, int32_t length, int32_t size,             \
                              ::qen::host_task* task, void** entry),                       \
    (name, length, size, task, entry))                                                     \
  X(10, 2, int32_t, xytrdel, (void* entry), (entry))                                       \
  X(10, 3, void*, ztrebld, (void** root, void* record, int32_t length, int32_t offset),    \
    (root, record, length, offset))                                                        \
  X(10, 4, void*, ztrelst, (void** root), (root))

QEN_DECLARE_STUBS(QEN_M010_LOOKUP_SERVICES)
#define QEN_HAVE_M010 1
