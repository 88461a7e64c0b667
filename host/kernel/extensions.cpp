// The kernel's method record and its extensions. Modules reach the record through the
// kernel handle of the global record; its slot 9 loads an extension by its wide name.
// The kernel has two extensions: the format extension "rqefmt", which applies formats
// found by name in a locale of its own (the caller picks it; en_US by default), so that
// a label comes out the same whatever locale the session runs in; and the balanced-tree
// extension "rqeavl" (host/kernel/rqeavl.cpp).
#include <cstring>

#include "host/abi/m000_kernel.h"
#include "host/abi/m030_formats.h"
#include "host/kernel/kernel.h"
#include "host/kernel/rqeavl.h"

namespace qen::host {
namespace {

int32_t rq_use_locale(format_extension* self, const char* locale_name) {
  const host_locale* l = wlocale(locale_name);
  if (l == nullptr) return static_cast<int32_t>(0x80000002u);
  self->locale = l;
  return 0;
}

int32_t rq_apply(format_extension* self, void* handle, const void* value, int32_t value_length, int32_t width,
                 int32_t decimals, char* out) {
  if (self->locale == nullptr) return static_cast<int32_t>(0x80000002u);
  format_attributes a{};
  if (xfxfa(handle, &a) < 0 || a.apply == nullptr) return static_cast<int32_t>(0x80000000u);
  // This host's formats write the same text in every locale it knows.
  return a.apply(static_cast<const format_handle*>(handle), value, value_length, width, decimals, out);
}

format_extension g_rqefmt = {{'r', 'q', 'e', 'f', 'm', 't', 0, 0}, nullptr, &rq_use_locale, &rq_apply};

bool names(const char16_t* name, int32_t length, const char* ascii) {
  const int32_t n = static_cast<int32_t>(std::strlen(ascii));
  if (name == nullptr || length != n) return false;
  for (int32_t i = 0; i < n; ++i)
    if (name[i] != static_cast<char16_t>(ascii[i])) return false;
  return true;
}

void* load_extension(const char16_t* name, int32_t length, int32_t) {
  if (names(name, length, "rqefmt")) return &g_rqefmt;
  if (names(name, length, "rqeavl")) return rqeavl_extension();
  return nullptr;
}

kernel_methods g_kernel = {{}, &load_extension};

registrar r([] { global()->kernel = &g_kernel; });

}  // namespace
}  // namespace qen::host
