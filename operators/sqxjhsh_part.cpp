// The hash join's partition sets. A build row whose hash falls in a partition the table
// does not hold is appended, with its hash, to that partition's paged buffer, and so is
// a probe row of the same partition; once both inputs are read, the partitions are read
// back one at a time, pair by pair. Each buffer has one frame: a full page goes to the
// page file and the frame takes the next one. Rows are never copied on the way out: the
// reader hands back a pointer into the page, valid until the next read of that
// partition.
#include "operators/sqxjhsh_part.h"

#include <cstring>

#include "driver/sqxbuf.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxop.h"
#include "records/qxst.h"

namespace {

constexpr int32_t kPageHead = 4;
constexpr int32_t kWriteFailed = 589;

uint32_t* count_of(char* page) { return reinterpret_cast<uint32_t*>(page); }

char* entry_at(const partition_set* set, char* page, int32_t index) {
  return page + kPageHead + static_cast<int64_t>(index) * set->entry_size;
}

template <class T>
T* pool_array(QxSt* step, int32_t count) {
  return static_cast<T*>(sqlmem(step->gcb, static_cast<int32_t>(sizeof(T)) * count, 2));
}

}  // namespace

void part_setup(QxSt* step, partition_set* set, int32_t count, int32_t row_bytes) {
  std::memset(set, 0, sizeof *set);
  set->count = count;
  set->row_bytes = row_bytes;
  set->entry_size = (row_bytes + 4 + 3) / 4 * 4;
  if (count < 1) return;
  set->buffer = pool_array<paged_buffer*>(step, count);
  set->page = pool_array<char*>(step, count);
  set->in_page = pool_array<int32_t>(step, count);
  set->written = pool_array<int32_t>(step, count);
}

int32_t part_open(QxSt* step, partition_set* set, int32_t p) {
  // Records of the row, its hash and the page's count.
  int32_t room = (set->row_bytes + 8 + 3) / 4 * 4;
  paged_buffer* b = sqxbini(step, 1, &room);
  if (b == nullptr) return QX_NO_MEMORY;
  set->per_page = (room - kPageHead) / set->entry_size;
  if (set->per_page < 1) set->per_page = 1;
  set->buffer[p] = b;
  set->page[p] = static_cast<char*>(sqxbw1(b, 1));
  if (set->page[p] == nullptr) return xpmlog(kWriteFailed), QX_ERROR;
  *count_of(set->page[p]) = 0;
  set->in_page[p] = 0;
  set->written[p] = 0;
  return 0;
}

int32_t part_put(QxSt* step, partition_set* set, int32_t p, uint32_t hash, const void* row) {
  if (set->buffer[p] == nullptr) {
    if (int32_t r = part_open(step, set, p); r != 0) return r;
  } else if (set->page[p] == nullptr) {
    // Writing starts again (after a reopen) at the first page.
    set->page[p] = static_cast<char*>(sqxbw1(set->buffer[p], 1));
    if (set->page[p] == nullptr) return xpmlog(kWriteFailed), QX_ERROR;
    *count_of(set->page[p]) = 0;
    set->in_page[p] = 0;
  } else if (set->in_page[p] == set->per_page) {
    set->written[p] += set->in_page[p];
    sqxbwrt(set->buffer[p]);
    set->page[p] = static_cast<char*>(sqxbwnx(set->buffer[p]));
    if (set->page[p] == nullptr) return xpmlog(kWriteFailed), QX_ERROR;
    *count_of(set->page[p]) = 0;
    set->in_page[p] = 0;
  }
  char* e = entry_at(set, set->page[p], set->in_page[p]);
  std::memcpy(e, &hash, 4);
  std::memcpy(e + 4, row, static_cast<size_t>(set->row_bytes));
  ++set->in_page[p];
  ++*count_of(set->page[p]);
  return 0;
}

void part_finish(partition_set* set) {
  for (int32_t p = 0; p < set->count; ++p) {
    if (set->buffer[p] == nullptr || set->page[p] == nullptr || set->in_page[p] == 0) continue;
    set->written[p] += set->in_page[p];
    set->in_page[p] = 0;
    sqxbwrt(set->buffer[p]);
    sqxbwfn(set->buffer[p]);
  }
  set->restart = 1;
}

void part_restart_writing(partition_set* set) {
  for (int32_t p = 0; p < set->count; ++p) {
    set->page[p] = nullptr;
    set->in_page[p] = 0;
    set->written[p] = 0;
  }
  set->restart = 1;
  set->read_page = nullptr;
  set->read_in_page = set->read_total = 0;
}

int32_t part_next(partition_set* set, int32_t p, uint32_t* hash, char** row) {
  paged_buffer* b = set->buffer[p];
  if (set->restart) {
    set->restart = 0;
    set->read_page = nullptr;
    set->read_total = 0;
  }
  if (b == nullptr || set->read_total == set->written[p]) return 1;
  if (set->read_page == nullptr || set->read_in_page == static_cast<int32_t>(*count_of(set->read_page))) {
    set->read_page = static_cast<char*>(set->read_page == nullptr ? sqxbr1(b) : sqxbrnx(b));
    if (set->read_page == nullptr) return -1;
    set->read_in_page = 0;
  }
  char* e = entry_at(set, set->read_page, set->read_in_page++);
  ++set->read_total;
  std::memcpy(hash, e, 4);
  *row = e + 4;
  return 0;
}

void part_free(partition_set* set) {
  for (int32_t p = 0; p < set->count && set->buffer != nullptr; ++p) {
    if (set->buffer[p] != nullptr) sqxbtrm(set->buffer[p]);
    set->buffer[p] = nullptr;
    set->page[p] = nullptr;
  }
  set->read_page = nullptr;
}
