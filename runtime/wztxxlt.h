// Translation through the host's five translation tables (2 is upper case).
#pragma once
#include <cstdint>

// Table 0..4; a number above 4 gives 0x8000200A. Source and destination may be the same.
int32_t wztxxlt(int32_t table, const char* source, char* destination, int32_t length);
