// Lookup of a message text by catalog and number over the sorted catalog tables.
#include "host/messages/catalog.h"

#include <algorithm>

namespace qen::host {

const char* message_text(int32_t catalog, int32_t number) {
  catalog_table t{};
  switch (catalog) {
    case 375: t = catalog_375(); break;
    case 58: t = catalog_58(); break;
    case 127: t = catalog_127(); break;
    case 453: t = catalog_453(); break;
    case 578: t = catalog_578(); break;
    default: return nullptr;
  }
  const catalog_entry* end = t.entries + t.count;
  const catalog_entry* e = std::lower_bound(
      t.entries, end, number, [](const catalog_entry& a, int32_t n) { return a.number < n; });
  return (e != end && e->number == number) ? e->text : nullptr;
}

}  // namespace qen::host
