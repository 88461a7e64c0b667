// The hash join's partition sets: the rows of the partitions that are not held in the
// table, one paged buffer per partition and side, written while the inputs are read and
// read back partition by partition when the spilled pairs are joined.
#pragma once
#include <cstdint>

struct QxSt;
struct paged_buffer;

// One side's partitions. A page is a u32 entry count, then the entries: each the row's
// u32 hash followed by the row, padded to the entry size.
struct partition_set {
  int32_t count;           // spilled partitions
  int32_t row_bytes;
  int32_t entry_size;      // 4 + row bytes, to a multiple of 4
  int32_t per_page;        // entries in one page (known once a buffer exists)
  paged_buffer** buffer;   // per partition, made on first use
  char** page;             // the page being written
  int32_t* in_page;        // entries in that page
  int32_t* written;        // entries in completed pages; all of them once finished
  // Reading one partition at a time.
  int32_t restart;         // the next read starts at the first page
  char* read_page;
  int32_t read_in_page;    // entries read from the read page
  int32_t read_total;      // entries read from the partition
};

// The arrays of `count` partitions of rows of `row_bytes`, from the statement pool.
void part_setup(QxSt* step, partition_set* set, int32_t count, int32_t row_bytes);
// Whether partition p has a buffer.
inline bool part_exists(const partition_set* set, int32_t p) { return set->buffer != nullptr && set->buffer[p] != nullptr; }
// Entries partition p holds once finished.
inline int32_t part_rows(const partition_set* set, int32_t p) { return part_exists(set, p) ? set->written[p] : 0; }
// Makes partition p's buffer and starts it at its first page: 0, or a result that passes up.
int32_t part_open(QxSt* step, partition_set* set, int32_t p);
// Appends (hash, row) to partition p, making its buffer on first use: 0, or -3 when a
// page cannot be had (message 589).
int32_t part_put(QxSt* step, partition_set* set, int32_t p, uint32_t hash, const void* row);
// Counts every current page into its partition's entries: reading may begin.
void part_finish(partition_set* set);
// Every buffer starts writing again at its first page, with no entries.
void part_restart_writing(partition_set* set);
// The next entry of partition p: 0 with its hash and a pointer to its row in the page,
// 1 when the partition is exhausted, -1 when a page cannot be had.
int32_t part_next(partition_set* set, int32_t p, uint32_t* hash, char** row);
// Releases every buffer of the set.
void part_free(partition_set* set);
