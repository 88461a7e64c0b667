// The planner module's binding routines and its export table.
#pragma once
#include <cstdint>

extern void* sqlptbl[32];

int32_t sqlpi();
extern "C" int32_t sqlpd();
