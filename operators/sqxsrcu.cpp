// The table scan's update side: how the view engine changes the one table under a view
// opened for update. The engine's update driver reaches the scan through these slots
// (directly, or through the filters above it): reopening the table for reading or for
// update, adding, rewriting and deleting the current record, noting and pointing at a
// record id, and recalculating the view's row. A row added or rewritten through the view
// must still be a row of the view: it is tested against the WHERE installed in the table
// and, when filters sit above the scan, run once through the view's plan as its only
// row (the check), and refused with "does not satisfy the view" otherwise.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxexec.h"
#include "driver/sqxhost.h"
#include "host/abi/m000_kernel.h"
#include "host/abi/m037_services.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "operators/sqxop.h"
#include "operators/sqxsrc.h"
#include "records/ds_ref.h"
#include "records/esdcb.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

namespace ds = qen::ds;

constexpr uint32_t kReadMode = 0x2000001u;
constexpr uint32_t kUpdateModeReread = 0x11000008u;
constexpr uint32_t kUpdateModeRandom = 0x14000008u;
constexpr int32_t kPutVectorFlags = 10240;
constexpr int32_t kOpGetWhere = 23;
constexpr int32_t kOpenFailed = static_cast<int32_t>(0x8042E001u);

scan_state* state_of(sql_node* node) { return static_cast<scan_state*>(qx_step(node)->op_state); }

// The view's control block; every update-side slot runs under a view opened for update.
ESDCB* view_of(sql_node* node) {
  QxSt* step = qx_step(node);
  return step != nullptr ? esdcb_of_gcb(step->gcb) : nullptr;
}

// A failing host code: the engine hands it to the host.
int32_t failed(ESDCB* es, int32_t rc) {
  if (es != nullptr) es->engine_code = rc;
  return QX_ERROR;
}

// Moves one value between rows whose slots may have different lengths: characters are
// cut or blank padded, numbers go through the host's stored-number conversions so that
// every slot keeps its own length.
void move_value(int16_t type, void* to, int32_t to_length, const void* from, int32_t from_length) {
  if (to_length <= 0 || from_length <= 0) return;
  if (type == 2) {
    const int32_t n = from_length < to_length ? from_length : to_length;
    std::memmove(to, from, static_cast<size_t>(n));
    if (n < to_length) std::memset(static_cast<char*>(to) + n, ' ', static_cast<size_t>(to_length - n));
    return;
  }
  if (to_length == 8 && from_length == 8) {
    std::memmove(to, from, 8);
    return;
  }
  double v = 0;
  wzrftrc(from, from_length, &v);
  wzcftrc(v, to_length, to);
}

// The table column behind a column of the view's top step, or null.
const sql_symbol* table_column(const sql_symbol* sym) {
  if (sym == nullptr) return nullptr;
  if (sym->kind == SYMK_V) return sym;
  if (sym->kind == SYMK_M) return stood_for(sym);
  if (sym->kind == SYMK_A && sym->owner != nullptr) {
    const auto* definition = static_cast<const sql_node*>(sym->owner);
    if (definition->kind == NK_SYM) {
      const sql_symbol* s = as_sym(definition)->symbol;
      return s != nullptr && s->kind == SYMK_V ? s : nullptr;
    }
  }
  return nullptr;
}

// The scan's produced column of a table column, or null.
const step_column* scan_column(const QxSt* step, const sql_symbol* column) {
  for (int32_t i = 0; i < step->produced_count; ++i) {
    const sql_symbol* s = step->produced[i].symbol;
    if (s != nullptr && s->kind == SYMK_M) s = stood_for(s);
    if (s == column) return &step->produced[i];
  }
  return nullptr;
}

int32_t step_count(const SQLGCB* gcb) {
  int32_t steps = 0;
  for (const QxSt* st = gcb->step_chain; st != nullptr; st = st->older) ++steps;
  return steps;
}

// Whether a plan step other than `self` holds a WHERE the view's rows must pass.
bool filters_above(const SQLGCB* gcb, const QxSt* self) {
  for (const QxSt* st = gcb->step_chain; st != nullptr; st = st->older) {
    const sql_node* n = st->plan_node;
    if (st == self || n == nullptr || n->kind < 95 || n->kind > 162) continue;
    if (node_child(n, 2) != nullptr) return true;
    const sql_node* third = node_child(n, 3);
    if (third != nullptr && third->kind != NK_BYNM) return true;
  }
  return false;
}

