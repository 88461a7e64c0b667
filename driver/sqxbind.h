// The driver module's binding routines and its export table.
#pragma once
#include <cstdint>

extern void* sqxtbl[91];

int32_t sqxi();
extern "C" int32_t sqxd();
int32_t gotsig(const int32_t* signal_record);
void* sqxsig();
