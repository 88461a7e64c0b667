// UPDATE: the input reads the target and delivers, for every row to change, its record
// id followed by the new values of the SET columns. Rows are rewritten as they are read
// (direct), or, when the undo decision reopened the target under a lock, staged and
// rewritten once the input is exhausted, so that no row is read again after its change.
// Undo by the operator keeps a before-image of every rewritten record and writes the old
// values back, last changed first; undo by the engine abandons the table.
//
// SQLOBS counts every row attempted; the failed rows are counted apart.
#include "operators/sqxupd.h"

#include <cstring>

#include "records/qxst.h"
#include "driver/sqxbuf.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "host/abi/m039_members.h"
#include "host/abi/m205_index.h"
#include "operators/sqxkept.h"
#include "operators/sqxop.h"
#include "operators/sqxstream.h"
#include "operators/sqxundo.h"
#include "operators/sqxvchk.h"
#include "records/ds_ref.h"
#include "records/sql_symbol.h"

namespace {

namespace ds = qen::ds;

constexpr int32_t kUndoFailures = 10;

struct update_state {
  char blank;
  // Before-images: record id, then the old values.
  paged_buffer* images;
  char* image_page;
  int32_t image_size;
  int32_t images_per_page;
  // Staged input rows, each followed by the old values read at that time (re-read engines).
  paged_buffer* stage;
  char* stage_page;
  int32_t row_size;
  int32_t rows_per_page;
  ds::record_request request;
  limit_counter limit;
  ds::handle* h;
  ds::vector* put;
  ds::vector* undo_put;
  ds::vector* get;
  void* row_buffer;
  int32_t row_length;
  ds_ref* target;
  int32_t level;
  int32_t direct;
  int64_t failed;
  int32_t reread;
  ds::record_request second;
  int32_t image_length;
  // Ours.
  sql_node* input;
  int32_t input_length;
  int32_t id_length;
  int32_t changed_columns;  // SET columns that the table lets us change
  char* scratch_image;      // old values read for the check alone (no undo record)
  int32_t input_closed;
  int32_t closed;
};

update_state* state_of(sql_node* node) { return static_cast<update_state*>(qx_step(node)->op_state); }

bool notes_off(const SQLGCB* gcb) { return (gcb->opts.option_bits & OPT_NO_LOOP_NOTE) != 0; }

using op_stream::entry;
using op_stream::new_stream;
using op_stream::page_count;
using op_stream::stream_page;

uint32_t request_flags(const update_state* s) { return s->reread ? 0x4u : 0u; }

int32_t host_failed(int32_t rc) {
  sqlxver(rc);
  return QX_ERROR;
}

int32_t close_input(update_state* s, int32_t status) {
  if (s->input_closed || s->input == nullptr) return status;
  s->input_closed = 1;
  return sqx_close(s->input, status);
}

// Makes the record with this id current (and read) through the request.
int32_t position_on(update_state* s, ds::record_request* rq, const void* id) {
  rq->h = s->h;
  rq->rid = static_cast<uint8_t*>(const_cast<void*>(id));
  rq->buffer = nullptr;
  rq->flags = request_flags(s);
  rq->kind = 2;
  int32_t rc = xopnt(rq);
  if (rc < 0) return rc;
  rq->kind = 11;
  return xoget(rq);
}

void restore_images(update_state* s) {
  xpmlog(709);
  int32_t failures = 0;
  for (int32_t p = s->images->pages_written; p >= 1 && failures < kUndoFailures; --p) {
    auto* page = static_cast<char*>(sqzbpnt(s->images, p));
    if (page == nullptr) continue;
    for (int32_t i = page_count(page) - 1; i >= 0 && failures < kUndoFailures; --i) {
      char* image = entry(page, i, s->image_size);
      ds::record_request rq{};
      int32_t rc = position_on(s, &rq, image);
      if (rc >= 0) rc = xyvput(s->undo_put, image);
      if (rc >= 0) rc = xoupd(&rq);
      if (rc < 0) {
        sqlxver(rc);
        if (++failures == kUndoFailures) xpmlog(712);
      }
    }
  }
  s->image_page = nullptr;
}

// Takes back what a failing statement changed; the result stays the failure's.
int32_t undo(SQLGCB* gcb, update_state* s, int32_t result) {
  if (s->level == UNDO_ENGINE && s->h != nullptr) {
    // The scan lets go of the handle before the engine drops it.
    close_input(s, result);
    sqxkept_forget(gcb, s->h);
    xoclose(s->h, ds::kCloseAbandon);
    s->target->handle = nullptr;
    s->h = nullptr;
  } else if (s->level == UNDO_OPERATOR && s->images != nullptr && s->image_page != nullptr) {
    restore_images(s);
  }
  return result;
}

// A row that could not be rewritten: counted; with undo the statement ends.
int32_t rewrite_failed(SQLGCB* gcb, update_state* s, int32_t rc) {
  s->failed += 1;
  if (s->level != UNDO_NONE) {
    sqlxver(rc);
    return undo(gcb, s, QX_ERROR);
  }
  if (!sqlxelr(gcb)) sqlxver(rc);
  else wrmksub(1, nullptr, 0);  // not printed: the name it was to carry goes with it
  return 0;
}

// Moves the new values of `row` into the current record and rewrites it.
int32_t rewrite(SQLGCB* gcb, update_state* s, ds::record_request* rq, const void* row) {
  int32_t rc = s->put->move != nullptr ? s->put->move(s->put, const_cast<void*>(row)) : xyvput(s->put, row);
  if (rc >= 0) rc = sqx_view_check(s->target, s->h, rq->buffer);
  if (rc >= 0) rc = xoupd(rq);
  if (rc < 0) return rewrite_failed(gcb, s, rc);
  if (rc > 0) sqlxver(rc);
  return 0;
}

// New values: from the input's columns after the record id into the target variables.
int32_t gather_writes(SQLGCB* gcb, update_state* s, const QxSt* in) {
  const int32_t count = in->produced_count - 1;
  if (s->reread) {
    char type[9] = "";
    int32_t one = 1;
    if (xoinfo(s->h, 46, type) == 0 && std::memcmp(type, "DATA    ", 8) == 0) xoinfo(s->h, 94, &one);
  }
  int32_t rc = xvputi(s->h, count, 10240, &s->put);
  for (int32_t i = 1; rc >= 0 && i < in->produced_count; ++i) {
    const step_column& c = in->produced[i];
    ds::var_desc d{};
    rc = xvname(s->h, c.symbol != nullptr ? c.symbol->number : 0, &d);
    if (rc < 0) break;
    if (d.flags & 0x4) {
      if (!notes_off(gcb)) xpmlog(715, static_cast<int>(d.name_length), d.name);
      gcb->status_flags |= SQ_NOTE;
      continue;
    }
    if (c.length == 0) rc = xvputd(s->put, &d, 0, &s->blank, 1, 0, 0);
    else rc = xvputd(s->put, &d, c.offset, nullptr, c.length, 0, 0);
    s->changed_columns += 1;
  }
  if (rc >= 0) rc = xvpute(s->put);
  return rc < 0 ? host_failed(rc) : 0;
}

// Old values: from the record into an image after the record id (and back, for undo).
int32_t scatter_reads(update_state* s, QxSt* step, const QxSt* in) {
  const int32_t count = in->produced_count - 1;
  int32_t rc = xvgeti(s->h, count, &s->get);
  if (rc >= 0 && s->level == UNDO_OPERATOR) rc = xvputi(s->h, count, 10240, &s->undo_put);
  int32_t offset = s->id_length;
  for (int32_t i = 1; rc >= 0 && i < in->produced_count; ++i) {
    const step_column& c = in->produced[i];
    ds::var_desc d{};
    rc = xvname(s->h, c.symbol != nullptr ? c.symbol->number : 0, &d);
    if (rc < 0) break;
    if (d.flags & 0x4) continue;  // never changed, so nothing to keep
    rc = xvgetd(s->get, d.number, offset, 0, d.length, d.type == 2 ? 2 : 1, 0, 0);
    if (rc >= 0 && s->level == UNDO_OPERATOR) rc = xvputd(s->undo_put, &d, offset, nullptr, d.length, 0, 0);
    offset += d.length;
  }
  if (rc >= 0) rc = xvgete(s->get);
  if (rc >= 0 && s->level == UNDO_OPERATOR) rc = xvpute(s->undo_put);
  if (rc < 0) return host_failed(rc);
  if (s->reread) s->image_length = offset;
  s->image_size = offset;
  s->images = new_stream(step, offset, &s->images_per_page);
  if (s->images == nullptr) return QX_ERROR;
  if (s->reread && s->level != UNDO_OPERATOR)
    s->scratch_image = static_cast<char*>(sqlmem(step->gcb, offset, 2));
  return 0;
}

int32_t sqxupd_close(sql_node* node, int32_t status);
int32_t report(sql_node* node, int32_t status);

// The next slot of the staging stream for the input's row.
int32_t next_stage_slot(update_state* s, QxSt* in) {
  if (page_count(s->stage_page) == s->rows_per_page) {
    s->stage_page = stream_page(s->stage, false);
    if (s->stage_page == nullptr) return QX_ERROR;
  }
  in->produced_row = entry(s->stage_page, page_count(s->stage_page), s->row_size);
  return 0;
}

int32_t stage_row(SQLGCB* gcb, update_state* s, char* slot) {
  if (s->reread) {
    // The values the record holds now; close checks that they are still there.
    int32_t rc = position_on(s, &s->second, slot);
    if (rc >= 0) rc = xyvget(s->get, slot + s->input_length);
    if (rc < 0) {
      sqlxver(rc);
      return undo(gcb, s, QX_ERROR);
    }
  }
  page_count(s->stage_page) += 1;
  sqzbwrt(s->stage);
  return 0;
}

int32_t sqxupd_get_next(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  update_state* s = state_of(node);
  QxSt* in = qx_step(s->input);
  for (;;) {
    if (sqx_row_limit(gcb, QX_OUTPUT_LIMIT, &s->limit) != 0) {
      if (!notes_off(gcb)) xpmlog(708, static_cast<long long>(s->limit.count));
      gcb->status_flags |= SQ_NOTE;
      int32_t r = close_input(s, status);
      if (qx_passes_up(r)) return r;
      return sqxupd_close(node, r);
    }
    if (!s->direct && next_stage_slot(s, in) != 0) return undo(gcb, s, QX_ERROR);
    int32_t r = sqx_get_next(s->input, status);
    if (r == QX_EOF) {
      r = close_input(s, 0);
      if (qx_passes_up(r)) return r;
      r = sqxupd_close(node, r);
      return qx_passes_up(r) ? r : QX_ROW;
    }
    if (qx_passes_up(r)) return r;
    gcb->counters.rows_processed += 1;
    if (s->direct) {
      if (int32_t rc = rewrite(gcb, s, &s->request, in->produced_row); rc != 0) return rc;
    } else {
      if (int32_t rc = stage_row(gcb, s, static_cast<char*>(in->produced_row)); rc != 0) return rc;
    }
    status = 0;
  }
}

int32_t sqxupd_open(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  QxSt* step = qx_step(node);
  update_state* s = state_of(node);
  QxSt* in = qx_step(s->input);
  const step_column* first = in->produced_count > 0 ? &in->produced[0] : nullptr;
  const sql_symbol* rid = first != nullptr ? first->symbol : nullptr;
  if (rid == nullptr || rid->kind != SYMK_R || first->offset != 0 || rid->owner == nullptr) {
    xebugm(710);
    return QX_INTERNAL;
  }
  s->target = static_cast<ds_ref*>(rid->owner);
  s->h = static_cast<ds::handle*>(s->target->handle);
  s->id_length = first->length > 0 ? first->length : rid->length;
  if (s->h == nullptr || s->id_length <= 0) {
    xebugm(710);
    return QX_INTERNAL;
  }
  s->request = ds::record_request{s->h, nullptr, nullptr, 0, 0, 2};
  s->reread = (s->h->engine_flag & 0x40) ? 1 : 0;
  if (s->reread) s->second = ds::record_request{s->h, nullptr, nullptr, 0, 0x4, 2};
  if (s->reread) s->request.flags = 0x4;
  if (sqxundo(gcb, s->target, "UPDATE", &s->level, &s->direct) != 0) return QX_ERROR;
  if (s->h == gcb->kept.handle && !gcb->kept.fresh_open) {
    // The kept target stands where the previous statement left it: read from the start.
    ds::record_request first{s->h, nullptr, nullptr, 0, 0, 1};
    if (int32_t rc = xopnt(&first); rc < 0) return host_failed(rc);
  }

  if (int32_t rc = gather_writes(gcb, s, in); rc != 0) return rc;
  if (s->changed_columns == 0) {
    int32_t r = close_input(s, status);
    if (qx_passes_up(r)) return r;
    return report(node, r);
  }
  if (s->level == UNDO_OPERATOR || s->reread)
    if (int32_t rc = scatter_reads(s, step, in); rc != 0) return rc;

  s->input_length = in->row_length > 0 ? in->row_length : 0;
  if (!s->direct) {
    int64_t size = (static_cast<int64_t>(s->input_length) + s->image_length + 3) / 4 * 4;
    s->row_size = (size < 1 || size > 2147483644) ? 1 : static_cast<int32_t>(size);
    s->stage = new_stream(step, s->row_size, &s->rows_per_page);
    if (s->stage == nullptr) return QX_ERROR;
    s->stage_page = stream_page(s->stage, true);
    if (s->stage_page == nullptr) return QX_ERROR;
  } else if (in->produced_row == nullptr && s->input_length > 0) {
    s->row_length = s->input_length;
    s->row_buffer = sqsmem(gcb, s->row_length, 0);
    in->produced_row = s->row_buffer;
  }
  step->rows[QX_ROW_LEFT] = in->produced_row;
  return sqxupd_get_next(node, status);
}

int32_t sqxupd_init(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  // Set up afresh for every statement (statement pool): a kept target is reused through
  // its open handle only, as INSERT does.
  auto* s = sqx_state<update_state>(node);
  s->blank = ' ';
  s->limit = limit_counter{0, 0};
  s->input = sqwget(node, 0);
  const QxSt* in = s->input != nullptr ? qx_step(s->input) : nullptr;
  if (in == nullptr) {
    xebugm(710);
    return QX_INTERNAL;
  }
  const sql_symbol* rid = in->produced_count > 0 ? in->produced[0].symbol : nullptr;
  if (gcb->opts.keep_update_open && rid != nullptr && rid->kind == SYMK_R && rid->owner != nullptr) {
    void* handle = static_cast<const ds_ref*>(rid->owner)->handle;
    if (handle != nullptr && handle == gcb->kept.handle) xpmlog(gcb->kept.fresh_open ? 798 : 799);
  }
  int32_t r = sqx_init(s->input, status);
  if (qx_passes_up(r)) return r;
  r = sqx_open(s->input, r);
  if (qx_passes_up(r)) return r;
  return sqxupd_open(node, r);
}

// Rewrites the staged rows, keeping a before-image of each first with undo.
int32_t rewrite_staged(SQLGCB* gcb, update_state* s) {
  for (auto* page = static_cast<char*>(sqzbr1(s->stage)); page != nullptr;
       page = static_cast<char*>(sqzbrnx(s->stage))) {
    for (int32_t i = 0; i < page_count(page); ++i) {
      char* row = entry(page, i, s->row_size);
      char* image = s->scratch_image;
      if (s->level == UNDO_OPERATOR) {
        if (s->image_page == nullptr || page_count(s->image_page) == s->images_per_page) {
          char* next = stream_page(s->images, s->image_page == nullptr);
          if (next == nullptr) return undo(gcb, s, QX_ERROR);
          s->image_page = next;
        }
        image = entry(s->image_page, page_count(s->image_page), s->image_size);
        std::memcpy(image, row, static_cast<size_t>(s->id_length));
      }
      int32_t rc = position_on(s, &s->request, row);
      if (rc >= 0 && image != nullptr) rc = xyvget(s->get, image);
      if (rc < 0) {
        // A staged record that cannot be read again counts as a failed rewrite.
        if (int32_t r = rewrite_failed(gcb, s, rc); r != 0) return r;
        continue;
      }
      if (s->reread) {
        const size_t n = static_cast<size_t>(s->image_length - s->id_length);
        if (std::memcmp(image + s->id_length, row + s->input_length + s->id_length, n) != 0) {
          s->failed += 1;
          if (s->level != UNDO_NONE) {
            xpmlog(716);
            return undo(gcb, s, QX_ERROR);
          }
          continue;
        }
      }
      if (s->level == UNDO_OPERATOR) {
        page_count(s->image_page) += 1;
        sqzbwrt(s->images);
      }
      if (int32_t r = rewrite(gcb, s, &s->request, row); r != 0) return r;
    }
  }
  return 0;
}

int32_t report(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  update_state* s = state_of(node);
  char display[260];
  sqlxodn(gcb, s->h, display, 0);
  int16_t name_length;
  std::memcpy(&name_length, display, 2);
  const char* name = display + 2;
  xpselec(0, -1);
  if (s->level != UNDO_NONE) {
    int32_t rc = xoforce(s->h);
    if (rc < 0) {
      sqlxver(rc);
      xpselec(0, 0);
      xplflsh();
      return undo(gcb, s, QX_ERROR);
    }
  }
  const long long done = gcb->counters.rows_processed;
  xostmt(4);  // the count is true once the statement commits
  if (s->level == UNDO_NONE && s->failed > 0)
    sqxunms(gcb, kUndoKindUpdate, name_length, name, gcb->counters.rows_processed, s->failed);
  else
    xpmout(done > 1 ? 714 : done == 1 ? 713 : 720, done, static_cast<int>(name_length), name);
  xpselec(0, 0);
  int32_t notes = 1;
  if (xoptbgt("NOTES", &notes) != 0 && notes == 0) xplflsh();
  return status;
}

int32_t sqxupd_close(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  update_state* s = state_of(node);
  if (s->closed) return status;
  s->closed = 1;
  if (!s->direct && s->stage != nullptr && gcb->counters.rows_processed != 0)
    if (int32_t rc = rewrite_staged(gcb, s); rc != 0) return rc;
  return report(node, status);
}

int32_t sqxupd_term(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  update_state* s = state_of(node);
  if (s == nullptr) return status;
  if (s->row_buffer != nullptr && gcb->proc_pool != nullptr)
    gcb->proc_pool->methods->release(gcb->proc_pool, s->row_buffer, static_cast<size_t>(s->row_length), 0);
  s->row_buffer = nullptr;
  // Every statement sets up afresh, so nothing is kept for the next one.
  if (s->images != nullptr) sqzbtrm(s->images);
  if (s->stage != nullptr) sqzbtrm(s->stage);
  s->images = s->stage = nullptr;
  s->image_page = s->stage_page = nullptr;
  return status;
}

}  // namespace

void sqxupd(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxupd_init;
  m.open = &sqxupd_open;
  m.get_next = &sqxupd_get_next;
  m.close = &sqxupd_close;
  m.term = &sqxupd_term;
}
