// The module-30 option readers: numeric options by name or number (xyrngef, wyrnget,
// xyrn6gf), character options (xoptcgt), switches (xoptbgt), integers (xoptigt) and the
// host capability bits (xwcgbit).
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "host/abi/m030_supervisor.h"
#include "host/kernel/kernel.h"
#include "host/options/options.h"

namespace qen::host {
namespace {

constexpr int32_t kNoSuchOption = static_cast<int32_t>(0x80000000u);

int32_t h_xyrngef(const char* name, double* value) {
  double v = 0;
  if (name == nullptr || !option_number(name, &v)) return kNoSuchOption;
  if (value) *value = v;
  return 0;
}

int32_t h_wyrnget(const char* name, int32_t length, int32_t, int32_t, int32_t, double* value, int32_t) {
  if (name == nullptr || length <= 0) return kNoSuchOption;
  double v = 0;
  if (!option_number(std::string(name, static_cast<size_t>(length)), &v)) return kNoSuchOption;
  if (value) *value = v;
  return 0;
}

int32_t h_xyrn6gf(int32_t option, int64_t* value) {
  double v = 0;
  if (!option_number(std::to_string(option), &v) || !std::isfinite(v)) return kNoSuchOption;
  if (value) *value = static_cast<int64_t>(v);
  return 0;
}

// The value as a NUL-terminated text, kept per option name until that option is read
// again; an unknown option answers a blank with rc negative.
const char* h_xoptcgt(const char* name, int32_t* rc) {
  static std::map<std::string, std::string> values;
  std::string key = name ? name : "";
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string& value = values[key];
  if (name == nullptr || !option_text(key, &value)) {
    if (rc) *rc = kNoSuchOption;
    value = " ";
    return value.c_str();
  }
  if (rc) *rc = 0;
  if (value.empty()) value = " ";
  return value.c_str();
}

// Nonzero when the option was read.
int32_t h_xoptbgt(const char* name, int32_t* value) {
  bool on = false;
  if (name == nullptr || !option_flag(name, &on)) return 0;
  if (value) *value = on ? 1 : 0;
  return 1;
}

int32_t h_xoptigt(const char* name, int32_t* value) {
  double v = 0;
  if (name == nullptr || !option_number(name, &v)) return kNoSuchOption;
  if (value) *value = static_cast<int32_t>(v);
  return 0;
}

// No capability of this host forbids anything the modules ask about.
int32_t h_xwcgbit(int32_t) { return 0; }

registrar r([] {
  QEN_PROVIDE(xyrngef, &h_xyrngef);
  QEN_PROVIDE(wyrnget, &h_wyrnget);
  QEN_PROVIDE(xyrn6gf, &h_xyrn6gf);
  QEN_PROVIDE(xoptcgt, &h_xoptcgt);
  QEN_PROVIDE(xoptbgt, &h_xoptbgt);
  QEN_PROVIDE(xoptigt, &h_xoptigt);
  QEN_PROVIDE(xwcgbit, &h_xwcgbit);
});

}  // namespace
}  // namespace qen::host
