// The hash join's hash of a packed key buffer (`xform_key`): the buffer's 32-bit words
// are folded by XOR, then the fold's bits are mixed so that keys differing only in a few
// high or low bits (whole numbers stored as doubles, multiples of a power of two) still
// spread evenly over the partitions (hash mod P), the table's start slots (hash mod H)
// and the probe steps ((hash div H) mod H).
#pragma once
#include <cstdint>

// `bytes` is a multiple of 4; the buffer holds the keys packed from its start.
uint32_t xform_key(const unsigned char* key, int32_t bytes);
