// The host's function library as the format services and the code generator see it:
// lookup by name, and the routine a call of a function goes to.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/abi/m038_functions.h"

namespace qen::host::fn {

// 0 with the descriptor and handle of the function, or kFnNotFound.
int32_t lookup(std::string_view upper_name, function_descriptor* descriptor, void** handle);

// The routine `xfxfp` gives for the function of that name (null when the library has no
// such function), so that the code generator can tell a call of it in a code stream.
const void* routine_of(std::string_view upper_name);

// A numeric function of one argument as its routine computes it: the value, defined where
// `defined` holds and finite; elsewhere the argument is invalid. The code generator does
// such a function in place.
struct unary_kernel {
  double (*value)(double);
  bool (*defined)(double);
};
// The kernel of the function whose routine `xfxfp` gave, or null when it is no such one.
const unary_kernel* unary_kernel_of(const void* routine);

}  // namespace qen::host::fn
