// Registrars of the host's service areas, run once by start().
#include <vector>

#include "host/kernel/kernel.h"

namespace qen::host {
namespace {
std::vector<void (*)()>& registrars() {
  static std::vector<void (*)()> list;
  return list;
}
}  // namespace

registrar::registrar(void (*fill)()) { registrars().push_back(fill); }

void run_registrars() {
  for (auto fill : registrars()) fill();
}

}  // namespace qen::host
