// DELETE: the input reads the target (opened for update by the statement) and delivers
// the record id of every row to delete; each is checked to be the table's current
// record and deleted. When the statement also reads the target elsewhere (a subquery of
// its WHERE), the ids are staged first and the rows deleted once the input is
// exhausted, so that every row is judged against the table as the statement found it
// and not against the rows already deleted. DELETE has no undo policy of its own: when
// the engine answers for pending changes a failure abandons them, otherwise rows
// deleted before it stay deleted.
#include "operators/sqxdlt.h"

#include <cstring>
#include <strings.h>

#include "records/qxst.h"
#include "driver/sqxdrv.h"
#include "driver/sqxbuf.h"
#include "driver/sqxhost.h"
#include "host/abi/m205_index.h"
#include "operators/sqxkept.h"
#include "operators/sqxop.h"
#include "operators/sqxstream.h"
#include "records/ds_ref.h"
#include "records/sql_symbol.h"

namespace {

struct delete_state {
  ds_ref* target;
  qen::ds::record_request note;
  qen::ds::handle* h;
  int32_t id_length;
  int32_t engine_pending;
  uint8_t* noted;
  limit_counter limit;
  sql_node* input;
  int32_t input_closed;
  int32_t closed;
  // Staged record ids, when the statement reads the target elsewhere too.
  paged_buffer* staged;
  char* stage_page;
  int32_t ids_per_page;
};

using op_stream::entry;
using op_stream::page_count;

// Another reference of the statement names the target's table.
bool read_elsewhere(const SQLGCB* gcb, const ds_ref* target) {
  for (const ds_ref* r = gcb->ds_list_head; r != nullptr; r = r->next) {
    if (r == target || std::memcmp(r->libref, target->libref, 8) != 0) continue;
    if (r->name.name_length == target->name.name_length &&
        strncasecmp(r->name.name, target->name.name, static_cast<size_t>(r->name.name_length)) == 0)
      return true;
  }
  return false;
}

delete_state* state_of(sql_node* node) { return static_cast<delete_state*>(qx_step(node)->op_state); }

bool notes_off(const SQLGCB* gcb) { return (gcb->opts.option_bits & OPT_NO_LOOP_NOTE) != 0; }

int32_t close_input(delete_state* s, int32_t status) {
  if (s->input_closed) return status;
  s->input_closed = 1;
  return sqx_close(s->input, status);
}

// A failed delete: with an engine that answers for the pending changes they are
// abandoned, so none of this statement's deletions stay.
int32_t fail(SQLGCB* gcb, delete_state* s) {
  if (s->engine_pending && s->h != nullptr && s->target->handle != nullptr) {
    // The scan still holds the handle: it lets go of it before the handle goes away.
    close_input(s, QX_ERROR);
    sqxkept_forget(gcb, s->h);
    int32_t rc = xoclose(s->h, qen::ds::kCloseAbandon);
    if (rc != 0) sqlxver(rc);
    s->target->handle = nullptr;
    s->h = nullptr;
    xpmlog(519);
  }
  return QX_ERROR;
}

int32_t sqxdlt_close(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  delete_state* s = state_of(node);
  if (s->closed) return status;
  s->closed = 1;
  char display[260];
  sqlxodn(gcb, s->h, display, 0);
  int16_t name_length;
  std::memcpy(&name_length, display, 2);
  const char* name = display + 2;
  xpselec(0, -1);
  if (s->engine_pending) {
    int32_t rc = xoforce(s->h);
    if (rc < 0) {
      sqlxver(rc);
      xpselec(0, 0);
      xplflsh();
      return fail(gcb, s);
    }
  }
  const long long done = gcb->counters.rows_processed;
  xostmt(4);  // the count is true once the statement commits
  // All three texts show the count before the name.
  xpmout(done > 1 ? 521 : done == 1 ? 520 : 719, done, static_cast<int>(name_length), name);
  xpselec(0, 0);
  int32_t notes = 1;
  if (xoptbgt("NOTES", &notes) != 0 && notes == 0) xplflsh();
  return close_input(s, status);
}

// Deletes the table's current record, which must be the row of this id.
int32_t delete_current(SQLGCB* gcb, delete_state* s, const uint8_t* id) {
  s->note.h = s->h;
  s->note.rid = s->noted;
  int32_t rc = xonote(&s->note);
  if (rc < 0) sqlxver(rc);
  if (rc < 0 || std::memcmp(s->noted, id, static_cast<size_t>(s->id_length)) != 0) {
    xebug("SQXDLT: record to be deleted is not current.");
    return fail(gcb, s);
  }
  rc = xodel(s->h);
  if (rc < 0) {
    sqlxver(rc);
    return fail(gcb, s);
  }
  gcb->counters.rows_processed += 1;
  return 0;
}

int32_t stage(delete_state* s, const uint8_t* id) {
  if (s->stage_page == nullptr || page_count(s->stage_page) == s->ids_per_page) {
    s->stage_page = op_stream::stream_page(s->staged, s->stage_page == nullptr);
    if (s->stage_page == nullptr) return QX_ERROR;
  }
  std::memcpy(entry(s->stage_page, page_count(s->stage_page), s->id_length), id, static_cast<size_t>(s->id_length));
  page_count(s->stage_page) += 1;
  sqzbwrt(s->staged);
  return 0;
}

// Makes each staged row current again by its id and deletes it.
int32_t delete_staged(SQLGCB* gcb, delete_state* s) {
  if (s->stage_page == nullptr) return 0;
  for (auto* page = static_cast<char*>(sqzbr1(s->staged)); page != nullptr;
       page = static_cast<char*>(sqzbrnx(s->staged))) {
    for (int32_t i = 0; i < page_count(page); ++i) {
      auto* id = reinterpret_cast<uint8_t*>(entry(page, i, s->id_length));
      qen::ds::record_request rq{s->h, id, nullptr, 0, 0, 2};
      int32_t rc = xopnt(&rq);
      if (rc >= 0) {
        rq.kind = 11;
        rc = xoget(&rq);
      }
      if (rc < 0) {
        sqlxver(rc);
        return fail(gcb, s);
      }
      if (int32_t r = delete_current(gcb, s, id); r != 0) return r;
    }
  }
  return 0;
}

int32_t sqxdlt_get_next(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  delete_state* s = state_of(node);
  const uint8_t* row = static_cast<const uint8_t*>(qx_step(s->input)->produced_row);
  for (;;) {
    int32_t r = sqx_get_next(s->input, status);
    if (r == QX_EOF) {
      if (s->staged != nullptr && delete_staged(gcb, s) != 0) return QX_ERROR;
      return sqxdlt_close(node, QX_EOF);
    }
    if (qx_passes_up(r)) return r;
    if (sqx_row_limit(gcb, QX_OUTPUT_LIMIT, &s->limit) != 0) {
      if (!notes_off(gcb)) xpmlog(516, static_cast<long long>(s->limit.count));
      gcb->status_flags |= SQ_NOTE;
      if (s->staged != nullptr && delete_staged(gcb, s) != 0) return QX_ERROR;
      return sqxdlt_close(node, r);
    }
    if (s->staged != nullptr) {
      if (stage(s, row) != 0) return fail(gcb, s);
    } else if (int32_t d = delete_current(gcb, s, row); d != 0) {
      return d;
    }
    status = 0;
  }
}

int32_t sqxdlt_open(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  delete_state* s = state_of(node);
  QxSt* in = qx_step(s->input);
  if (in->row_length > 0) {
    in->produced_row = sqlmem(gcb, in->row_length, 2);
    qx_step(node)->rows[QX_ROW_LEFT] = in->produced_row;
  }
  const step_column* first = in->produced_count > 0 ? &in->produced[0] : nullptr;
  const sql_symbol* rid = first != nullptr ? first->symbol : nullptr;
  if (rid == nullptr || rid->kind != SYMK_R || first->offset != 0 || rid->owner == nullptr ||
      in->produced_row == nullptr) {
    xpmlog(517);
    return QX_INTERNAL;
  }
  s->target = static_cast<ds_ref*>(rid->owner);
  s->h = static_cast<qen::ds::handle*>(s->target->handle);
  s->id_length = first->length > 0 ? first->length : rid->length;
  if (s->h == nullptr || s->id_length <= 0) {
    xpmlog(517);
    return QX_INTERNAL;
  }
  s->noted = static_cast<uint8_t*>(sqlmem(gcb, s->id_length, 2));
  if (read_elsewhere(gcb, s->target)) {
    s->staged = op_stream::new_stream(qx_step(node), s->id_length, &s->ids_per_page);
    if (s->staged == nullptr) return QX_ERROR;
  }
  s->engine_pending = 1;
  if (xoinfo(s->h, 61, &s->engine_pending) != 0) s->engine_pending = 0;
  return sqxdlt_get_next(node, status);
}

int32_t sqxdlt_init(sql_node* node, int32_t status) {
  auto* s = sqx_state<delete_state>(node);
  s->input = sqwget(node, 0);
  int32_t r = sqx_init(s->input, status);
  if (qx_passes_up(r)) return r;
  r = sqx_open(s->input, r);
  if (qx_passes_up(r)) return r;
  return sqxdlt_open(node, r);
}

}  // namespace

void sqxdlt(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxdlt_init;
  m.open = &sqxdlt_open;
  m.get_next = &sqxdlt_get_next;
  m.close = &sqxdlt_close;
  m.term = &nothing_to_do;
}
