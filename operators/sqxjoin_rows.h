// The pieces of a join's row pages that the buffering joins share: which inputs a join
// preserves, the entry layout with its match byte, and the missing row that stands in
// for the other input's columns beside an unmatched row.
#pragma once
#include <cstdint>

#include <initializer_list>

#include "records/qxst.h"
#include "driver/sqxbuf.h"
#include "driver/sqxdrv.h"
#include "operators/sqxop.h"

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

// Init of a two-input join: the right input, then the left.
int32_t sqxj_init(sql_node* node, int32_t status);

// The buffer of one side (any side record with the fields named here): entry layout,
// a paged buffer of `frames` frames writing from its first page, entries per page.
template <class Side>
int32_t sqxj_open_side(sql_node* node, Side& d, sql_node* input, int32_t frames, bool preserved) {
  QxSt* step = qx_step(node);
  d.input = input;
  d.step = qx_step(input);
  d.row_bytes = sqxj_row_bytes(d.step);
  d.entry_size = sqxj_entry_size(d.row_bytes, preserved);
  int32_t room = d.entry_size + kJoinPageHead;
  d.buffer = sqxbini(step, frames, &room);
  if (d.buffer == nullptr) return QX_NO_MEMORY;
  d.page = static_cast<char*>(sqxbw1(d.buffer, 1));
  if (d.page == nullptr) return QX_NO_MEMORY;
  if (sqlr2bg(step->gcb, d.entry_size + kJoinPageHead, room) != 0) return QX_ERROR;
  d.per_page = (room - kJoinPageHead) / d.entry_size;
  if (d.per_page == 0) return QX_INTERNAL;
  *sqxj_page_count(d.page) = 0;
  return 0;
}

// Releases both buffers of a join state.
template <class State>
void sqxj_free_all(State* s) {
  for (auto* d : {&s->left, &s->right}) {
    if (d->buffer != nullptr) sqxbtrm(d->buffer);
    d->buffer = nullptr;
    d->page = nullptr;
  }
}

// Open of a buffering join: the right input and its side (1 frame), then the left input
// and its side (10 frames), then the missing rows a preserved side needs of the other.
// `open_side` (node, side, input, frames, preserved) prepares one side.
template <class State, class OpenSide>
int32_t sqxj_open(sql_node* node, State* s, int32_t status, OpenSide open_side) {
  QxSt* step = qx_step(node);
  s->keep = sqxj_preservation(step->join_kind);
  int32_t r = sqx_open(qx_right(node), status);
  if (qx_passes_up(r)) return r;
  int32_t f = open_side(node, s->right, qx_right(node), 1, (s->keep & JOIN_KEEPS_RIGHT) != 0);
  if (f != 0) return f;
  r = sqx_open(qx_left(node), r);
  if (qx_passes_up(r)) return r;
  f = open_side(node, s->left, qx_left(node), 10, (s->keep & JOIN_KEEPS_LEFT) != 0);
  if (f != 0) return f;
  if (s->keep & JOIN_KEEPS_LEFT) {
    s->right.missing = sqxj_missing_row(s->right.step, s->right.entry_size);
    if (s->right.missing == nullptr) return QX_ERROR;
  }
  if (s->keep & JOIN_KEEPS_RIGHT) {
    s->left.missing = sqxj_missing_row(s->left.step, s->left.entry_size);
    if (s->left.missing == nullptr) return QX_ERROR;
  }
  return r;
}
