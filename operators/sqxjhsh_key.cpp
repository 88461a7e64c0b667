// The hash join's hash of a packed key buffer: the XOR of its words, mixed by a
// finaliser. The finaliser is a bijection of 32-bit words, so two rows have equal hashes
// exactly when their folds are equal: the candidates a probe row meets are the same as
// with the plain fold, only placed evenly.
#include "operators/sqxjhsh_key.h"

#include <cstring>

uint32_t xform_key(const unsigned char* key, int32_t bytes) {
  uint32_t h = 0;
  for (int32_t i = 0; i < bytes; i += 4) {
    uint32_t w;
    std::memcpy(&w, key + i, sizeof w);
    h ^= w;
  }
  // Each step is invertible: xor-shifts and multiplications by odd constants.
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}
