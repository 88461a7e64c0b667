// The host's function library as the format services see it: lookup by name.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/abi/m038_functions.h"

namespace qen::host::fn {

// 0 with the descriptor and handle of the function, or kFnNotFound.
int32_t lookup(std::string_view upper_name, function_descriptor* descriptor, void** handle);

}  // namespace qen::host::fn
