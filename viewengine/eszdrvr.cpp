// The read driver of an open view (`eszdrvr`): the operator of the view's statement step.
// The view's plan only reads forward, so the driver keeps the rows it has read in a stash
// of paged buffer pages (a 4-byte entry count, then entries of the row length rounded up
// to 4) and answers positioned requests (first, by number, by record id, previous,
// relative, current, next, to the end) from it, reading on from the plan when a request
// goes past the rows kept. A view opened without random access keeps one entry only and
// serves forward requests.
#include <cstdint>
#include <cstring>

#include "host/abi/m197_debug.h"
#include "host/abi/m477_sqx.h"
#include "records/esdcb.h"
#include "records/qxst.h"
#include "records/sql_node.h"
#include "viewengine/esdcb_access.h"
#include "viewengine/esdriver.h"
#include "viewengine/espages.h"

namespace {

using namespace qen::esql;

struct read_stash {
  int32_t end_reached;
  int32_t nothing_read;
  int64_t last_read;      // last row read from the plan (from 0), -1 none
  int64_t target;
  uint32_t keep_rows;
  es_pages pages;         // the rows kept
  uint32_t mark;
  void* plan_row;         // the row the plan writes each row into
};

read_stash* stash_of(ESDCB* es) { return static_cast<read_stash*>(es->stash); }
int64_t& current(ESDCB* es) { return es->current_number; }

void end_buffer(read_stash* s) {
  if (s != nullptr) es_pages_end(&s->pages);
}

void reset_positions(ESDCB* es, read_stash* s) {
  s->last_read = -1;
  s->end_reached = 0;
  s->nothing_read = 1;
  es->read_direction = 1;
  es->saved_next = -1;
  current(es) = -1;
}

// Makes the buffer on first use and takes page 1 for writing.
int32_t post_open(ESDCB* es, read_stash* s, QxSt* driver) {
  if (s->pages.buffer == nullptr) {
    const int32_t length = es->plan_root->row_length > 0 ? es->plan_root->row_length : 0;
    es->row_length = length;
    const int32_t r = es_pages_make(&s->pages, &es->common, driver, length <= 0 ? 4 : (length + 3) / 4 * 4);
    if (r != QX_ROW) return r;
  }
  const int32_t r = es_pages_start(&s->pages);
  if (r != QX_ROW) return r;
  reset_positions(es, s);
  // A view that can be updated, read again after updating: its table goes back to reading.
  if (es->view_updatable) return es_plan_call(es, &qx_methods::open_vr, QX_ROW);
  return QX_ROW;
}

int32_t deliver(ESDCB* es, read_stash* s, int64_t r) {
  char* entry = es_pages_entry(&s->pages, r, "eszdrvr");
  if (entry == nullptr) return QX_ERROR;
  s->last_read = r;
  es_hand_over(es, r, entry);
  return QX_ROW;
}

int32_t end_test(ESDCB* es, read_stash* s) {
  s->last_read = s->pages.kept;
  if (s->keep_rows && es->read_direction == 2 && s->pages.kept > 0) {
    es->engine_code = 0;
    return deliver(es, s, s->pages.kept - 1);
  }
  es->engine_code = kEndOfRows;
  current(es) = s->pages.kept;
  return QX_EOF;
}

int32_t read_forward(ESDCB* es, read_stash* s) {
  const int32_t length = es->row_length;
  char* entry = nullptr;
  while (s->last_read < s->target) {
    entry = es_pages_next(&s->pages, s->keep_rows != 0);
    if (entry == nullptr) return QX_ERROR;
    const int32_t r = es_plan_call(es, &qx_methods::get_next, 0);
    if (r == QX_EOF) {
      s->end_reached = 1;
      es->engine_code = kEndOfRows;
      return end_test(es, s);
    }
    if (r != QX_ROW) return r;
    if (length > 0) std::memcpy(entry, s->plan_row, static_cast<size_t>(length));
    ++s->last_read;
    s->nothing_read = 0;
    if (s->keep_rows) es_pages_keep(&s->pages);
    else es_pages_touched(&s->pages);
  }
  if (entry == nullptr) {
    // Nothing to read: the row asked for is the one last read (a stash of one entry).
    entry = s->pages.write_page + 4;
  }
  es_hand_over(es, s->last_read, entry);
  return QX_ROW;
}

int32_t get_next(sql_node* node, int32_t) {
  ESDCB* es = esdcb_of_step(node);
  read_stash* s = stash_of(es);
  const row_request* req = es_served(es);
  if (req == nullptr) return QX_ERROR;
  if (!es_decode(es, req, false, &s->target, &s->mark)) return QX_ERROR;
  es->saved_next = s->target + 1;
  if (!s->keep_rows && (s->target < 0 || s->target < s->last_read)) return QX_ERROR;
  if (s->target < 0) {
    if (es->read_direction == 1 && req->kind != kReqPrevious && s->pages.kept > 0) return deliver(es, s, 0);
    s->last_read = 0;
    current(es) = 0;
    es->engine_code = kBeforeFirst;
    return 4;
  }
  if (s->target < s->pages.kept) return deliver(es, s, s->target);
  if (s->keep_rows) s->last_read = s->pages.kept - 1;
  if (s->end_reached) return end_test(es, s);
  return read_forward(es, s);
}

int32_t esopnt(sql_node* node, int32_t) {
  ESDCB* es = esdcb_of_step(node);
  read_stash* s = stash_of(es);
  const row_request* req = es_served(es);
  if (req == nullptr) return QX_ERROR;
  if (!es_decode(es, req, true, &s->target, &s->mark)) return QX_ERROR;
  if (req->kind == kReqFirst && !s->keep_rows && !s->nothing_read) {
    // A view read without random access starts again from its first row.
    const int32_t r = es_plan_call(es, &qx_methods::reopen, 0);
    if (r != QX_ROW) {
      es->engine_code = kOpenFailed;
      return QX_ERROR;
    }
    reset_positions(es, s);
    const int32_t p = post_open(es, s, qx_step(node));
    if (p != QX_ROW) return p;
  }
  es->saved_next = s->target;
  return QX_ROW;
}

int32_t open(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  read_stash* s = stash_of(es);
  s->keep_rows = (es->open_mode & kRandomAccess) != 0 ? 1 : 0;
  const int32_t r = es_plan_call(es, &qx_methods::open, status);
  if (qx_passes_up(r)) return r;
  QxSt* plan = es->plan_root;
  if (plan->row_length > 0 && s->plan_row == nullptr) {
    s->plan_row = sqlmem(&es->common, plan->row_length, 2);
    plan->produced_row = s->plan_row;
  }
  return post_open(es, s, qx_step(node));
}

int32_t init(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  if (es->stash == nullptr) {
    es->stash = sqlmem(&es->common, static_cast<int32_t>(sizeof(read_stash)), 2);
    std::memset(es->stash, 0, sizeof(read_stash));
    es->stash_size = static_cast<int32_t>(sizeof(read_stash));
  }
  const int32_t r = es_plan_call(es, &qx_methods::init, status);
  if (qx_passes_up(r)) return r;
  return open(node, r);
}

int32_t reopen(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  read_stash* s = stash_of(es);
  if (s->keep_rows) {
    s->last_read = -1;
    es->saved_next = -1;
    current(es) = -1;
    return status;
  }
  s->keep_rows = (es->open_mode & kRandomAccess) != 0 ? 1 : 0;
  const int32_t r = es_plan_call(es, &qx_methods::reopen, status);
  if (qx_passes_up(r)) return r;
  return post_open(es, s, qx_step(node));
}

int32_t term(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  if (es != nullptr) end_buffer(stash_of(es));
  return status;
}

int32_t close(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  term(node, status);
  return es_plan_call(es, &qx_methods::close, status);
}

int32_t free_stash(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  end_buffer(stash_of(es));
  es->stash = nullptr;
  es->stash_size = 0;
  return status;
}

// A new WHERE was pushed into the plan: the stash starts again and the plan is reopened,
// so that its scans attach the new conjuncts.
int32_t esonewwh(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  read_stash* s = stash_of(es);
  end_buffer(s);
  const int32_t r = es_plan_call(es, &qx_methods::reopen, status);
  if (qx_passes_up(r)) return r;
  return post_open(es, s, qx_step(node));
}

// Rows are not changed through the read driver.
int32_t not_supported(sql_node* node, int32_t) {
  esdcb_of_step(node)->engine_code = kNotAvailable;
  return QX_ERROR;
}

}  // namespace

void eszdrvr(sql_node* node) {
  QxSt* st = qx_step(node);
  std::memset(&st->m, 0, sizeof st->m);
  st->m.init = &init;
  st->m.open = &open;
  st->m.reopen = &reopen;
  st->m.get_next = &get_next;
  st->m.close = &close;
  st->m.term = &term;
  st->m.free = &free_stash;
  st->m.esonote = &es_note;
  st->m.esopnt = &esopnt;
  st->m.esonewwh = &esonewwh;
  st->m.esoadd = &not_supported;
  st->m.esodel = &not_supported;
  st->m.esoupd = &not_supported;
}
