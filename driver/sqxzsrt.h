// The sort driver: the sort control an operator fills to have its records ordered by the
// host's sort (module 472), and the three entries that run the sort, hand back the
// sorted records one by one and free them. The calling operator owns the control; the
// driver fills its own fields in `sqxzssp`.
#pragma once
#include <cstdint>

#include "records/qxst.h"
#include "driver/sqxbuf.h"

namespace qen {
struct sort_request;
}

// One sort key: a field of the record.
struct sqxz_key {
  int32_t offset;     // in the record
  int16_t length;
  int16_t type;       // 1 numeric, 2 character
  int32_t direction;  // 2 descending, anything else ascending
};
static_assert(sizeof(sqxz_key) == 12);

// Bits of the host word.
enum : int32_t {
  SQXZ_NODUP = 0x2,    // drop records equal byte for byte to one already kept
  SQXZ_SORTOPT = 0x80, // the SORT option of the statement options
};

struct sqxzsrt {
  char eye[8];                 // "SQXZSRT!"
  SQLGCB* gcb;
  int32_t slot_offset;         // current record slot in the current result page
  int32_t slot_index;          // -1 before the first
  int64_t delivered;
  int32_t end_flag;
  void* current_page;          // of the result buffer
  // Source 3: records buffered by the caller, each page a u32 count and then the
  // records at steps of record_length + extra_length from offset 4.
  paged_buffer* input;
  void* input_page;
  int32_t input_offset;
  int32_t input_page_bytes;    // usable bytes of an input page
  int32_t input_per_page;      // records an input page holds
  int32_t record_length;
  int64_t input_count;         // records in the input buffer or file
  int32_t extra_length;        // bytes after each record in the input buffer and blocks
  paged_buffer* result;        // made with one frame when absent
  int32_t page_data_size;
  int32_t slots_per_page;
  int32_t slot_length;         // record length rounded up to 4
  int64_t stored;              // records in the result buffer
  int32_t spare;               // slot_length - record_length, kept zero
  void* input_file;            // source 4: a utility file of records
  sqxz_key* keys;
  int32_t key_count;
  int32_t host_word;           // SQXZ_* bits, handed to the host sort unchanged
  QxSt* source_step;           // source 1: a table scan read through its get_next
  int32_t host_read;           // the host reads the records into buffers of its own
  int32_t (*input_routine)(void* run, void* record);
  qen::sort_request* request;
  sql_node* direct;            // source 2: a step pulled through the per-call check
  int32_t pending;             // the operator's: 1 until the sort has run
  // The step result that stopped the sort when it came from the source (0 none); the
  // result of sqxzssp is that code then, which may be positive (5, a stop).
  int32_t step_code;
  void* saved_row;             // the source's own produced row while the driver points it elsewhere
};

// Sorts the records the control describes; the number of records sorted, or -1, -3,
// -4, or a step result code from the source (see step_code).
int64_t sqxzssp(QxSt* step, sqxzsrt* control);
// The next sorted record: 0 and its address (valid until the next call), 1 at the end
// (and at every later call), -3 when a result page cannot be read back.
int32_t sqxgsor(sqxzsrt* control, void** record);
// A read position in the sorted records, so that a reader can go back to a record it
// has read and read on from there (a grouped summary replays a group this way).
struct sqxz_position {
  int32_t page;
  int32_t slot_offset;
  int32_t slot_index;
  int32_t end_flag;
  int64_t delivered;
};
static_assert(sizeof(sqxz_position) == 24);
// The position after the record last handed back.
void sqxznot(const sqxzsrt* control, sqxz_position* position);
// Back to a noted position: 0, or -3 when its page cannot be read back.
int32_t sqxzpnt(sqxzsrt* control, const sqxz_position* position);
// Frees the result buffer.
int32_t sqxzspf(SQLGCB* gcb, sqxzsrt* control);
// The statement has ended: the next one notes the host's own sort again.
void sqxzsrt_end_statement();
