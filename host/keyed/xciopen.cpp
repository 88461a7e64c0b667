// The in-memory keyed store of module 338 (`xciopen` and its family): an ordered map of
// fixed-length keys to fixed-length values with one bounded cursor.
//
// Entries live in a std::map keyed by the key bytes; the cursor is an iterator plus an
// optional upper bound, and a delete of the entry under the cursor moves the cursor on,
// so deleting while iterating is safe. A hash of the same keys answers positioning on an
// equal key (a subquery's value set and answer cache, distinct values) without a walk
// down the tree. Handles are checked against the live stores.
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "host/abi/m338_keyed.h"
#include "host/kernel/kernel.h"

namespace qen::host::keyed {
namespace {

using entry_map = std::map<std::string, std::string>;

struct store {
  char tag[8];  // "QENKEYD"
  size_t key_length;
  size_t value_length;
  host_task* task;
  entry_map entries;
  // Every entry by its key bytes (the map's own key, which stays put while the entry lives).
  std::unordered_map<std::string_view, entry_map::iterator> by_key;
  entry_map::iterator cursor;
  bool positioned = false;  // false: the next read starts at the first entry
  bool bounded = false;     // true: stop after the entry equal to `bound`
  std::string bound;
};

std::mutex g_lock;
std::unordered_set<store*>* g_live = nullptr;

store* as_store(void* handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (handle == nullptr || g_live == nullptr) return nullptr;
  return g_live->count(static_cast<store*>(handle)) ? static_cast<store*>(handle) : nullptr;
}

std::string key_of(const store* s, const void* key) {
  return std::string(static_cast<const char*>(key), s->key_length);
}

int32_t k_xciopen(keyed_open_request* request) {
  if (request == nullptr || request->handle == nullptr) return kKeyedBadRequest;
  *request->handle = nullptr;
  if (request->key_type != 2 || request->value_type != 2 || request->key_length <= 0 ||
      request->value_length < 0) {
    return kKeyedBadRequest;
  }
  try {
    auto* s = new store;
    std::memcpy(s->tag, "QENKEYD", 8);
    s->key_length = static_cast<size_t>(request->key_length);
    s->value_length = static_cast<size_t>(request->value_length);
    s->task = request->task;
    s->cursor = s->entries.end();
    {
      std::lock_guard<std::mutex> guard(g_lock);
      if (g_live == nullptr) g_live = new std::unordered_set<store*>;
      try {
        g_live->insert(s);
      } catch (...) {
        delete s;
        throw;
      }
    }
    *request->handle = s;
    return 0;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

int32_t k_xciclos(void* handle) {
  store* s = as_store(handle);
  if (s == nullptr) return kKeyedBadHandle;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_live->erase(s);
  }
  delete s;
  return 0;
}

int32_t k_xcitrnc(void* handle) {
  store* s = as_store(handle);
  if (s == nullptr) return kKeyedBadHandle;
  s->by_key.clear();
  s->entries.clear();
  s->cursor = s->entries.end();
  s->positioned = false;
  s->bounded = false;
  return 0;
}

int32_t k_xcipnt(void* handle, const void* key, int32_t relation) {
  store* s = as_store(handle);
  if (s == nullptr) return kKeyedBadHandle;
  if (relation == kKeyedFirst) {
    s->cursor = s->entries.begin();
    s->bounded = false;
  } else if (relation == kKeyedEqual && key != nullptr) {
    // Absent: the cursor stands at the end, where the bounded read ends at once, as it
    // would on the next greater entry.
    const auto found = s->by_key.find(std::string_view(static_cast<const char*>(key), s->key_length));
    s->cursor = found != s->by_key.end() ? found->second : s->entries.end();
    s->bounded = true;
    s->bound.assign(static_cast<const char*>(key), s->key_length);
  } else if (relation == kKeyedFrom && key != nullptr) {
    s->cursor = s->entries.lower_bound(key_of(s, key));
    s->bounded = false;
  } else {
    return kKeyedBadRequest;
  }
  s->positioned = true;
  return 0;
}

int32_t k_xcigetn(void* handle, void* key, void* value) {
  store* s = as_store(handle);
  if (s == nullptr) return kKeyedBadHandle;
  if (!s->positioned) {
    s->cursor = s->entries.begin();
    s->bounded = false;
    s->positioned = true;
  }
  if (s->cursor == s->entries.end()) return kKeyedEnd;
  if (s->bounded && s->cursor->first != s->bound) return kKeyedEnd;
  if (key != nullptr) std::memcpy(key, s->cursor->first.data(), s->key_length);
  if (value != nullptr && s->value_length > 0) std::memcpy(value, s->cursor->second.data(), s->value_length);
  ++s->cursor;
  return 0;
}

int32_t k_xciinsv(void* handle, const void* key, const void* value) {
  store* s = as_store(handle);
  if (s == nullptr) return kKeyedBadHandle;
  if (key == nullptr || (value == nullptr && s->value_length > 0)) return kKeyedBadRequest;
  try {
    std::string v = s->value_length > 0 ? std::string(static_cast<const char*>(value), s->value_length)
                                         : std::string();
    // std::map insertion leaves the cursor valid.
    const auto [at, added] = s->entries.emplace(key_of(s, key), std::move(v));
    if (!added) return kKeyedDuplicate;
    try {
      s->by_key.emplace(std::string_view(at->first), at);
    } catch (const std::bad_alloc&) {
      if (s->cursor == at) ++s->cursor;
      s->entries.erase(at);
      throw;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

int32_t k_xcidltv(void* handle, const void* key) {
  store* s = as_store(handle);
  if (s == nullptr) return kKeyedBadHandle;
  if (key == nullptr) return kKeyedBadRequest;
  const auto found = s->by_key.find(std::string_view(static_cast<const char*>(key), s->key_length));
  if (found == s->by_key.end()) return kKeyedNotFound;
  const entry_map::iterator it = found->second;
  if (it == s->cursor) ++s->cursor;
  s->by_key.erase(found);
  s->entries.erase(it);
  return 0;
}

registrar r([] {
  QEN_PROVIDE(xciopen, &k_xciopen);
  QEN_PROVIDE(xciclos, &k_xciclos);
  QEN_PROVIDE(xcitrnc, &k_xcitrnc);
  QEN_PROVIDE(xcipnt, &k_xcipnt);
  QEN_PROVIDE(xcigetn, &k_xcigetn);
  QEN_PROVIDE(xciinsv, &k_xciinsv);
  QEN_PROVIDE(xcidltv, &k_xcidltv);
});

}  // namespace
}  // namespace qen::host::keyed
