// The sizes of a hash join, made by the planner when it chooses the method and read by
// the hash-join operator when it opens: the table memory (the row areas of all slots,
// then their 8-byte headers), its geometry, and the partition counts of the page model.
#pragma once
#include <cstdint>

struct hash_join_params {
  void* table;            // slot count x (row stride + 8) bytes from the statement pool
  void* headers;          // table + slot count x row stride
  int32_t row_stride;     // build row length rounded up to a multiple of 4
  int32_t header_size;    // 8
  int32_t table_bytes;    // slot count x (row stride + header size)
  int32_t slots;          // a prime
  int32_t capacity;       // rows one table load holds: 71% of the slots, truncated
  int32_t pages;          // pages chosen (2..13)
  // The operator's partitions: a row of hash h is in partition h mod total_pages; the
  // first table_pages of them are held in the table, the other `partitions` spill to
  // paged buffers.
  int32_t total_pages;    // partitions + table pages
  int32_t table_pages;
  int32_t partitions;     // of the page model
  int32_t build_side;     // HASH_BUILD_RIGHT or HASH_BUILD_LEFT: the input held in the table
};

enum : int32_t { HASH_BUILD_RIGHT = 0, HASH_BUILD_LEFT = 1 };

// A slot header: the row's hash, a used byte and three spare bytes.
struct hash_slot_header {
  uint32_t hash;
  uint8_t used;
  uint8_t spare[3];
};
static_assert(sizeof(hash_slot_header) == 8);
