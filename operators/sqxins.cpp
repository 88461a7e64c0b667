// INSERT: the VALUES, SET and query forms, undo by noted record ids (level 1) or by the
// engine (level 2), staging of a query's rows in a procedure buffer when the statement
// also reads its target, the output-row limit and the report of rows added.
//
// A row is counted once: in SQLOBS when it was added, in the failed rows when any of its
// values or its add was refused.
#include "operators/sqxins.h"

#include <cstring>

#include "records/qxst.h"
#include "driver/sqxbuf.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "host/abi/m205_index.h"
#include "operators/sqxkept.h"
#include "operators/sqxop.h"
#include "operators/sqxstream.h"
#include "operators/sqxundo.h"
#include "operators/sqxvchk.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

enum : int32_t { FORM_VALUES = 1, FORM_SET = 2, FORM_QUERY = 3 };
constexpr int32_t kUndoFailures = 10;

struct insert_state {
  char blank;
  ds_ref* target;
  qen::ds::record_request note;
  qen::ds::handle* h;
  int32_t form;
  sql_node* input;
  void* row_buffer;
  int32_t row_length;
  limit_counter limit;
  int32_t level;
  int32_t direct;
  int64_t failed;
  qen::ds::vector* put;
  // Record ids of added rows (level 1).
  paged_buffer* ids;
  char* id_page;
  int32_t id_count;
  int32_t ids_per_page;
  int32_t id_length;
  // Staged query rows (direct 0).
  paged_buffer* stage;
  char* stage_page;
  int32_t stage_count;
  int32_t rows_per_page;
  int32_t row_size;
  int32_t closed;
};

insert_state* state_of(sql_node* node) { return static_cast<insert_state*>(qx_step(node)->op_state); }

bool notes_off(const SQLGCB* gcb) { return (gcb->opts.option_bits & OPT_NO_LOOP_NOTE) != 0; }

using op_stream::entry;
using op_stream::new_stream;
using op_stream::page_count;
using op_stream::stream_page;

bool at_output_limit(SQLGCB* gcb, insert_state* s) {
  if (sqx_row_limit(gcb, QX_OUTPUT_LIMIT, &s->limit) == 0) return false;
  if (!notes_off(gcb)) xpmlog(557, static_cast<long long>(s->limit.count));
  gcb->status_flags |= SQ_NOTE;
  return true;
}

int32_t note_id(insert_state* s) {
  if (s->id_page == nullptr || s->id_count == s->ids_per_page) {
    s->id_page = stream_page(s->ids, s->id_page == nullptr);
    if (s->id_page == nullptr) return QX_ERROR;
    s->id_count = 0;
  }
  s->note.h = s->h;
  s->note.rid = reinterpret_cast<uint8_t*>(entry(s->id_page, s->id_count, s->id_length));
  int32_t rc = xonote(&s->note);
  if (rc < 0) {
    sqlxver(rc);
    return QX_ERROR;
  }
  page_count(s->id_page) = ++s->id_count;
  sqzbwrt(s->ids);
  return 0;
}

// The table's add of the record built in the handle; 0 or the failing code.
int32_t add_record(insert_state* s) {
  qen::ds::record_request rq{s->h, nullptr, nullptr, 0, 0, 0};
  if (const int32_t rejected = sqx_view_check(s->target, s->h, nullptr); rejected != 0) return rejected;
  int32_t rc = s->h->add(&rq);
  if (rc != 0 || (s->h->flags & qen::ds::kFlagFilter)) rc = xofprc(&rq, rc, 4);
  if (rc > 0) sqlxver(rc);
  return rc < 0 ? rc : 0;
}

// A refused row: counted once as failed; with undo the statement ends.
int32_t refused(SQLGCB* gcb, insert_state* s, int32_t rc, bool counted_done) {
  s->failed += 1;
  if (counted_done) gcb->counters.rows_processed -= 1;
  if (s->level != UNDO_NONE) {
    sqlxver(rc);
    return QX_ERROR;
  }
  if (!sqlxelr(gcb)) sqlxver(rc);
  else wrmksub(1, nullptr, 0);  // not printed: the name it was to carry goes with it
  return 0;
}

// Adds the row the put vector reads from `row`.
int32_t put_rec(SQLGCB* gcb, insert_state* s, const void* row) {
  gcb->counters.rows_processed += 1;
  xvmiss(s->h, 0);
  int32_t rc = xyvput(s->put, row);
  if (rc == 0) rc = add_record(s);
  if (rc < 0) return refused(gcb, s, rc, true);
  if (s->level == UNDO_OPERATOR) return note_id(s);
  return 0;
}

