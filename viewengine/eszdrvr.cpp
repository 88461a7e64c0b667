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

namespace {

using namespace qen::esql;

constexpr uint32_t kRandomAccess = 0x5800000u;
constexpr uint32_t kSequential = 11111;
constexpr uint32_t kPositioned = 22222;
constexpr int64_t kReadEverything = (int64_t{0x7FFFFFFF} << 32) | 0xFFFFFFFEu;
constexpr int32_t kFrames = 3;

struct read_stash {
  int32_t end_reached;
  int32_t nothing_read;
  int64_t last_read;      // last row read from the plan (from 0), -1 none
  int64_t kept;           // rows kept in the stash
  int64_t target;
  uint32_t keep_rows;
  paged_buffer* buffer;
  int32_t usable;         // page bytes after the count
  int32_t entry_size;
  int64_t per_page;
  char* write_page;       // page being filled
  int32_t write_note;
  int32_t pointed_page;   // page last pointed to for reading, -1 none
  char* pointed;
  uint32_t mark;
  void* plan_row;         // the row the plan writes each row into
};

read_stash* stash_of(ESDCB* es) { return static_cast<read_stash*>(es->stash); }
int64_t& current(ESDCB* es) { return es->current_number; }

int32_t page_count(const char* page) {
  int32_t n;
  std::memcpy(&n, page, 4);
  return n;
}
void set_page_count(char* page, int32_t n) { std::memcpy(page, &n, 4); }

void end_buffer(read_stash* s) {
  if (s != nullptr && s->buffer != nullptr) sqxbtrm(s->buffer);
  if (s != nullptr) s->buffer = nullptr;
}

void reset_positions(ESDCB* es, read_stash* s) {
  s->last_read = -1;
  s->kept = 0;
  s->end_reached = 0;
  s->nothing_read = 1;
  s->pointed_page = -1;
  s->pointed = nullptr;
  es->read_direction = 1;
  es->saved_next = -1;
  current(es) = -1;
}

// Makes the buffer on first use and takes page 1 for writing.
int32_t post_open(ESDCB* es, read_stash* s, QxSt* driver) {
  SQLGCB* gcb = &es->common;
  if (s->buffer == nullptr) {
    const int32_t length = es->plan_root->row_length > 0 ? es->plan_root->row_length : 0;
    s->entry_size = length <= 0 ? 4 : (length + 3) / 4 * 4;
    es->row_length = length;
    int32_t room = s->entry_size + 4;
    s->buffer = sqxbini(driver, kFrames, &room);
    if (s->buffer == nullptr) return QX_NO_MEMORY;
    if (sqlr2bg(gcb, s->entry_size + 4, room) != 0) return QX_ERROR;
    s->usable = room - 4;
    s->per_page = s->usable / s->entry_size;
  }
  s->write_page = static_cast<char*>(sqxbw1(s->buffer, 1));
  if (s->write_page == nullptr) return QX_ERROR;
  set_page_count(s->write_page, 0);
  sqxbwrt(s->buffer);
  s->write_note = sqxbnot(s->buffer);
  reset_positions(es, s);
  return QX_ROW;
}

// The request receives row r.
void hand_over(ESDCB* es, int64_t r, void* row) {
  es->current_row = row;
  current(es) = r;
  std::memset(es->record_id, 0, 4);
  std::memcpy(es->record_id + 4, &r, sizeof r);
  if (auto* req = static_cast<row_request*>(es->host_request)) {
    req->row = row;
    req->number = r + 1;
    req->record_id_record = &es->record_id;
  }
}

// The address of kept record r, pointing the buffer at its page when needed.
char* entry_at(ESDCB* es, read_stash* s, int64_t r) {
  if (r < 0 || r >= s->kept || s->per_page <= 0) return nullptr;
  const int64_t page = r / s->per_page + 1;
  if (page > INT32_MAX) {
    xebug("eszdrvr: page > MACINT..");
    return nullptr;
  }
  char* base = nullptr;
  if (s->pointed_page == -1 && page == s->write_note) {
    base = s->write_page;
  } else if (page == s->pointed_page) {
    base = s->pointed;
  } else {
    base = static_cast<char*>(sqxbpnt(s->buffer, static_cast<int32_t>(page)));
    if (base == nullptr) return nullptr;
    s->pointed_page = static_cast<int32_t>(page);
    s->pointed = base;
  }
  (void)es;
  return base + 4 + (r % s->per_page) * s->entry_size;
}

int32_t deliver(ESDCB* es, read_stash* s, int64_t r) {
  char* entry = entry_at(es, s, r);
  if (entry == nullptr) return QX_ERROR;
  s->last_read = r;
  hand_over(es, r, entry);
  return QX_ROW;
}

int32_t end_test(ESDCB* es, read_stash* s) {
  s->last_read = s->kept;
  if (s->keep_rows && es->read_direction == 2 && s->kept > 0) {
    es->engine_code = 0;
    return deliver(es, s, s->kept - 1);
  }
  es->engine_code = kEndOfRows;
  current(es) = s->kept;
  return QX_EOF;
}

// Where the next row goes: the next free entry of the page being filled (a new page when
// it is full), or the one entry of a stash that keeps no rows.
char* next_entry(read_stash* s) {
  if (s->pointed_page != -1) {
    // A stash read moved the buffer: back to the page being filled.
    s->write_page = static_cast<char*>(sqxbpnt(s->buffer, s->write_note));
    s->pointed_page = -1;
    s->pointed = nullptr;
    if (s->write_page == nullptr) return nullptr;
  }
  if (!s->keep_rows) return s->write_page + 4;
  if (page_count(s->write_page) >= s->per_page) {
    s->write_page = static_cast<char*>(sqxbwnx(s->buffer));
    if (s->write_page == nullptr) return nullptr;
    set_page_count(s->write_page, 0);
    sqxbwrt(s->buffer);
    s->write_note = sqxbnot(s->buffer);
  }
  return s->write_page + 4 + static_cast<int64_t>(page_count(s->write_page)) * s->entry_size;
}

int32_t read_forward(ESDCB* es, read_stash* s) {
  const int32_t length = es->row_length;
  char* entry = nullptr;
  while (s->last_read < s->target) {
    entry = next_entry(s);
    if (entry == nullptr) return QX_ERROR;
    const int32_t r = es_plan_call(es, &qx_methods::get_next, 0);
    if (r == QX_EOF) {
      s->end_reached = 1;
      es->engine_code = kEndOfRows;
      return end_test(es, s);
    }
    if (r != QX_ROW) return r;
    if (length > 0) std::memcpy(entry, s->plan_row, static_cast<size_t>(length));
    sqxbwrt(s->buffer);
    ++s->last_read;
    s->nothing_read = 0;
    if (s->keep_rows) {
      set_page_count(s->write_page, page_count(s->write_page) + 1);
      ++s->kept;
    }
  }
  if (entry == nullptr) {
    // Nothing to read: the row asked for is the one last read (a stash of one entry).
    entry = s->write_page + 4;
  }
  hand_over(es, s->last_read, entry);
  return QX_ROW;
}

// The record number a request asks for; false with the engine code set when refused.
bool decode(ESDCB* es, read_stash* s, const row_request* req, bool pointing, int32_t* refusal) {
  const int64_t cur = current(es);
  *refusal = QX_ERROR;
  auto refuse = [&](int32_t code) {
    es->engine_code = code;
    return false;
  };
  switch (req->kind) {
    case kReqFirst:
      s->target = 0;
      s->mark = kSequential;
      return true;
    case kReqById:
    case kReqByIdPlain: {
      if (req->kind == kReqById && (req->flags & 0x2) != 0) return refuse(kNotAvailable);
      int64_t number = 0;
      if (req->record_id_record == nullptr) return refuse(kNotAvailable);
      std::memcpy(&number, static_cast<const char*>(req->record_id_record) + 4, sizeof number);
      s->target = number;
      s->mark = kPositioned;
      return true;
    }
    case kReqEnd:
      s->target = kReadEverything;
      es->read_direction = 2;
      s->mark = kSequential;
      return true;
    case kReqNumber:
      if ((req->flags & 0x2) != 0) return refuse(kNotAvailable);
      s->target = req->number - 1;
      s->mark = kPositioned;
      return true;
    case kReqPrevious:
    case kReqNext:
    case kReqCurrent:
      if (cur < 0 && !(pointing && req->kind == kReqCurrent)) return refuse(kNoCurrentRow);
      s->target = req->kind == kReqPrevious ? cur - 1 : req->kind == kReqNext ? cur + 1 : cur;
      s->mark = kSequential;
      return true;
    case kReqRelative:
      if (pointing) return refuse(kNotAvailable);
      if ((req->flags & 0x2) != 0) {
        // Refused, and the current row is delivered again.
        es->engine_code = kNotAvailable;
        s->target = cur;
        return true;
      }
      if (cur < 0) return refuse(kNoCurrentRow);
      s->target = cur + req->number;
      s->mark = kPositioned;
      return true;
    case kReqContinue:
      if (pointing) return refuse(kNotAvailable);
      if (es->saved_next < 0) return refuse(kNoCurrentRow);
      s->target = es->saved_next;
      s->mark = kSequential;
      return true;
    default:
      return refuse(kNotAvailable);
  }
}

// The request being served; none refuses the call.
const row_request* served(ESDCB* es) {
  const auto* req = static_cast<const row_request*>(es->host_request);
  if (req == nullptr) es->engine_code = kNotAvailable;
  return req;
}

int32_t get_next(sql_node* node, int32_t) {
  ESDCB* es = esdcb_of_step(node);
  read_stash* s = stash_of(es);
  const row_request* req = served(es);
  if (req == nullptr) return QX_ERROR;
  int32_t refusal = 0;
  if (!decode(es, s, req, false, &refusal)) return refusal;
  es->saved_next = s->target + 1;
  if (!s->keep_rows && (s->target < 0 || s->target < s->last_read)) return QX_ERROR;
  if (s->target < 0) {
    if (es->read_direction == 1 && req->kind != kReqPrevious && s->kept > 0) return deliver(es, s, 0);
    s->last_read = 0;
    current(es) = 0;
    es->engine_code = kBeforeFirst;
    return 4;
  }
  if (s->target < s->kept) return deliver(es, s, s->target);
  if (s->keep_rows) s->last_read = s->kept - 1;
  if (s->end_reached) return end_test(es, s);
  return read_forward(es, s);
}

int32_t esopnt(sql_node* node, int32_t) {
  ESDCB* es = esdcb_of_step(node);
  read_stash* s = stash_of(es);
  const row_request* req = served(es);
  if (req == nullptr) return QX_ERROR;
  int32_t refusal = 0;
  if (!decode(es, s, req, true, &refusal)) return refusal;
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

int32_t esonote(sql_node* node, int32_t) {
  ESDCB* es = esdcb_of_step(node);
  auto* req = static_cast<row_request*>(es->host_request);
  if (req == nullptr) return QX_ERROR;
  if (req->record_id_buffer != nullptr) std::memcpy(req->record_id_buffer, &es->record_id, sizeof es->record_id);
  req->number = current(es) + 1;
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
  st->m.esonote = &esonote;
  st->m.esopnt = &esopnt;
  st->m.esoadd = &not_supported;
  st->m.esodel = &not_supported;
  st->m.esoupd = &not_supported;
}
