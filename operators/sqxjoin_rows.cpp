// Preservation flags, entry layout and missing rows of the buffering joins.
#include "operators/sqxjoin_rows.h"

#include "driver/sqxdrv.h"

uint8_t sqxj_preservation(uint32_t join_kind) {
  switch (join_kind & ~0x8u) {
    case 1: return JOIN_KEEPS_RIGHT;
    case 2: return JOIN_KEEPS_LEFT | JOIN_KEEPS_RIGHT;
    default: return 0;
  }
}

int32_t sqxj_row_bytes(const QxSt* input) {
  // A negative length is given storage of its size, as the filter does.
  const int32_t length = input->row_length < 0 ? -input->row_length : input->row_length;
  return length == 0 ? 1 : length;
}

int32_t sqxj_entry_size(int32_t row_bytes, bool preserved) {
  const int32_t bytes = row_bytes + (preserved ? 1 : 0);
  return (bytes + 3) / 4 * 4;
}

void* sqxj_missing_row(QxSt* input, int32_t entry_size) {
  void* row = sqlmem(input->gcb, entry_size, 2);
  if (row == nullptr) return nullptr;
  if (sqxmbuf(row, input->produced, input->produced_count) != 0) return nullptr;
  return row;
}
