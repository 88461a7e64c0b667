// The last-used name ("_LAST_"): set after a table or view is made or altered (xoslast)
// and read back when a statement names _LAST_ (xoglast).
#include <cstring>

#include "host/abi/m030_supervisor.h"
#include "host/kernel/kernel.h"

namespace qen::host {
namespace {

constexpr int32_t kNoLastName = static_cast<int32_t>(0x80000000u);

unsigned char g_last[64];
bool g_have_last = false;

int32_t h_xoslast(const void* name_record) {
  if (name_record == nullptr) return static_cast<int32_t>(0x80000002u);
  int16_t n = 0;
  std::memcpy(&n, static_cast<const unsigned char*>(name_record) + 20, sizeof n);
  if (n <= 0 || n > 42) return static_cast<int32_t>(0x80000002u);  // the old name stays
  std::memcpy(g_last, name_record, sizeof g_last);
  g_have_last = true;
  return 0;
}

int32_t h_xoglast(void*, void* name_record) {
  if (name_record == nullptr) return static_cast<int32_t>(0x80000002u);
  if (!g_have_last) return kNoLastName;
  std::memcpy(name_record, g_last, sizeof g_last);
  return 0;
}

registrar r([] {
  QEN_PROVIDE(xoglast, &h_xoglast);
  QEN_PROVIDE(xoslast, &h_xoslast);
});

}  // namespace
}  // namespace qen::host
