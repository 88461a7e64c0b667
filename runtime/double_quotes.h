// A name written between double quotes keeps a double quote inside it by doubling it.
#pragma once
#include <cstdint>

// Copies `name` into `out` (room for 2 * length bytes) with each '"' doubled; returns the
// length written.
int32_t double_quotes(const char* name, int32_t length, char* out);
