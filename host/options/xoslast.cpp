// The last-used name ("_LAST_"): set after a table or view is made or altered (xoslast,
// and the data-set services when a new table takes its place) and read back when a
// statement names _LAST_ (xoglast, and the open of a member named _LAST_).
#include <cstring>

#include "host/abi/m030_supervisor.h"
#include "host/kernel/kernel.h"
#include "host/options/options.h"

namespace qen::host {
namespace {

constexpr int32_t kNoLastName = static_cast<int32_t>(0x8001F88Au);  // nothing made yet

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

}  // namespace

int32_t last_name(std::string* libref, std::string* name) {
  if (!g_have_last) return kNoLastName;
  int16_t n = 0;
  std::memcpy(&n, g_last + 20, sizeof n);
  libref->assign(reinterpret_cast<const char*>(g_last), 8);
  while (!libref->empty() && (libref->back() == ' ' || libref->back() == 0)) libref->pop_back();
  name->assign(reinterpret_cast<const char*>(g_last + 22), static_cast<size_t>(n));
  return 0;
}

void set_last_name(const std::string& libref, const std::string& name) {
  if (name.empty() || name.size() > 32) return;
  std::memset(g_last, 0, sizeof g_last);
  std::memset(g_last, ' ', 8);
  std::memcpy(g_last, libref.data(), libref.size() < 8 ? libref.size() : 8);
  int16_t n = static_cast<int16_t>(name.size());
  std::memcpy(g_last + 20, &n, sizeof n);
  std::memcpy(g_last + 22, name.data(), name.size());
  g_have_last = true;
}

namespace {

registrar r([] {
  QEN_PROVIDE(xoglast, &h_xoglast);
  QEN_PROVIDE(xoslast, &h_xoslast);
});

}  // namespace
}  // namespace qen::host
