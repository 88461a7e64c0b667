// The update driver of an open view (`esudrvr`): the operator of the statement step of a
// view opened for update whose plan is a scan of one table, possibly under filters. It
// serves the same row requests as the read driver, but its stash keeps the record ids
// of the table's records (each followed by a flag byte: 0x1 while the record is there,
// cleared when it was deleted through the view) instead of the rows. A positioned
// request points the table at the kept id and reads the record again through the plan,
// so a delivered row always reflects the table and still passes the view's filters.
// Adding, rewriting, deleting, forcing and recalculating reach the table through the
// update side of the filters and of the table scan.
#include <cstdint>
#include <cstring>

#include "host/abi/m477_sqx.h"
#include "records/esdcb.h"
#include "records/qxst.h"
#include "records/sql_node.h"
#include "viewengine/esdcb_access.h"
#include "viewengine/esdriver.h"
#include "viewengine/espages.h"

namespace {

using namespace qen::esql;

constexpr int64_t kToTheEnd = 0x7FFFFFFE;
constexpr uint8_t kWritten = 0x1;
constexpr int32_t kNoRow = 4;

struct update_stash {
  int32_t end_reached;
  int32_t nothing_read;
  int64_t last_read;      // record number of the last row read, -1 none
  int64_t target;
  uint32_t keep_ids;
  es_pages pages;         // the record ids kept, each with its flag byte
  int32_t end_direction;  // 2 after a request to the end, else 1
  int32_t direction;      // 1 forward, 2 backward, from the request kind
  uint32_t mark;
  row_request spare;      // the request force points with when the host gave none
  uint8_t* id;            // the table's current record id, then its flag byte
  uint8_t* second_id;
};

update_stash* stash_of(ESDCB* es) { return static_cast<update_stash*>(es->stash); }
int64_t& current(ESDCB* es) { return es->current_number; }
int32_t id_length(const update_stash* s) { return s->pages.entry_size - 1; }

void reset_positions(ESDCB* es, update_stash* s) {
  s->last_read = -1;
  s->end_reached = 0;
  s->nothing_read = 1;
  s->end_direction = 1;
  s->direction = 1;
  es->read_direction = 1;
  es->saved_next = -1;
  current(es) = -1;
}

int32_t plan(ESDCB* es, qx_slot slot, int32_t status = 0) { return es_plan_call(es, slot, status); }

int32_t deliver(ESDCB* es, update_stash* s, int64_t r);
int32_t resume_after_kept(ESDCB* es, update_stash* s);

// The view's end: end of data, or with the end asked for the last row kept.

int32_t end_test(ESDCB* es, update_stash* s) {
  s->last_read = s->pages.kept;
  if (s->keep_ids && s->end_direction == 2 && s->pages.kept > 0) {
    es->engine_code = 0;
    s->direction = 2;
    return deliver(es, s, s->pages.kept - 1);
  }
  es->engine_code = kEndOfRows;
  current(es) = s->pages.kept;
  return QX_EOF;
}

int32_t the_end(ESDCB* es, update_stash* s) {
  s->end_reached = 1;
  es->engine_code = kEndOfRows;
  return end_test(es, s);
}

// The request receives the row the plan delivered as record r.
int32_t hand(ESDCB* es, int64_t r) {
  es_hand_over(es, r, es->current_row);
  return QX_ROW;
}

// Keeps the table's current record id (noted into the id buffer) as the next entry.
int32_t keep_current_id(ESDCB* es, update_stash* s) {
  const int32_t n = plan(es, &qx_methods::unote);
  if (n != QX_ROW) return n;
  char* entry = es_pages_next(&s->pages, true);
  if (entry == nullptr) return QX_ERROR;
  s->id[id_length(s)] = kWritten;
  std::memcpy(entry, s->id, static_cast<size_t>(s->pages.entry_size));
  es_pages_keep(&s->pages);
  return QX_ROW;
}

// Reads one row from the plan and counts it (keeping its record id when ids are kept).
int32_t read_one(ESDCB* es, update_stash* s) {
  const int32_t r = plan(es, &qx_methods::get_next);
  if (r != QX_ROW) return r;
  ++s->last_read;
  s->nothing_read = 0;
  return s->keep_ids ? keep_current_id(es, s) : QX_ROW;
}

// Reads rows from the plan until the target is reached (or the view ends).
int32_t read_on(ESDCB* es, update_stash* s) {
  while (s->last_read < s->target) {
    const int32_t r = read_one(es, s);
    if (r == QX_EOF) return the_end(es, s);
    if (r != QX_ROW) return r;
  }
  current(es) = s->last_read;
  return hand(es, s->last_read);
}

// Points the table at kept entry r and reads its record through the plan again.
int32_t reread(ESDCB* es, update_stash* s, int64_t r) {
  const char* entry = es_pages_entry(&s->pages, r, "esudrvr");
  if (entry == nullptr) return QX_ERROR;
  std::memcpy(s->id, entry, static_cast<size_t>(s->pages.entry_size));
  s->last_read = r;
  if ((s->id[id_length(s)] & kWritten) == 0) return kNoRow;
  int32_t p = plan(es, &qx_methods::upoint);
  if (p != QX_ROW) return p;
  return plan(es, &qx_methods::get_next);
}

int32_t deliver(ESDCB* es, update_stash* s, int64_t r) {
  for (;;) {
    const int32_t g = reread(es, s, r);
    if (g == QX_ROW) {
      current(es) = r;
      return hand(es, r);
    }
    if (g == QX_EOF) {
      s->end_reached = 1;
      es->engine_code = kEndOfRows;
      return QX_EOF;
    }
    if (g != kNoRow) return g;
    // Entry r was deleted through the view.
    const auto* req = static_cast<const row_request*>(es->host_request);
    if (s->mark == kPositioned) {
      const uint8_t flags = req != nullptr ? req->flags : 0;
      if (flags & 0x1) es->saved_next = r + 2;
      else if (flags & 0x2) es->saved_next = r;
      es->engine_code = kEsDeleted;
      return QX_ERROR;
    }
    // A sequential request steps over it.
    r += s->direction == 2 ? -1 : 1;
    es->saved_next = r + 1;
    if (r < 0) {
      // Every earlier entry was deleted: there is no row before the first.
      s->last_read = 0;
      current(es) = 0;
      es->saved_next = 0;
      es->engine_code = kBeforeFirst;
      return kNoRow;
    }
    if (r < s->pages.kept) continue;
    if (s->end_reached) {
      es->engine_code = kEndOfRows;
      current(es) = s->pages.kept;
      s->last_read = s->pages.kept;
      return QX_EOF;
    }
    const int32_t resumed = resume_after_kept(es, s);
    if (resumed == QX_EOF) return the_end(es, s);
    if (resumed != QX_ROW) return resumed;
    s->target = r;
    s->last_read = s->pages.kept - 1;
    return read_on(es, s);
  }
}

// The table continues after the last kept record: point it at the last kept record that
// is still there and read that again (the row itself is not delivered); when every kept
// record was deleted, the table starts again from its first record, which then is the
// first one after them. QX_EOF when the view ended there.
int32_t resume_after_kept(ESDCB* es, update_stash* s) {
  for (int64_t k = s->pages.kept - 1; k >= 0; --k) {
    const char* entry = es_pages_entry(&s->pages, k, "esudrvr");
    if (entry == nullptr) return QX_ERROR;
    if ((entry[id_length(s)] & kWritten) == 0) continue;
    std::memcpy(s->id, entry, static_cast<size_t>(s->pages.entry_size));
    const int32_t r = plan(es, &qx_methods::upoint);
    if (r != QX_ROW) return r;
    return plan(es, &qx_methods::get_next);
  }
  return plan(es, &qx_methods::reopen);
}

bool decode(ESDCB* es, update_stash* s, const row_request* req, bool pointing) {
  if (!es_decode(es, req, pointing, &s->target, &s->mark)) return false;
  switch (req->kind) {
    case kReqPrevious:
      s->direction = 2;
      break;
    case kReqEnd:
      s->direction = 2;
      es->read_direction = 2;
      s->end_direction = 2;
      s->target = kToTheEnd;
      break;
    default:
      s->direction = 1;
      break;
  }
  return true;
}

int32_t get_next(sql_node* node, int32_t) {
  ESDCB* es = esdcb_of_step(node);
  update_stash* s = stash_of(es);
  const row_request* req = es_served(es);
  if (req == nullptr) return QX_ERROR;
  if (req->kind != kReqContinue) {
    // Continuing keeps the direction the point request set.
    es->read_direction = 1;
    s->end_direction = 1;
  }
  es->request_kind = req->kind;
  if (!decode(es, s, req, false)) return QX_ERROR;
  es->saved_next = s->target + 1;
  if (!s->keep_ids && (s->target < 0 || s->target < s->last_read)) return QX_ERROR;
  if (s->target < 0) {
    if (s->end_direction == 1 && req->kind != kReqPrevious && s->pages.kept > 0) return deliver(es, s, 0);
    s->last_read = 0;
    current(es) = 0;
    es->engine_code = kBeforeFirst;
    return kNoRow;
  }
  if (s->target < s->pages.kept) return deliver(es, s, s->target);
  if (s->keep_ids) {
    const int64_t before = s->last_read;
    s->last_read = s->pages.kept - 1;
    if (s->pages.kept > 0 && s->last_read > before && !s->end_reached) {
      const int32_t r = resume_after_kept(es, s);
      if (r == QX_EOF) return the_end(es, s);
      if (r != QX_ROW) return r;
    }
  }
  if (s->end_reached) return end_test(es, s);
  return read_on(es, s);
}

int32_t esopnt(sql_node* node, int32_t) {
  ESDCB* es = esdcb_of_step(node);
  update_stash* s = stash_of(es);
  const row_request* req = es_served(es);
  if (req == nullptr) return QX_ERROR;
  if (!decode(es, s, req, true)) return QX_ERROR;
  if (req->kind == kReqFirst && !s->keep_ids && !s->nothing_read) {
    const int32_t r = plan(es, &qx_methods::reopen);
    if (r != QX_ROW) {
      es->engine_code = kOpenFailed;
      return QX_ERROR;
    }
    reset_positions(es, s);
  }
  es->saved_next = s->target;
  return QX_ROW;
}

int32_t post_open(ESDCB* es, update_stash* s, QxSt* driver) {
  if (s->pages.buffer == nullptr) {
    int32_t rid_length = 12;
    if (es->info_block != nullptr) std::memcpy(&rid_length, static_cast<const char*>(es->info_block) + 112, 4);
    const int32_t r = es_pages_make(&s->pages, &es->common, driver, rid_length + 1);
    if (r != QX_ROW) return r;
    s->id = static_cast<uint8_t*>(sqlmem(&es->common, s->pages.entry_size, 2));
    s->second_id = static_cast<uint8_t*>(sqlmem(&es->common, s->pages.entry_size, 2));
    std::memset(s->id, 0, static_cast<size_t>(s->pages.entry_size));
    std::memset(s->second_id, 0, static_cast<size_t>(s->pages.entry_size));
    es->record_id_buffers[0] = s->id;
    es->record_id_buffers[1] = s->second_id;
  }
  const int32_t r = es_pages_start(&s->pages);
  if (r != QX_ROW) return r;
  reset_positions(es, s);
  return plan(es, &qx_methods::open_vu);
}

int32_t open(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  update_stash* s = stash_of(es);
  s->keep_ids = (es->open_mode & kRandomAccess) != 0 ? 1 : 0;
  const int32_t r = plan(es, &qx_methods::open, status);
  if (qx_passes_up(r)) return r;
  es->plan_root->produced_row = es->current_row;
  return post_open(es, s, qx_step(node));
}

void make_stash(ESDCB* es) {
  if (es->stash == nullptr) {
    es->stash = sqlmem(&es->common, static_cast<int32_t>(sizeof(update_stash)), 2);
    std::memset(es->stash, 0, sizeof(update_stash));
    es->stash_size = static_cast<int32_t>(sizeof(update_stash));
  }
  if (es->current_row == nullptr) {
    const int32_t length = es->plan_root->row_length > 0 ? es->plan_root->row_length : 1;
    es->current_row = sqlmem(&es->common, length, 2);
    std::memset(es->current_row, 0, static_cast<size_t>(length));
    es->row_length = es->plan_root->row_length > 0 ? es->plan_root->row_length : 0;
  }
  es->plan_root->produced_row = es->current_row;
}

int32_t init(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  make_stash(es);
  const int32_t r = plan(es, &qx_methods::init, status);
  if (qx_passes_up(r)) return r;
  return open(node, r);
}

int32_t reopen(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  make_stash(es);
  update_stash* s = stash_of(es);
  if (!s->keep_ids) s->keep_ids = (es->open_mode & kRandomAccess) != 0 ? 1 : 0;
  const int32_t r = plan(es, &qx_methods::reopen, status);
  if (qx_passes_up(r)) return r;
  return post_open(es, s, qx_step(node));
}

int32_t getwh(sql_node* node, int32_t status) { return plan(esdcb_of_step(node), &qx_methods::get_next, status); }

// Reads the rest of the view (keeping every record id) so that an added row gets the
// record number after the last one.
int32_t read_rest(ESDCB* es, update_stash* s) {
  if (s->keep_ids && s->pages.kept > 0) {
    const int32_t r = resume_after_kept(es, s);
    if (r == QX_EOF) {
      s->end_reached = 1;
      return QX_ROW;
    }
    if (r != QX_ROW) return r;
  }
  s->last_read = s->keep_ids ? s->pages.kept - 1 : s->last_read;
  for (;;) {
    const int32_t r = read_one(es, s);
    if (r == QX_EOF) break;
    if (r != QX_ROW) return r;
  }
  s->end_reached = 1;
  return QX_ROW;
}

int32_t esoadd(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  update_stash* s = stash_of(es);
  const bool unread = s->keep_ids ? !s->end_reached : s->nothing_read != 0;
  if (unread) {
    const int32_t r = read_rest(es, s);
    if (r != QX_ROW) return r;
    es->engine_code = 0;
  }
  return plan(es, &qx_methods::add, status);
}

int32_t post_esoadd(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  update_stash* s = stash_of(es);
  if (!es->row_qualifies) return status;
  s->nothing_read = 0;
  if (s->keep_ids) {
    const int32_t k = keep_current_id(es, s);
    if (k != QX_ROW) return k;
    s->last_read = s->pages.kept - 1;
  } else {
    ++s->last_read;
  }
  current(es) = s->last_read;
  es->saved_next = s->last_read + 1;
  std::memset(es->record_id, 0, 4);
  std::memcpy(es->record_id + 4, &s->last_read, sizeof s->last_read);
  if (auto* req = static_cast<row_request*>(es->host_request)) {
    req->number = s->last_read + 1;
    req->record_id_record = &es->record_id;
  }
  return status;
}

int32_t esodel(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  update_stash* s = stash_of(es);
  if (s->last_read < 0 || current(es) < 0 || (s->keep_ids && s->last_read >= s->pages.kept)) {
    es->engine_code = kNoCurrentRow;
    return QX_ERROR;
  }
  if (s->keep_ids) {
    char* entry = es_pages_entry(&s->pages, s->last_read, "esudrvr");
    if (entry == nullptr) return QX_ERROR;
    if ((entry[id_length(s)] & kWritten) == 0) {
      es->engine_code = kEsDeleted;
      return QX_ERROR;
    }
    entry[id_length(s)] = static_cast<char>(entry[id_length(s)] & ~kWritten);
    es_pages_touched(&s->pages);
  }
  return plan(es, &qx_methods::del, status);
}

int32_t esoupd(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  update_stash* s = stash_of(es);
  if (current(es) < 0 || s->last_read < 0) {
    es->engine_code = kNoCurrentRow;
    return QX_ERROR;
  }
  if (s->keep_ids) {
    const char* entry = es_pages_entry(&s->pages, s->last_read, "esudrvr");
    if (entry != nullptr && (entry[id_length(s)] & kWritten) == 0) {
      es->engine_code = kEsDeleted;
      return QX_ERROR;
    }
  }
  return plan(es, &qx_methods::update, status);
}

int32_t esoreca(sql_node* node, int32_t status) { return plan(esdcb_of_step(node), &qx_methods::urecal, status); }

int32_t esoforc(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  update_stash* s = stash_of(es);
  const int32_t r = plan(es, &qx_methods::uforce, status);
  if (r == QX_ROW) {
    // Forced: the positions start again from the first row.
    void* given = es->host_request;
    if (given == nullptr) {
      std::memset(&s->spare, 0, sizeof s->spare);
      es->host_request = &s->spare;
    }
    auto* req = static_cast<row_request*>(es->host_request);
    const int32_t kind = req->kind;
    int32_t p = es_pages_start(&s->pages);
    reset_positions(es, s);
    if (p == QX_ROW) p = plan(es, &qx_methods::reopen);
    req->kind = kReqFirst;
    if (p == QX_ROW) p = esopnt(node, 0);
    req->kind = kind;
    es->host_request = given;
    return p;
  }
  if (r >= 0 && r != QX_STOP) {
    s->last_read = -1;
    es->saved_next = -1;
    current(es) = -1;
  }
  return r;
}

int32_t esonewwh(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  update_stash* s = stash_of(es);
  const int32_t r = es_pages_start(&s->pages);
  if (r != QX_ROW) return r;
  reset_positions(es, s);
  return plan(es, &qx_methods::reopen, status);
}

int32_t close(sql_node* node, int32_t status) { return plan(esdcb_of_step(node), &qx_methods::close, status); }

int32_t term(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  if (es == nullptr) return status;
  es_pages_end(&stash_of(es)->pages);
  return plan(es, &qx_methods::uterm, status);
}

int32_t free_stash(sql_node* node, int32_t status) {
  ESDCB* es = esdcb_of_step(node);
  if (es->stash != nullptr) es_pages_end(&stash_of(es)->pages);
  es->stash = nullptr;
  es->stash_size = 0;
  return status;
}

}  // namespace

void esudrvr(sql_node* node) {
  QxSt* st = qx_step(node);
  std::memset(&st->m, 0, sizeof st->m);
  st->m.init = &init;
  st->m.open = &open;
  st->m.reopen = &reopen;
  st->m.get_next = &get_next;
  st->m.close = &close;
  st->m.term = &term;
  st->m.free = &free_stash;
  st->m.esonewwh = &esonewwh;
  st->m.esonote = &es_note;
  st->m.esopnt = &esopnt;
  st->m.esoreca = &esoreca;
  st->m.getwh = &getwh;
  st->m.esoadd = &esoadd;
  st->m.esodel = &esodel;
  st->m.esoupd = &esoupd;
  st->m.esoforc = &esoforc;
  st->m.post_esoadd = &post_esoadd;
}
