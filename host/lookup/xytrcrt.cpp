// `xytrcrt` and `xytrdel`: named host tree entries owned by a task. An entry is a name,
// a zeroed data area of the size asked for, and the clean-ups that services hanging
// state on it registered; deleting the entry runs them, newest first.
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/abi/m010_lookup.h"
#include "host/kernel/kernel.h"
#include "host/lookup/tree_entry.h"

namespace qen::host::trees {
namespace {

struct tree_entry {
  char tag[8];  // "QENTREE"
  std::string name;
  host_task* task = nullptr;
  void* data = nullptr;
  std::vector<std::pair<void (*)(void*), void*>> cleanups;
};

std::mutex g_lock;
// Made on the first insert, so it is null until then; both the pointer and the set are used under
// g_lock.
std::unordered_set<tree_entry*>* g_live = nullptr;

// The handle is only looked up by address, not dereferenced, so a null, foreign or already deleted
// one gives null.
tree_entry* as_entry(void* handle) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (handle == nullptr || g_live == nullptr) return nullptr;
  return g_live->count(static_cast<tree_entry*>(handle)) ? static_cast<tree_entry*>(handle) : nullptr;
}

int32_t l_xytrcrt(const char* name, int32_t length, int32_t size, host_task* task, void** out) {
  if (out == nullptr) return kTreeBadRequest;
  *out = nullptr;
  if (length < 0 || (name == nullptr && length > 0) || size < 0) return kTreeBadRequest;
  try {
    auto* e = new tree_entry;
    // The count of 8 includes the terminating zero: seven letters and the zero fill the tag
    // exactly.
    std::copy_n("QENTREE", 8, e->tag);
    e->name.assign(name != nullptr ? name : "", static_cast<size_t>(length));
    e->task = task != nullptr ? task : ::qen::host::task();
    // calloc may return null for zero bytes, which would look like a lack of memory, so size 0
    // gets one byte.
    e->data = std::calloc(1, static_cast<size_t>(size > 0 ? size : 1));
    if (e->data == nullptr) {
      delete e;
      return kOutOfMemory;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_live == nullptr) g_live = new std::unordered_set<tree_entry*>;
    // If the insert throws, nothing else refers to the entry yet, so it is freed here; the outer
    // catch then returns kOutOfMemory with *out still null.
    try {
      g_live->insert(e);
    } catch (...) {
      std::free(e->data);
      delete e;
      throw;
    }
    *out = e;
    return 0;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

int32_t l_xytrdel(void* handle) {
  tree_entry* e = as_entry(handle);
  if (e == nullptr) return kTreeBadHandle;
  {
    // Erased before the clean-ups run, so one that passes this handle back is refused. The lock
    // ends with this block because clean-ups may call functions here that take it.
    std::lock_guard<std::mutex> guard(g_lock);
    g_live->erase(e);
  }
  // Clean-ups registered as A, B run as B, A, while the data area is still allocated.
  for (auto it = e->cleanups.rbegin(); it != e->cleanups.rend(); ++it) it->first(it->second);
  std::free(e->data);
  delete e;
  return 0;
}

registrar r([] {
  QEN_PROVIDE(xytrcrt, &l_xytrcrt);
  QEN_PROVIDE(xytrdel, &l_xytrdel);
});

}  // namespace

void* entry_data(void* entry) {
  tree_entry* e = as_entry(entry);
  return e != nullptr ? e->data : nullptr;
}

// The view points into the entry's own string, so it must not be used after the entry is deleted.
std::string_view entry_name(void* entry) {
  tree_entry* e = as_entry(entry);
  return e != nullptr ? std::string_view(e->name) : std::string_view();
}

int32_t entry_on_delete(void* entry, void (*routine)(void*), void* context) {
  tree_entry* e = as_entry(entry);
  if (e == nullptr) return kTreeBadHandle;
  if (routine == nullptr) return kTreeBadRequest;
  try {
    e->cleanups.emplace_back(routine, context);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return 0;
}

}  // namespace qen::host::trees