int32_t open_vr(sql_node* node, int32_t status) {
  scan_state* s = state_of(node);
  ESDCB* es = view_of(node);
  if (es != nullptr) es->check_in_progress = 0;
  ds::handle* h = s->request.h;
  if (h == nullptr) return status;
  const int32_t rc = xoreopn(h, kReadMode);
  if (rc < 0) return failed(es, rc);
  s->view_mode = kReadMode;
  return status;
}

// Describes the view's columns of this table to the put vector and links each to its
// place in the update buffer and in the scan's row.
int32_t describe_puts(sql_node* node, ESDCB* es) {
  scan_state* s = state_of(node);
  QxSt* step = qx_step(node);
  ds::handle* h = s->request.h;
  const QxSt* top = es->plan_root;
  ds::var_list* vars = nullptr;
  int32_t rc = xvallvr(h, &vars);
  if (rc < 0) return rc;
  rc = xvputi(h, top->produced_count, kPutVectorFlags, &s->put_vector);
  if (rc < 0) return rc;
  s->puts = static_cast<scan_put*>(
      sqlmem(s->gcb, static_cast<int32_t>(sizeof(scan_put)) * (top->produced_count > 0 ? top->produced_count : 1), 2));
  s->put_count = 0;
  for (int32_t i = 0; i < top->produced_count; ++i) {
    step_column& c = top->produced[i];
    const sql_symbol* column = table_column(c.symbol);
    const step_column* mine = column != nullptr ? scan_column(step, column) : nullptr;
    if (mine == nullptr) continue;
    scan_put* existing = nullptr;
    for (int32_t k = 0; k < s->put_count && existing == nullptr; ++k)
      if (s->puts[k].variable == column->number) existing = &s->puts[k];
    if (existing != nullptr) continue;  // the same table column twice: one entry, the first place
    const ds::var_desc* var = nullptr;
    for (int32_t k = 0; vars != nullptr && k < vars->count && var == nullptr; ++k)
      if (vars->vars[k].number == column->number) var = &vars->vars[k];
    if (var == nullptr) return ds::kNoVariable;
    ds::var_desc d{};
    std::memcpy(d.tag, "NAME", 4);
    d.number = column->number;
    d.name = column->name;
    d.name_length = static_cast<int16_t>(column->name_length);
    d.type = static_cast<uint8_t>(c.type == 2 ? 2 : 1);
    d.offset = c.offset;
    d.position = i + 1;
    d.length = c.length;
    if (c.type == 2) d.char_length = c.length;
    if (c.symbol->kind == SYMK_A) d.flags |= 0x8;
    rc = xvputd(s->put_vector, &d, c.offset, nullptr, c.length, 0, 0);
    if (rc < 0) return rc;
    scan_put& p = s->puts[s->put_count++];
    p.variable = column->number;
    p.view_offset = c.offset;
    p.view_length = static_cast<int16_t>(c.length);
    p.record_offset = var->offset;
    p.record_length = static_cast<int16_t>(var->length);
    p.scan_offset = mine->offset;
    p.scan_length = static_cast<int16_t>(mine->length);
    p.type = static_cast<int16_t>(c.type == 2 ? 2 : 1);
    p.slot = s->update_buffer + var->offset;
    if (p.type == 2) {
      std::memset(p.slot, ' ', static_cast<size_t>(p.record_length));
    } else {
      const double missing = qen::binding::g_global->std_missing;
      move_value(1, p.slot, p.record_length, &missing, 8);
    }
  }
  return xvpute(s->put_vector);
}

int32_t open_vu(sql_node* node, int32_t status) {
  scan_state* s = state_of(node);
  ESDCB* es = view_of(node);
  ds::handle* h = s->request.h;
  if (es == nullptr || h == nullptr || es->plan_root == nullptr) {
    xebug("SQL detected an internal inconsistency: a table scan is updated outside a view.");
    return QX_INTERNAL;
  }
  es->check_in_progress = 0;
  const uint32_t old_mode = s->view_mode != 0 ? s->view_mode : h->open_mode;
  const uint32_t mode = (h->engine_flag & 0x40) != 0 ? kUpdateModeReread : kUpdateModeRandom;
  int32_t rc = xoreopn(h, mode);
  if (rc < 0) {
    if (!((old_mode & 0x1) == 0 && (old_mode & 0x10000008u) != 0)) es->view_updatable = 0;
    return failed(es, rc);
  }
  s->view_mode = mode;
  if (step_count(s->gcb) >= 3) es->filters_above = filters_above(s->gcb, qx_step(node)) ? 1 : 0;
  if (sqxsrc_attach_wheres(node) != 0) {
    es->view_updatable = 0;
    return failed(es, kOpenFailed);
  }
  if (s->update_buffer == nullptr)
    s->update_buffer = static_cast<uint8_t*>(sqlmem(s->gcb, h->record_length > 0 ? h->record_length : 1, 2));
  rc = describe_puts(node, es);
  if (rc < 0) {
    es->view_updatable = 0;
    return failed(es, rc);
  }
  return status;
}