void end_streams(insert_state* s) {
  if (s->ids != nullptr) sqzbtrm(s->ids);
  if (s->stage != nullptr) sqzbtrm(s->stage);
  s->ids = s->stage = nullptr;
  s->id_page = s->stage_page = nullptr;
}

// Takes back what a failing statement added.
int32_t undo(SQLGCB* gcb, insert_state* s, int32_t result) {
  if (s->level == UNDO_ENGINE && s->h != nullptr) {
    sqxkept_forget(gcb, s->h);
    xoclose(s->h, 0x40000);
    s->target->handle = nullptr;
    s->h = nullptr;
  } else if (s->level == UNDO_OPERATOR && s->ids != nullptr && s->id_page != nullptr) {
    xpmlog(558);
    int32_t failures = 0;
    const uint32_t flags = (s->h->engine_flag & 0x40) ? 0x4 : 0;
    for (auto* page = static_cast<char*>(sqzbr1(s->ids)); page != nullptr && failures < kUndoFailures;
         page = static_cast<char*>(sqzbrnx(s->ids))) {
      for (int32_t i = 0; i < page_count(page) && failures < kUndoFailures; ++i) {
        qen::ds::record_request rq{s->h, reinterpret_cast<uint8_t*>(entry(page, i, s->id_length)), nullptr, 0, flags, 2};
        int32_t rc = xopnt(&rq);
        rq.kind = 11;
        if (rc == 0) rc = xoget(&rq);
        if (rc == 0) rc = xodel(s->h);
        if (rc < 0) {
          sqlxver(rc);
          if (++failures == kUndoFailures) xpmlog(560);
        }
      }
    }
    s->id_page = nullptr;
  }
  return result;
}

// The put vector from the step's computed columns (the target variables, in order) to
// the source columns.
int32_t build_put(insert_state* s, QxSt* step, const step_column* sources, int32_t count) {
  int32_t rc = xvputi(s->h, step->computed_count, 10240, &s->put);
  for (int32_t i = 0; rc == 0 && i < step->computed_count && i < count; ++i) {
    const sql_symbol* target = step->computed[i].symbol;
    qen::ds::var_desc d{};
    if (target != nullptr && target->word1 != nullptr) d = *static_cast<const qen::ds::var_desc*>(target->word1);
    else if (target != nullptr) d.number = target->number;
    const step_column& src = sources[i];
    // A column the table computes itself (a calculated column of a view read through the
    // view engine) takes no value: one given by the query would be lost, so the statement
    // is refused naming the column.
    if (d.flags & 0x4) {
      if (src.length == 0) continue;
      xpmlog(340, static_cast<int>(target->name_length), target->name);
      return QX_ERROR;
    }
    if (src.length == 0) rc = xvputd(s->put, &d, 0, &s->blank, 1, 0, 0);
    else rc = xvputd(s->put, &d, src.offset, nullptr, src.length, 0, 0);
  }
  if (rc == 0) rc = xvpute(s->put);
  if (rc < 0) {
    sqlxver(rc);
    return QX_ERROR;
  }
  return 0;
}

int32_t sqxins_close(sql_node* node, int32_t status);

int32_t add_values(sql_node* node, insert_state* s) {
  SQLGCB* gcb = qx_gcb(node);
  sql_node* columns = sqwget(node, 0);
  sql_node* rows = sqwget(node, 2);
  const int32_t ncol = columns != nullptr ? columns->count : 0;
  // The rows are taken in order, block by block of the list's chain.
  const sql_node* block = rows;
  for (int32_t r = 0; r < rows->count; ++r) {
    if (at_output_limit(gcb, s)) break;
    int32_t rc = xvmiss(s->h, 0);
    if (rc < 0) {
      sqlxver(rc);
      return QX_ERROR;
    }
    if (r > 0 && r % kNodeSlots == 0) block = block->continuation;
    sql_node* row = block->child[r % kNodeSlots];
    bool row_failed = false;
    for (int32_t v = 0; v < row->count && v < ncol; ++v) {
      sql_node* value = sqwget(row, v);
      const sql_symbol* column = as_sym(sqwget(columns, v))->symbol;
      if (value->kind == NK_LITN) {
        double d = leaf_number(value);
        rc = xvput1(s->h, column->number, &d, 8);
      } else {
        rc = xvput1(s->h, column->number, leaf_text_of(value), leaf_text_length(value));
      }
      if (rc < 0) {
        if (s->level != UNDO_NONE) {
          s->failed += 1;
          sqlxver(rc);
          return QX_ERROR;
        }
        if (!sqlxelr(gcb)) sqlxver(rc);
        row_failed = true;  // the row is still added, with that value missing
      }
    }
    rc = add_record(s);
    if (rc < 0) {
      s->failed += 1;
      sqlxver(rc);
      if (s->level != UNDO_NONE) {
        xpmlog(563, static_cast<long long>(gcb->counters.rows_processed + s->failed));
        return QX_ERROR;
      }
      if (!sqlxelr(gcb)) xpmlog(563, static_cast<long long>(gcb->counters.rows_processed + s->failed));
      continue;
    }
    if (row_failed) s->failed += 1;
    else gcb->counters.rows_processed += 1;
    if (s->level == UNDO_OPERATOR && note_id(s) != 0) return QX_ERROR;
  }
  return 0;
}

