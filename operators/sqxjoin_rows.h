// The pieces of a join's row pages that the buffering joins share: which inputs a join
// preserves, the entry layout with its match byte, and the missing row that stands in
// for the other input's columns beside an unmatched row.
#pragma once
#include <cstdint>

#include "driver/qxst.h"

// Preservation flags: bit 0x2 the left input is preserved, bit 0x1 the right.
enum : uint8_t { JOIN_KEEPS_RIGHT = 0x1, JOIN_KEEPS_LEFT = 0x2 };

// From the step's join kind (the ANSI bit 0x8 aside): 0 none, 1 the right input (the
// planner makes the preserved input the right one), 2 both; any other kind: none.
uint8_t sqxj_preservation(uint32_t join_kind);

// Bytes of an input's row as held in an entry; a row of no storage still takes one.
int32_t sqxj_row_bytes(const QxSt* input);

// An entry: the row, then the match byte when the side is preserved, padded to 4.
int32_t sqxj_entry_size(int32_t row_bytes, bool preserved);

// The match byte of an entry (0 unmatched, 1 matched), just past its row.
inline uint8_t* sqxj_match_byte(void* entry, int32_t row_bytes) {
  return static_cast<uint8_t*>(entry) + row_bytes;
}

// A page of entries: a u32 count, then the entries from offset 4.
inline constexpr int32_t kJoinPageHead = 4;
inline uint32_t* sqxj_page_count(void* page) { return static_cast<uint32_t*>(page); }
inline char* sqxj_entry(void* page, int32_t index, int32_t entry_size) {
  return static_cast<char*>(page) + kJoinPageHead + static_cast<int64_t>(index) * entry_size;
}

// The missing row of an input: an entry-size row from the statement pool with the
// input's produced columns missing (numbers) or blank (texts). Null when they cannot be
// set.
void* sqxj_missing_row(QxSt* input, int32_t entry_size);

struct sql_node;

// ON or WHERE of a join for the current pair, under the join's own missing-value rules
// (the statement's comparison mode comes back afterwards); 0 when there is none.
int32_t sqxj_evaluate(QxSt* step, sql_node* condition);
// An assignment list of the join (before or after WHERE); 0 when there is none.
int32_t sqxj_assign(QxSt* step, sql_node* list);
// The produced row from the current pair or outer row.
int32_t sqxj_build_row(QxSt* step);

// One produced row of a buffering join: a pair is tested with ON (child 3), then WHERE
// (child 2), and its entries get their match bytes (`*mark_pending` is set when a left
// one changes); an outer row skips both. The status, QX_FALSE for a refused pair, or a
// result that passes up.
int32_t sqxj_produce(sql_node* node, uint8_t keep, int32_t left_row_bytes, int32_t right_row_bytes,
                     int32_t* mark_pending, bool pair, int32_t status);
