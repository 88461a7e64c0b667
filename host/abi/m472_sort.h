// Module 472, the host sort (`zsortap`). The caller describes its records and hands
// routines that deliver input and take the sorted output; the host orders the records
// stably (equal keys keep their input order) and spills sorted runs to utility files
// when the records held exceed the memory limit, merging them back at the end.
//
// Order of calls: init; host_read_init when given; input (get_record until the end code,
// or get_block until the end code); output (put_record per record, or put_block with
// up to block_size records); finish whenever init succeeded, also after a failure.
//
// Three interfaces:
// - record: get_record fills the host's buffer of sort_record_length bytes with the key
//   (key_length bytes, compared as unsigned bytes) followed by the record; put_record
//   gets the same sort record back.
// - host-read (host_read_init given, no blocks): get_record receives *record null to
//   allocate record_length bytes from the request's pool, or a buffer the host hands
//   back for reuse; the host keeps the buffer itself. Records carry no key prefix: the
//   host orders them by the key table, with character keys already in collating form
//   (kind -1 compares as plain bytes). put_record gets the record.
// - block (block_flags has kSortBlocks): get_block hands over count records of
//   record_length bytes each, valid until the next call; the host orders them by the key
//   table and translates kind -1 keys through the first collating table while comparing.
//   put_block gets runs of up to block_size records. When put_record is given as well, the
//   sorted records go to put_record one at a time instead, without being gathered into
//   blocks (put_block may then be null).
// Key table orders: numeric keys (kind 1, 3..8 bytes) compare as numbers with missing
// values below every number; order 2 is descending.
#pragma once
#include <cstdint>

#include "host/abi/binding.h"

namespace qen {

struct sort_request;

// Callback codes: 0 go on; the end code (masked 0x801) or any other positive value ends
// the input; a negative code stops the sort and becomes its result.
using sort_init_fn = int32_t (*)(sort_request* request);
using sort_finish_fn = int32_t (*)(sort_request* request);
using sort_get_record_fn = int32_t (*)(sort_request* request, void** record);
using sort_put_record_fn = int32_t (*)(sort_request* request, void* record);
using sort_host_read_init_fn = int32_t (*)(sort_request* request);
using sort_get_block_fn = int32_t (*)(sort_request* request, void** block, int32_t* count);
using sort_put_block_fn = int32_t (*)(sort_request* request, void* block, int32_t count);

// One key of the table the init routine builds (20 bytes).
struct sort_key_entry {
  int32_t length;
  int32_t offset;      // in the record
  int32_t kind;        // 1 numeric, 2 character, -1 character in collating form
  int32_t order;       // 2 descending, else ascending
  int32_t key_offset;  // in the sort key (record interface)
};
static_assert(sizeof(sort_key_entry) == 20);

inline constexpr uint32_t kSortBlocks = 0x1;  // block_flags: the block interface

inline constexpr int32_t kSortEnd = 0x801;
inline constexpr int32_t kSortBadRequest = static_cast<int32_t>(0x8001F850u);

struct sort_request {
  sort_init_fn init;                       // fills keys, key_count, key_length, sort_record_length
  sort_finish_fn finish;
  ::qen::host_pool* pool;                  // the caller's pool for this sort
  int32_t record_length;                   // record plus extra bytes
  int32_t key_length;
  int64_t expected_count;                  // 0 when not known
  sort_key_entry* keys;
  int32_t key_count;
  int32_t sort_record_length;              // key + record + extra, rounded up to 4
  void* host_word;                         // handed through unchanged
  sort_get_record_fn get_record;
  sort_put_record_fn put_record;
  sort_host_read_init_fn host_read_init;   // null: no host-read mode
  sort_get_block_fn get_block;
  sort_put_block_fn put_block;
  uint32_t block_flags;
  int32_t block_size;                      // records per put_block at most
  const uint8_t* tables;                   // 512 bytes: the collating table and the one back
  int32_t no_tables;                       // nonzero: no collating tables
  int32_t yield_interval;                  // filled by the host: records between yields, 0 never
  int64_t memory_limit;                    // bytes held before spilling; 0: the host's default
  void* context;                           // the caller's, for its callbacks
};

}  // namespace qen

// zsortap (request) -> 0, a callback's negative code, 0x80000803 out of memory, or a
// utility-file code when spilling failed.
#define QEN_M472_SORT_SERVICES(X) \
  X(472, 1, int32_t, zsortap, (::qen::sort_request * request), (request))

QEN_DECLARE_STUBS(QEN_M472_SORT_SERVICES)
#define QEN_HAVE_M472 1
