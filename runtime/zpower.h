// The power function with the host's missing-value conventions.
#pragma once
#include <cstdint>

// Error codes: 0 none, 1 overflow, 2 negative base with a non-integral exponent,
// 3 zero to a non-positive power; failures return the standard missing value.
double zpower(double x, double y, int32_t* error);
