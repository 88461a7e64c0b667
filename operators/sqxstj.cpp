// The spool (STJ steps): delivers its input's rows and keeps a copy of each in a paged
// buffer, so that a subquery step can have them again (rewind) without running the
// input a second time. A rewind before the input ended replays what was kept and then
// goes on reading and keeping.
#include "operators/sqxstj.h"

#include <cstring>

#include "driver/sqxbuf.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "operators/sqxop.h"
#include "records/sql_node.h"

namespace {

struct stj_state {
  int32_t written;     // rows kept
  int32_t in_page;     // entries passed in the current page
  int32_t delivered;   // rows delivered since open, reopen or rewind
  char* page;
  int32_t offset;      // of the current entry in the page
  int32_t entry_size;
  int32_t per_page;
  paged_buffer* buffer;
  int32_t spill_allowed;
};

stj_state* state_of(sql_node* node) { return static_cast<stj_state*>(qx_step(node)->op_state); }

void point_input_at(sql_node* node, char* at) {
  qx_step(node)->rows[QX_ROW_LEFT] = at;
  qx_step(qx_input(node))->produced_row = at;
}

void common_open(sql_node* node, char* page) {
  stj_state* s = state_of(node);
  s->delivered = 0;
  s->in_page = 0;
  s->offset = -s->entry_size;  // the first advance lands on the page's start
  s->page = page;
  point_input_at(node, page);
}

void copy_out(sql_node* node, const char* entry) {
  QxSt* step = qx_step(node);
  const int32_t length = qx_step(qx_input(node))->row_length;
  if (step->produced_row != nullptr && length > 0 && step->produced_row != entry)
    std::memcpy(step->produced_row, entry, static_cast<size_t>(length));
}

int32_t sqxstj_init(sql_node* node, int32_t status) {
  sqxdst(qx_step(node));
  return sqx_init(qx_input(node), status);
}

int32_t sqxstj_open(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  int32_t r = sqx_open(qx_input(node), status);
  if (qx_passes_up(r)) return r;
  auto* s = static_cast<stj_state*>(sqlmem(step->gcb, sizeof(stj_state), 2));
  std::memset(s, 0, sizeof *s);
  step->op_state = s;
  const int32_t length = qx_step(qx_input(node))->row_length;
  s->entry_size = ((length > 0 ? length : 0) + 3) & ~3;
  if (s->entry_size == 0) s->entry_size = 4;
  s->spill_allowed = 1;
  int32_t room = s->entry_size;
  s->buffer = sqxbini(step, 3, &room);
  if (s->buffer == nullptr) return QX_NO_MEMORY;
  if (sqlr2bg(step->gcb, s->entry_size, room) != 0) return QX_ERROR;
  s->per_page = room / s->entry_size;
  if (s->per_page <= 0) {
    xpmlog(666);
    return QX_INTERNAL;
  }
  char* page = static_cast<char*>(sqxbw1(s->buffer, s->spill_allowed));
  if (page == nullptr) return QX_ERROR;
  common_open(node, page);
  return r;
}

// Moves to the next entry; `writing` takes a fresh page for writing when one is full.
int32_t advance(sql_node* node, bool writing) {
  stj_state* s = state_of(node);
  if (s->in_page < s->per_page) {
    s->offset += s->entry_size;
  } else {
    char* next = static_cast<char*>(writing ? sqxbwnx(s->buffer) : sqxbrnx(s->buffer));
    if (next == nullptr) {
      if (writing) return QX_ERROR;
      xpmlog(671);
      return QX_INTERNAL;
    }
    s->page = next;
    s->in_page = 0;
    s->offset = 0;
  }
  point_input_at(node, s->page + s->offset);
  ++s->in_page;
  return 0;
}

int32_t sqxstj_get_next(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  stj_state* s = state_of(node);
  if (s->delivered < s->written) {
    const int32_t r = advance(node, false);
    if (r != 0) return r;
    ++s->delivered;
    copy_out(node, s->page + s->offset);
    return status;
  }
  if (step->end_of_data != 0) return QX_EOF;
  int32_t r = advance(node, true);
  if (r != 0) return r;
  r = sqx_get_next(qx_input(node), status);
  if (r == QX_EOF) {
    step->end_of_data = 1;
    return QX_EOF;
  }
  if (qx_passes_up(r)) return r;
  ++s->written;
  ++s->delivered;
  sqxbwrt(s->buffer);
  copy_out(node, s->page + s->offset);
  return r;
}

int32_t sqxstj_rewind(sql_node* node, int32_t status) {
  stj_state* s = state_of(node);
  if (s == nullptr || s->buffer == nullptr) return QX_EOF;
  char* first = static_cast<char*>(sqxbr1(s->buffer));
  if (first == nullptr) return QX_EOF;
  common_open(node, first);
  return status;
}

int32_t sqxstj_reopen(sql_node* node, int32_t status) {
  if (qx_input(node)->kind == NK_EXTR) return sqx_call(node, &qx_methods::rewind, status);
  QxSt* step = qx_step(node);
  stj_state* s = state_of(node);
  step->end_of_data = 0;
  s->written = 0;
  char* page = static_cast<char*>(sqxbw1(s->buffer, s->spill_allowed));
  if (page == nullptr) return QX_ERROR;
  common_open(node, page);
  return sqx_reopen(qx_input(node), status);
}

int32_t sqxstj_close(sql_node* node, int32_t status) { return sqx_close(qx_input(node), status); }

int32_t sqxstj_term(sql_node* node, int32_t status) {
  stj_state* s = state_of(node);
  if (s != nullptr && s->buffer != nullptr) sqxbtrm(s->buffer);
  if (s != nullptr) s->buffer = nullptr;
  return status;
}

}  // namespace

void sqxstj(sql_node* node) {
  QxSt* st = qx_step(node);
  st->m.init = &sqxstj_init;
  st->m.open = &sqxstj_open;
  st->m.reopen = &sqxstj_reopen;
  st->m.get_next = &sqxstj_get_next;
  st->m.close = &sqxstj_close;
  st->m.term = &sqxstj_term;
  st->m.rewind = &sqxstj_rewind;
}
