// The catalog information service. Item 1 defaults to 0 (a statement never yields: this
// host runs one task at a time); item 3 holds the capability bits, as a 16-bit value.
#include "host/catalog/xhcinfo.h"

#include <atomic>

#include "host/abi/m039_members.h"
#include "host/kernel/kernel.h"

namespace qen::host::catalog {
namespace {

std::atomic<int32_t> g_speed{0};
// The driver tests only the two low bits; this host reports bit 0x1.
std::atomic<int32_t> g_capability{0x1};

int32_t xhcinfo_impl(int32_t item, int32_t* value) {
  if (value == nullptr) return ds::kBadArgument;
  switch (item) {
    case kInfoSpeed: *value = g_speed.load(); return 0;
    case kInfoCapability: *value = g_capability.load() & 0xFFFF; return 0;
    default: *value = 0; return ds::kNotAvailable;
  }
}

registrar reg([] { QEN_PROVIDE(xhcinfo, &xhcinfo_impl); });

}  // namespace

bool set_info(int32_t item, int32_t value) {
  switch (item) {
    case kInfoSpeed: g_speed = value; return true;
    case kInfoCapability: g_capability = value & 0xFFFF; return true;
    default: return false;
  }
}

}  // namespace qen::host::catalog