int32_t add_sets(sql_node* node, insert_state* s) {
  SQLGCB* gcb = qx_gcb(node);
  QxSt* step = qx_step(node);
  sql_node* sets = sqwget(node, 2);
  for (int32_t i = 0; i < sets->count; ++i) {
    if (at_output_limit(gcb, s)) break;
    if (sqxmbuf(step->rows[QX_ROW_WORK], step->computed, step->computed_count) != 0) return QX_ERROR;
    int32_t r = sqxasgn(step, sqwget(sets, i));
    if (qx_passes_up(r)) return r;
    if (int32_t rc = put_rec(gcb, s, step->rows[QX_ROW_WORK]); rc != 0) return rc;
  }
  return 0;
}

int32_t add_staged(SQLGCB* gcb, insert_state* s) {
  if (s->stage_page == nullptr) return 0;
  for (auto* page = static_cast<char*>(sqzbr1(s->stage)); page != nullptr; page = static_cast<char*>(sqzbrnx(s->stage))) {
    for (int32_t i = 0; i < page_count(page); ++i)
      if (int32_t rc = put_rec(gcb, s, entry(page, i, s->row_size)); rc != 0) return rc;
  }
  return 0;
}

// The input's current row is in its produced row; staged, the next slot takes it.
int32_t sqxins_get_next(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  insert_state* s = state_of(node);
  QxSt* in = qx_step(s->input);
  int32_t r = status;
  for (;;) {
    if (at_output_limit(gcb, s)) break;
    if (r == QX_EOF) break;
    if (s->direct) {
      if (int32_t rc = put_rec(gcb, s, in->produced_row); rc != 0) return undo(gcb, s, rc);
    } else {
      page_count(s->stage_page) += 1;
      sqzbwrt(s->stage);
      if (page_count(s->stage_page) == s->rows_per_page) {
        s->stage_page = stream_page(s->stage, false);
        if (s->stage_page == nullptr) return undo(gcb, s, QX_ERROR);
      }
      in->produced_row = entry(s->stage_page, page_count(s->stage_page), s->row_size);
    }
    r = sqx_get_next(s->input, 0);
    if (qx_passes_up(r)) return r;
  }
  if (!s->direct)
    if (int32_t rc = add_staged(gcb, s); rc != 0) return undo(gcb, s, rc);
  return sqxins_close(node, QX_EOF);
}

int32_t sqxins_open(sql_node* node, int32_t status) {
  insert_state* s = state_of(node);
  int32_t r = sqx_get_next(s->input, status);
  if (qx_passes_up(r)) return r;
  return sqxins_get_next(node, r);
}

// Query form: the staging stream or the row buffer, the put vector, the input's init
// and open.
int32_t start_query(sql_node* node, insert_state* s, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  QxSt* in = qx_step(s->input);
  if (build_put(s, qx_step(node), in->produced, in->produced_count) != 0) return QX_ERROR;
  if (!s->direct) {
    int64_t size = (static_cast<int64_t>(in->row_length) + 3) / 4 * 4;
    s->row_size = (size < 1 || size > 2147483644) ? 1 : static_cast<int32_t>(size);
    s->stage = new_stream(qx_step(node), s->row_size, &s->rows_per_page);
    if (s->stage == nullptr) return QX_ERROR;
    s->stage_page = stream_page(s->stage, true);
    in->produced_row = entry(s->stage_page, 0, s->row_size);
  } else if (in->produced_row == nullptr && in->row_length > 0) {
    s->row_length = in->row_length;
    s->row_buffer = sqsmem(gcb, in->row_length, 0);
    in->produced_row = s->row_buffer;
  }
  int32_t r = sqx_init(s->input, status);
  if (qx_passes_up(r)) return r;
  r = sqx_open(s->input, r);
  if (qx_passes_up(r)) return r;
  return sqxins_open(node, r);
}