// Does the candidate row in the update buffer satisfy the view? The WHERE installed in
// the table first, then, with filters above the scan, one run of the plan over it.
bool check_wh(sql_node* node, ESDCB* es) {
  scan_state* s = state_of(node);
  ds::handle* h = s->request.h;
  const auto* view_row = static_cast<const char*>(es->view_row);
  for (int32_t k = 0; k < s->put_count; ++k) {
    const scan_put& p = s->puts[k];
    move_value(p.type, p.slot, p.record_length, view_row + p.view_offset, p.view_length);
  }
  es->row_qualifies = 1;
  if (h->where_installed != nullptr) {
    const int32_t holds = sqwcond(h->where_installed, 0, h, s->update_buffer);
    if (holds <= 0) {
      es->row_qualifies = 0;
      return false;
    }
  }
  if (es->filters_above) {
    es->check_in_progress = 1;
    es->engine_code = kEsCheckRow;
    sqxexec(s->gcb, 0, kOpGetWhere);
    es->check_in_progress = 0;
    if (es->engine_code == kEsRejected || !es->row_qualifies) {
      es->row_qualifies = 0;
      return false;
    }
    if (es->engine_code == kEsCheckRow) es->engine_code = 0;
  }
  return true;
}

// The checks of a row the host hands in: refused rows leave "does not satisfy the view".
bool refused(sql_node* node, ESDCB* es) {
  scan_state* s = state_of(node);
  if (s->update_buffer == nullptr || es->view_row == nullptr) return false;
  if (s->request.h->where_installed == nullptr && !es->filters_above) {
    es->row_qualifies = 1;
    return false;
  }
  if (check_wh(node, es)) return false;
  es->engine_code = kEsRejected;
  return true;
}

int32_t put_row(scan_state* s, ESDCB* es) {
  if (s->put_vector == nullptr || es->view_row == nullptr) return ds::kBadArgument;
  return s->put_vector->move != nullptr ? s->put_vector->move(s->put_vector, es->view_row)
                                        : xyvput(s->put_vector, es->view_row);
}

int32_t add(sql_node* node, int32_t status) {
  scan_state* s = state_of(node);
  ESDCB* es = view_of(node);
  ds::handle* h = s->request.h;
  if (es == nullptr || h == nullptr) return QX_INTERNAL;
  if (s->update_buffer != nullptr) std::memset(s->update_buffer, 0, static_cast<size_t>(h->record_length));
  if (refused(node, es)) return status;
  int32_t rc = xvmiss(h, 0);
  if (rc >= 0) rc = put_row(s, es);
  if (rc < 0) return failed(es, rc);
  rc = h->add(&s->request);
  if (rc != 0 || (h->flags & ds::kFlagFilter) != 0) rc = xofprc(&s->request, rc, 4);
  if (rc < 0) return failed(es, rc);
  if (es->added_record_id != nullptr && h->rid != nullptr)
    std::memcpy(es->added_record_id, h->rid, static_cast<size_t>(h->rid_length));
  return sqx_call(s->gcb->current_stmt, &qx_methods::post_esoadd, status);
}

int32_t update(sql_node* node, int32_t status) {
  scan_state* s = state_of(node);
  ESDCB* es = view_of(node);
  if (es == nullptr || s->request.h == nullptr) return QX_INTERNAL;
  // The rewritten row must stay a row of the view; the update buffer holds the current
  // record, so the columns the view does not show keep their values in the check.
  if (refused(node, es)) return status;
  int32_t rc = put_row(s, es);
  if (rc >= 0) rc = xoupd(&s->request);
  if (rc < 0) return failed(es, rc);
  return status;
}

