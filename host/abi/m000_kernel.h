// Module 0, the host kernel: registration, module images, call gates, pools, tasks,
// yield, message texts and numeric conversions. Module 30 slots 1..9 (abort) are here
// too; the rest of module 30 is the supervisor's (host/abi/m030_supervisor.h).
#pragma once
#include "host/abi/binding.h"

namespace qen {
struct host_locale;  // records/locale_settings.h
}

#define QEN_M000_SERVICES(X)                                                                    \
  X(0, 1, int32_t, hiexprt, (uint32_t code, void** table, void* anchor), (code, table, anchor))  \
  X(0, 2, int32_t, wideprt, (uint32_t code), (code))                                             \
  X(0, 3, int32_t, wis2idb, (void** handle, uint32_t code), (handle, code))                      \
  X(0, 4, int32_t, widelet, (void* handle, int32_t flags), (handle, flags))                      \
  X(0, 5, int32_t, vir2g, (void* routine, void** gate, void* environment, void* anchor),          \
    (routine, gate, environment, anchor))                                                        \
  X(0, 6, int32_t, wmrpc,                                                                        \
    (::qen::host_pool** pool, int32_t initial, int32_t increment, int32_t flags, void* env),     \
    (pool, initial, increment, flags, env))                                                      \
  X(0, 7, int32_t, wmpoolr, (::qen::host_pool* pool), (pool))                                    \
  X(0, 8, int32_t, xmpoolc, (::qen::host_pool** pool, int32_t initial, int32_t increment,        \
                             int32_t flags), (pool, initial, increment, flags))                  \
  X(0, 9, int32_t, xmpoold, (::qen::host_pool* pool), (pool))                                    \
  X(0, 10, void*, xmrealc, (void* block, size_t old_size, size_t new_size,                       \
                            ::qen::host_pool* pool, int32_t flags),                              \
    (block, old_size, new_size, pool, flags))                                                    \
  X(0, 11, int32_t, vtdoit, (), ())                                                              \
  X(0, 12, int32_t, wtresum, (::qen::host_task* task, int32_t how), (task, how))                 \
  X(0, 13, int32_t, wttinfo, (::qen::host_task* task, int32_t* counters7), (task, counters7))    \
  X(0, 14, int32_t, wttstat, (int32_t how, ::qen::host_task* task, const char* label,            \
                              int32_t label_length), (how, task, label, label_length))           \
  X(0, 15, int32_t, wmmodel, (), ())                                                             \
  X(0, 16, int32_t, wtspush, (int32_t condition, ::qen::host_task* task, void* handler),         \
    (condition, task, handler))                                                                  \
  X(0, 17, int32_t, wtspop, (int32_t condition), (condition))                                    \
  X(0, 18, int32_t, wkread, (int32_t catalog, int32_t number, char* text, int32_t* length),      \
    (catalog, number, text, length))                                                             \
  X(0, 19, const char*, wzosinf, (), ())                                                         \
  X(0, 20, int32_t, wzrftrc, (const void* stored, int32_t length, double* value),                \
    (stored, length, value))                                                                     \
  X(0, 21, int32_t, wzcftrc, (double value, int32_t length, void* destination),                  \
    (value, length, destination))                                                                \
  X(0, 22, void, wzcsdbl, (double value, uint8_t* key8), (value, key8))                          \
  X(0, 23, double, wzrsdbl, (const uint8_t* key8), (key8))                                       \
  X(0, 24, int32_t, wzifmn, (const char* text, int32_t length, double* value),                   \
    (text, length, value))                                                                       \
  X(0, 25, int32_t, wzrlchr, (const char* text, int32_t length, int32_t flags, int32_t* word1,   \
                              int32_t* word2), (text, length, flags, word1, word2))               \
  X(0, 26, const ::qen::host_locale*, wlocale, (const char* name), (name))                        \
  X(30, 1, void, xexit, (int32_t reason, uint32_t code), (reason, code))

QEN_DECLARE_STUBS(QEN_M000_SERVICES)

namespace qen {

// The caller's allocator that a kernel extension takes its memory from.
struct rq_allocator {
  void* context;
  void* (*allocate)(void* context, size_t size);  // null when memory is short
  void (*release)(void* context, void* block, size_t size);
};

// The kernel's format extension "rqefmt": applies formats found by name (`xfrnamet`) in
// a locale of its own, whatever the session's current locale.
struct format_extension {
  char name[8];                  // "rqefmt"
  const host_locale* locale;     // the locale it formats in; null until one is set
  // Makes the extension format in the named locale, found or made by the locale
  // service: 0, or negative when the host has no settings for that locale.
  int32_t (*use_locale)(format_extension* self, const char* locale_name);
  // Applies the format behind a handle to one value, as the format's own routine does:
  // `width` characters a label into out; the routine's result (negative on failure).
  int32_t (*apply)(format_extension* self, void* handle, const void* value, int32_t value_length, int32_t width,
                   int32_t decimals, char* out);
};

// The kernel's method record (host_global::kernel). Slot 9 loads a kernel extension by
// its wide name and length ("rqefmt", 6): the extension's record, or null when the
// kernel has no extension of that name.
struct kernel_methods {
  void* reserved[9];
  void* (*load_extension)(const char16_t* name, int32_t length, int32_t flags);
};

}  // namespace qen
