// Whether an unsigned word is a power of two.
#include "driver/sqxdrv.h"

int32_t sqlisp2(uint32_t value) { return value != 0 && (value & (value - 1)) == 0 ? 1 : 0; }
