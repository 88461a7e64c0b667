// The in-memory keyed store of module 338 (`xciopen` and its family): an ordered map of
// fixed-length keys to fixed-length values with one bounded cursor.
//
// Entries live in a std::map keyed by the key bytes; the cursor is an iterator plus an
// optional upper bound, and a delete of the entry under the cursor moves the cursor on,
// so deleting while iterating is safe. Handles are checked against the live stores.
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "host/abi/m338_keyed.h"
#include "host/kernel/kernel.h"

namespace qen::host::keyed {
namespace {

struct store {
  char tag[8];  // "QENKEYD"
  size_t key_length;
  size_t value_length;
  host_task* task;
  std::map<std::string, std::string> entries;
  std::map<std::string, std::string>::iterator cursor;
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
  } else if ((relation == kKeyedEqual || relation == kKeyedFrom) && key != nullptr) {
    std::string k = key_of(s, key);
    s->cursor = s->entries.lower_bound(k);
    s->bounded = relation == kKeyedEqual;
    if (s->bounded) s->bound = std::move(k);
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
    return s->entries.emplace(key_of(s, key), std::move(v)).second ? 0 : kKeyedDuplicate;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

int32_t k_xcidltv(void* handle, const void* key) {
  store* s = as_store(handle);
  if (s == nullptr) return kKeyedBadHandle;
  if (key == nullptr) return kKeyedBadRequest;
  auto it = s->entries.find(key_of(s, key));
  if (it == s->entries.end()) return kKeyedNotFound;
  if (it == s->cursor) ++s->cursor;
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
