// Catalog information items of this host (xhcinfo): the speed figure that sets how often
// a statement yields (item 1) and the capability bits (item 3). A front end or a test
// may set them before a procedure starts.
#pragma once
#include <cstdint>

namespace qen::host::catalog {

inline constexpr int32_t kInfoSpeed = 1;
inline constexpr int32_t kInfoCapability = 3;

// Replaces an item's value; false for an item this host does not have.
bool set_info(int32_t item, int32_t value);

}  // namespace qen::host::catalog