int32_t sqxins_init(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  QxSt* step = qx_step(node);
  // Set up afresh for every statement (statement pool): a kept target is reused through
  // its open handle only, so the kept set-up flag (must_record) asks nothing more here.
  auto* s = sqx_state<insert_state>(node);
  s->blank = ' ';
  s->limit.count = 0;
  s->target = as_tabl(sqwget(node, 1))->ref;
  sql_node* source = sqwget(node, 2);
  s->h = static_cast<qen::ds::handle*>(s->target->handle);
  // Resolution gave this statement the kept handle or made its own the kept one; a
  // target the driver does not cache (another engine) is not announced as kept.
  if (gcb->opts.keep_insert_open && s->h != nullptr && s->h == gcb->kept.handle)
    xpmlog(gcb->kept.fresh_open ? 796 : 797);
  if (sqxundo(gcb, s->target, "INSERT", &s->level, &s->direct) != 0) return QX_ERROR;
  if (s->level == UNDO_OPERATOR) {
    int32_t length = 0;
    if (xoinfo(s->h, 9, &length) < 0 || length <= 0) return QX_ERROR;
    s->id_length = length;
    s->ids = new_stream(step, length, &s->ids_per_page);
    if (s->ids == nullptr) return QX_ERROR;
  }
  s->form = source->kind == NK_IVAL ? FORM_VALUES : source->kind == NK_USET ? FORM_SET : FORM_QUERY;
  int32_t rc = 0;
  switch (s->form) {
    case FORM_SET:
      if (build_put(s, step, step->computed, step->computed_count) != 0) return QX_ERROR;
      rc = add_sets(node, s);
      break;
    case FORM_QUERY:
      s->input = source;
      return start_query(node, s, status);
    default:
      rc = add_values(node, s);
      break;
  }
  if (rc != 0) return undo(gcb, s, rc);
  return sqxins_close(node, status);
}

int32_t sqxins_close(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  insert_state* s = state_of(node);
  int32_t result = status;
  if (s->closed) return result;
  s->closed = 1;
  if (s->form == FORM_QUERY) {
    int32_t r = sqx_close(s->input, status);
    if (qx_passes_up(r)) result = r;
  }
  if (s->h == nullptr) {
    // Abandoned to the engine's undo: nothing was added to report.
    int32_t r = sqx_call(node, &qx_methods::term, result);
    return qx_passes_up(r) ? r : result;
  }
  char display[260];
  sqlxodn(gcb, s->h, display, 0);
  int16_t name_length;
  std::memcpy(&name_length, display, 2);
  const char* name = display + 2;
  xpselec(0, -1);
  bool forced = true;
  if (s->level != UNDO_NONE && xoforce(s->h) < 0) forced = false;
  const long long done = gcb->counters.rows_processed;
  if (forced) {
    xostmt(4);  // the count is true once the statement commits
    if (s->level == UNDO_NONE && s->failed > 0)
      sqxunms(gcb, kUndoKindInsert, name_length, name, gcb->counters.rows_processed + s->failed, s->failed);
    else
      xpmout(done > 1 ? 562 : done == 1 ? 561 : 718, done, static_cast<int>(name_length), name);
  }
  xpselec(0, 0);
  if (!forced) {
    xppflsh(0);
    result = undo(gcb, s, QX_ERROR);
  }
  int32_t r = sqx_call(node, &qx_methods::term, result);
  return qx_passes_up(r) ? r : result;
}

int32_t sqxins_term(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  insert_state* s = state_of(node);
  if (s == nullptr) return status;
  if (s->row_buffer != nullptr && gcb->proc_pool != nullptr)
    gcb->proc_pool->methods->release(gcb->proc_pool, s->row_buffer, static_cast<size_t>(s->row_length), 0);
  s->row_buffer = nullptr;
  end_streams(s);
  return status;
}

}  // namespace

void sqxins(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxins_init;
  m.open = &sqxins_open;
  m.get_next = &sqxins_get_next;
  m.close = &sqxins_close;
  m.term = &sqxins_term;
}
