// Tag-set operations for the host's own code (the tree services and their tests); the
// modules reach the same operations through the module 37 service slots.
#pragma once
#include <cstdint>

namespace qen::host::sqlsvc {

inline constexpr int32_t kTagCount = 256;
inline constexpr int32_t kTagWords = 8;
inline constexpr int32_t kTagBytes = 32;

void tag_clear(void* set);
void tag_set(void* set, int32_t n);
bool tag_has(const void* set, int32_t n);
void tag_copy(void* dst, const void* src);
void tag_union(void* dst, const void* src);
void tag_minus(void* dst, const void* a, const void* b);
bool tag_equal(const void* a, const void* b);
bool tag_contains(const void* a, const void* b);
bool tag_disjoint(const void* a, const void* b);
bool tag_empty(const void* set);
int32_t tag_count(const void* set);
int32_t tag_lowest(const void* set);  // 0 when empty
char* tag_text(const void* set, int32_t table_count, char* buffer, int32_t size);

}  // namespace qen::host::sqlsvc
