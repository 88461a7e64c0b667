// The host's function library (module 38): the table of every family's functions, the
// descriptors by name, the checks of a call against its descriptor, and the entries of
// compiled code. Missing arguments give missing results; an argument outside a
// function's domain gives a missing (or blank) result and the code of an invalid
// argument, which the caller turns into a note naming the argument.
#include "host/functions/library.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/functions/call.h"
#include "host/kernel/kernel.h"

namespace qen::host::fn {
namespace {

const std::vector<entry>& table() {
  static const std::vector<entry> t = [] {
    std::vector<entry> v;
    for (auto family : {&numeric_functions, &statistics_functions, &distribution_functions, &date_functions,
                        &character_functions}) {
      std::vector<entry> f = family();
      v.insert(v.end(), f.begin(), f.end());
    }
    std::sort(v.begin(), v.end(), [](const entry& a, const entry& b) { return std::strcmp(a.name, b.name) < 0; });
    return v;
  }();
  return t;
}

// What the type of argument i (from 1) must be by the descriptor: 1, 2 or 0 (any).
uint32_t required_type(uint32_t arg_types, int i) {
  uint32_t v = arg_types;
  for (int k = 1; k < i && v > 7; ++k) v >>= 3;
  uint32_t t = v & 7 & 3;
  return t == 3 ? 0 : t;
}

int32_t run(size_t index, fn_args* a, void* result) {
  const entry& e = table()[index];
  if (a == nullptr || result == nullptr) return kFnCannotCall;
  call c{a, result, (e.flags & kChar) != 0};
  int n = c.n();
  if (n < e.min_args || n > (e.max_args == 0 && e.min_args == 0 ? 0 : e.max_args)) return kFnCannotCall;
  for (int i = 1; i <= n; ++i) {
    uint32_t want = required_type(e.arg_types, i);
    uint8_t code = a->slot[i].code;
    bool is_num = code == 1 || code == 5, is_char = code == 2 || code == 6;
    if ((!is_num && !is_char) || a->slot[i].value == nullptr) return kFnCannotCall;
    if ((want == 1 && !is_num) || (want == 2 && !is_char)) return kFnCannotCall;
  }
  return e.run(c);
}

template <size_t I>
int32_t entry_point(fn_args* a, void* result) {
  return run(I, a, result);
}

template <size_t... I>
const fn_entry* make_entries(std::index_sequence<I...>) {
  static const fn_entry e[] = {&entry_point<I>...};
  return e;
}

constexpr size_t kMaxEntries = 128;
const fn_entry* entries() { return make_entries(std::make_index_sequence<kMaxEntries>()); }

// A handle is the address of the function's table entry.
const entry* entry_of(const void* handle) {
  const auto& t = table();
  auto* e = static_cast<const entry*>(handle);
  if (e < t.data() || e >= t.data() + t.size()) return nullptr;
  return e;
}

int32_t h_xfxfn(void*, void* handle, fn_args* a, void* result) {
  const entry* e = entry_of(handle);
  if (e == nullptr) return kFnCannotCall;
  return run(static_cast<size_t>(e - table().data()), a, result);
}

int32_t h_xfxfp(void*, void* handle, void** out) {
  const entry* e = entry_of(handle);
  if (e == nullptr || out == nullptr) return kFnNotFound;
  *out = reinterpret_cast<void*>(entries()[e - table().data()]);
  return 0;
}

registrar r([] {
  static_assert(sizeof(function_descriptor) == 20);
  QEN_PROVIDE(xfxfn, &h_xfxfn);
  QEN_PROVIDE(xfxfp, &h_xfxfp);
});

}  // namespace

int32_t lookup(std::string_view name, function_descriptor* d, void** handle) {
  const auto& t = table();
  auto it = std::lower_bound(t.begin(), t.end(), name,
                             [](const entry& e, std::string_view n) { return n.compare(e.name) > 0; });
  if (it == t.end() || name != it->name) return kFnNotFound;
  if (d) {
    *d = function_descriptor{it->min_args, it->max_args, it->flags, it->arg_types,
                             static_cast<int32_t>(it - t.begin()), 0};
  }
  if (handle) *handle = const_cast<entry*>(&*it);
  return 0;
}

const unary_kernel* unary_kernel_of(const void* routine) {
  if (routine == nullptr) return nullptr;
  const fn_entry* e = entries();
  const size_t n = std::min(table().size(), kMaxEntries);
  for (size_t i = 0; i < n; ++i)
    if (reinterpret_cast<const void*>(e[i]) == routine) return numeric_kernel(table()[i].run);
  return nullptr;
}

const void* routine_of(std::string_view name) {
  void* handle = nullptr;
  if (lookup(name, nullptr, &handle) != 0) return nullptr;
  const entry* e = entry_of(handle);
  return e != nullptr ? reinterpret_cast<const void*>(entries()[e - table().data()]) : nullptr;
}

}  // namespace qen::host::fn
