// Module 338, the in-memory keyed store: an ordered map from fixed-length byte keys to
// fixed-length values, for one statement's hash-join keys, subquery answers and the
// distinct values of a statistic.
//
// A store has one cursor. `xcipnt` sets its bounds; `xcigetn` hands out the next entry
// inside them and moves on. Keys compare as unsigned bytes. The whole list is in module
// 338 (module 204 belongs to the data-set services).
#pragma once
#include <cstdint>

#include "host/abi/binding.h"

namespace qen {

// The open request, seven words.
struct keyed_open_request {
  const char* name;        // an empty name: a store nobody else can find
  int32_t key_type;        // 2: bytes (the only type)
  int32_t key_length;      // 1.. bytes
  int32_t value_type;      // 2: bytes
  int32_t value_length;    // 0.. bytes
  ::qen::host_task* task;  // the owner's host task
  void** handle;           // where the store's handle goes
};

inline constexpr int32_t kKeyedEqual = 'E';     // xcipnt: only the entry equal to the key
inline constexpr int32_t kKeyedFrom = 'G';      // xcipnt: entries from the key upward
inline constexpr int32_t kKeyedFirst = 0;       // xcipnt: every entry from the first (key ignored)

// Return codes (compare after masking with 0x803FFFFF).
inline constexpr int32_t kKeyedEnd = 0x801;                                      // no further entry
inline constexpr int32_t kKeyedDuplicate = static_cast<int32_t>(0x8001F83Au);    // key already there; value kept
inline constexpr int32_t kKeyedNotFound = static_cast<int32_t>(0x8001F838u);     // delete of an absent key
inline constexpr int32_t kKeyedBadHandle = static_cast<int32_t>(0x8001F839u);
inline constexpr int32_t kKeyedBadRequest = static_cast<int32_t>(0x8001F83Bu);

}  // namespace qen

// xciopen (request) -> 0 and the handle, or a code (0x80000803 out of memory).
// xciclos (store): every entry and the store freed. xcitrnc (store): every entry removed.
// xcipnt (store, key, relation): bounds of the cursor (kKeyedEqual, kKeyedFrom, kKeyedFirst).
// xcigetn (store, out key or null, out value or null) -> 0 or kKeyedEnd.
// xciinsv (store, key, value) -> 0 or kKeyedDuplicate. xcidltv (store, key) -> 0 or kKeyedNotFound.
#define QEN_M338_KEYED_SERVICES(X)                                                                \
  X(338, 1, int32_t, xciopen, (::qen::keyed_open_request * request), (request))                    \
  X(338, 2, int32_t, xciclos, (void* store), (store))                                              \
  X(338, 3, int32_t, xcitrnc, (void* store), (store))                                              \
  X(338, 4, int32_t, xcipnt, (void* store, const void* key, int32_t relation), (store, key, relation)) \
  X(338, 5, int32_t, xcigetn, (void* store, void* key, void* value), (store, key, value))          \
  X(338, 6, int32_t, xciinsv, (void* store, const void* key, const void* value), (store, key, value)) \
  X(338, 7, int32_t, xcidltv, (void* store, const void* key), (store, key))

QEN_DECLARE_STUBS(QEN_M338_KEYED_SERVICES)
#define QEN_HAVE_M338 1
