// The utility module's binding routines and its export table.
#pragma once
#include <cstdint>

extern void* sqlutbl[19];

int32_t sqlui();
extern "C" int32_t sqlud();