int32_t del(sql_node* node, int32_t status) {
  scan_state* s = state_of(node);
  const int32_t rc = xodel(s->request.h);
  return rc < 0 ? failed(view_of(node), rc) : status;
}

int32_t uforce(sql_node* node, int32_t status) {
  scan_state* s = state_of(node);
  const int32_t rc = xoforce(s->request.h);
  return rc < 0 ? failed(view_of(node), rc) : status;
}

int32_t unote(sql_node* node, int32_t status) {
  scan_state* s = state_of(node);
  ESDCB* es = view_of(node);
  ds::handle* h = s->request.h;
  if (es == nullptr || h == nullptr || es->record_id_buffers[0] == nullptr) return QX_INTERNAL;
  if (h->rid != nullptr && h->rid_length > 0)
    std::memcpy(es->record_id_buffers[0], h->rid, static_cast<size_t>(h->rid_length));
  es->engine_code = 0;
  return status;
}

int32_t upoint(sql_node* node, int32_t status) {
  scan_state* s = state_of(node);
  ESDCB* es = view_of(node);
  if (es == nullptr || s->request.h == nullptr) return QX_INTERNAL;
  s->request.kind = 2;
  s->request.rid = static_cast<uint8_t*>(es->record_id_buffers[0]);
  const int32_t rc = xopnt(&s->request);
  s->request.rid = nullptr;
  if (rc < 0) return failed(es, rc);
  if (es->filters_above) es->repositioned = 1;
  return status;
}

int32_t urecal(sql_node* node, int32_t status) {
  scan_state* s = state_of(node);
  ESDCB* es = view_of(node);
  QxSt* step = qx_step(node);
  if (es == nullptr || es->view_row == nullptr || step->produced_row == nullptr) return status;
  const auto* view_row = static_cast<const char*>(es->view_row);
  auto* row = static_cast<char*>(step->produced_row);
  for (int32_t k = 0; k < s->put_count; ++k) {
    const scan_put& p = s->puts[k];
    move_value(p.type, row + p.scan_offset, p.scan_length, view_row + p.view_offset, p.view_length);
  }
  return status;
}

int32_t urecmov(sql_node* node, int32_t status) {
  ESDCB* es = view_of(node);
  const QxSt* parent = qx_step(node)->parent;
  if (es == nullptr || es->view_row == nullptr || parent == nullptr || parent->produced_row == nullptr) return status;
  if (parent->row_length > 0)
    std::memcpy(es->view_row, parent->produced_row, static_cast<size_t>(parent->row_length));
  return status;
}

int32_t uterm(sql_node* node, int32_t status) {
  scan_state* s = state_of(node);
  // The buffer is statement memory: it goes with the statement.
  s->update_buffer = nullptr;
  s->puts = nullptr;
  s->put_count = 0;
  return qx_step(node)->m.term(node, status);
}

}  // namespace

bool sqxsrc_view_before_read(sql_node* node, int32_t status, int32_t* result) {
  ESDCB* es = view_of(node);
  if (es == nullptr || !es->check_in_progress) return false;
  if (es->engine_code != kEsCheckRow) {
    // The candidate row was seen once: end of data.
    es->engine_code = kEsCheckRow;
    *result = QX_EOF;
    return true;
  }
  es->engine_code = 0;
  scan_state* s = state_of(node);
  QxSt* step = qx_step(node);
  if (step->produced_row != nullptr && s->update_buffer != nullptr) {
    auto* row = static_cast<char*>(step->produced_row);
    for (int32_t k = 0; k < s->put_count; ++k) {
      const scan_put& p = s->puts[k];
      move_value(p.type, row + p.scan_offset, p.scan_length, p.slot, p.record_length);
    }
  }
  *result = status;
  return true;
}

void sqxsrc_view_after_read(sql_node* node) {
  scan_state* s = state_of(node);
  ds::handle* h = s->request.h;
  if (s->update_buffer != nullptr && h != nullptr && h->record != nullptr && h->record_length > 0)
    std::memcpy(s->update_buffer, h->record, static_cast<size_t>(h->record_length));
}

void sqxsrc_update_side(qx_methods& m) {
  m.open_vr = &open_vr;
  m.open_vu = &open_vu;
  m.add = &add;
  m.del = &del;
  m.uforce = &uforce;
  m.unote = &unote;
  m.update = &update;
  m.upoint = &upoint;
  m.urecal = &urecal;
  m.urecmov = &urecmov;
  m.uterm = &uterm;
}
