// CREATE TABLE AS: the root of a query whose rows make a new table. Init runs the whole
// statement, each method calling the next through the per-call check: it opens the new
// member for output, defines one variable per produced column of the input, writes every
// input row as a record, hands the input's sort order to the new table and applies the
// output-row limit. The member is put in place only by term's close, so a failed
// statement closes it discarded and any table of that name stays as it was.
#include "operators/sqxcrta.h"

#include <cstring>

#include "records/qxst.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "host/abi/m037_services.h"
#include "host/abi/m205_index.h"
#include "operators/sqxop.h"
#include "runtime/wzstcmp.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"

namespace {

constexpr uint32_t kOpenMode = 0x2000002;
constexpr int32_t kMaxSortKeys = 127;

struct crta_state {
  qen::ds::open_request request;
  qen::ds::handle* h;       // the new member while it is open
  qen::ds::handle* table;   // the copy the row loop writes through
  qen::ds::vector* put;
  int32_t put_count;        // produced columns the vector was begun for
  int32_t sort_pending;
  limit_counter limit;
  char blank;               // value of character columns of length 0
  int32_t quote;            // the closing note names the table quoted
  const char* options;      // data-set options of the new table, or null
  sql_node* input;
  // Names the produced columns were defined under (null: left out as a repeat).
  const char** names;
  int16_t* name_lengths;
};

crta_state* state_of(sql_node* node) { return static_cast<crta_state*>(qx_step(node)->op_state); }

bool notes_off(const SQLGCB* gcb) { return (gcb->opts.option_bits & OPT_NO_LOOP_NOTE) != 0; }

uint32_t masked(int32_t code) { return static_cast<uint32_t>(code) & kCodeMask; }

// The member is closed discarded: nothing of it is kept.
int32_t fail(crta_state* s, int32_t code) {
  if (code != 0) sqlxver(code);
  if (s->h != nullptr) xoclose(s->h, qen::ds::kCloseDiscard);
  s->h = s->table = nullptr;
  return QX_ERROR;
}

bool same_name(const char* a, int32_t la, const char* b, int32_t lb) {
  return la == lb && wzstcmn(a, la, b, lb, 0) == 0;
}

// The new table is also read by the statement: it is still built apart and replaces the
// old one only at the end, so the query reads the old rows throughout.
void note_recursion(SQLGCB* gcb, const crta_state* s) {
  if (gcb->opts.undo_policy == 1) return;
  const qen::ds::open_request& r = s->request;
  for (const ds_ref* ref = gcb->ds_list_head; ref != nullptr; ref = ref->next) {
    if (std::memcmp(ref->libref, r.libref, 8) != 0) continue;
    if (!same_name(ref->name.name, ref->name.name_length, r.name, r.name_length)) continue;
    xpmlog(341);
    gcb->status_flags |= SQ_NOTE;
    return;
  }
}

const crta_order_link* order_keys(const QxSt* in) { return static_cast<const crta_order_link*>(in->order.keys); }

// Keeps the first n order keys of the step (n 0 also forgets the order).
void cut_order(QxSt* in, int32_t n) {
  in->order.key_count = n;
  if (n == 0) {
    in->order.keys = nullptr;
    in->order.flags = 0;
  }
}

bool same_column(const sql_symbol* a, const sql_symbol* b) {
  return a == b || (a != nullptr && b != nullptr && a->number == b->number && xowxtge(&a->tags, &b->tags) != 0);
}

// A repeated column name leaves the column out; the input's order is cut before the
// first key on that column, so the new table's order never names a missing column.
void drop_repeat(SQLGCB* gcb, QxSt* in, const step_column& col, const qen::ds::var_desc& d, int32_t code) {
  int32_t position = 0;
  for (const crta_order_link* k = order_keys(in); k != nullptr && position < in->order.key_count;
       k = k->next, ++position) {
    if (k->element != nullptr && same_column(k->element->symbol, col.symbol)) {
      cut_order(in, position);  // the position among the keys, from 0: the keys before it stay
      break;
    }
  }
  gcb->status_flags |= SQ_NOTE;
  if (notes_off(gcb)) return;
  // The note names the column left out.
  if (d.name != nullptr && d.name_length > 0 && d.name_length < 64) {
    char name[64];
    std::memcpy(name, d.name, static_cast<size_t>(d.name_length));
    name[d.name_length] = '\0';
    wrmksub(1, name, d.name_length);
  }
  xprrlog(0, code);
  wrmksub(1, nullptr, 0);
}

int32_t define_columns(SQLGCB* gcb, crta_state* s, QxSt* in) {
  const int32_t n = in->produced_count;
  s->names = static_cast<const char**>(sqlmem(gcb, static_cast<int32_t>(sizeof(char*)) * (n > 0 ? n : 1), 2));
  s->name_lengths = static_cast<int16_t*>(sqlmem(gcb, static_cast<int32_t>(sizeof(int16_t)) * (n > 0 ? n : 1), 2));
  int32_t rc = xvputi(s->h, n, 10240, &s->put);
  if (rc < 0) return rc;
  s->put_count = n;
  for (int32_t i = 0; i < n; ++i) {
    const step_column& col = in->produced[i];
    qen::ds::var_desc d{};
    rc = sqxnmst(gcb, &col, &d);
    if (rc < 0) return rc;
    if (col.type == 2 && col.length == 0) {
      d.length = d.char_length = 1;
      rc = xvputd(s->put, &d, 0, &s->blank, 1, 0, 0);
    } else {
      rc = xvputd(s->put, &d, col.offset, nullptr, col.length, 0, 0);
    }
    if (masked(rc) == static_cast<uint32_t>(qen::ds::kNameDefined)) {
      drop_repeat(gcb, in, col, d, rc);
      continue;
    }
    if (rc < 0) return rc;
    // The name is kept in statement memory: the descriptor's text belongs to the source
    // table's description, which the host may rebuild while the rows are read.
    char* name = static_cast<char*>(sqlmem(gcb, d.name_length + 1, 2));
    if (d.name != nullptr && d.name_length > 0) std::memcpy(name, d.name, static_cast<size_t>(d.name_length));
    name[d.name_length > 0 ? d.name_length : 0] = '\0';
    s->names[i] = name;
    s->name_lengths[i] = d.name_length;
  }
  rc = xvpute(s->put);
  if (masked(rc) == kInfoCode) xprrlog(0, rc);
  else if (rc < 0) return rc;
  rc = xvnamfr(s->h, 2);
  return rc < 0 ? rc : 0;
}

// The name the key's column has in the new table: the one its produced column was
// defined under, else the symbol's own.
bool key_name(const crta_state* s, const QxSt* in, const sql_symbol* key, const char** name, int32_t* length) {
  for (int32_t i = 0; i < in->produced_count; ++i)
    if (in->produced[i].symbol == key && s->names[i] != nullptr) {
      *name = s->names[i];
      *length = s->name_lengths[i];
      return true;
    }
  if (key == nullptr) return false;
  *name = key->name;
  *length = key->name_length;
  while (*length > 0 && key->name[*length - 1] == ' ') --*length;
  return *length > 0;
}

void register_order(SQLGCB* gcb, crta_state* s, sql_node* input) {
  QxSt* in = qx_step(input);
  if ((in->order.flags & 0x2) == 0 || in->order.key_count <= 0) return;
  const int32_t taken = in->order.key_count < kMaxSortKeys ? in->order.key_count : kMaxSortKeys;
  const int32_t bytes = static_cast<int32_t>(sizeof(int32_t)) * taken;
  auto* keys = static_cast<int32_t*>(sqlmem(gcb, bytes, 2));
  int32_t stored = 0;
  int32_t seen = 0;
  bool repeat = false;
  for (const crta_order_link* k = order_keys(in); k != nullptr && seen < taken; k = k->next, ++seen) {
    const char* name = nullptr;
    int32_t length = 0;
    int32_t number = 0;
    if (k->element == nullptr || !key_name(s, in, k->element->symbol, &name, &length) ||
        xvfind(s->h, name, length, &number, 0) < 0 || number <= 0)
      break;
    if (repeat) continue;
    bool again = false;
    for (int32_t j = 0; j < stored; ++j)
      if (keys[j] == number || keys[j] == -number) again = true;
    if (again) {
      repeat = true;
      continue;
    }
    keys[stored++] = k->element->direction == 2 ? -number : number;
  }
  ds_ref* scanned = input->kind == NK_SRC && input->count > 1 && sqwget(input, 1) != nullptr &&
                            sqwget(input, 1)->kind == NK_TABL
                        ? as_tabl(sqwget(input, 1))->ref
                        : nullptr;
  int16_t flags = ((in->order.flags & 0x10) || (scanned != nullptr && (scanned->flags & DSREF_ORDER_USED))) ? 2 : 1;
  if ((in->order.flags & 0x1) && stored == taken) flags = static_cast<int16_t>(flags | 0x80);
  if (stored > 0) {
    qen::ds::sort_set info{};
    std::memcpy(info.head, in->order.sortseq, sizeof info.head);
    info.flags = flags;
    info.two = 2;
    info.count = stored;
    info.keys = keys;
    int32_t rc = xoinfo(s->h, 57, &info);
    if (rc < 0 && masked(rc) != masked(qen::ds::kNotAvailable)) sqlxver(rc);
  }
  gcb->stmt_pool->methods->release(gcb->stmt_pool, keys, static_cast<size_t>(bytes), 0);
}

// The table's add of the record the put vector filled; 0 or the failing code.
int32_t add_record(crta_state* s) {
  qen::ds::record_request rq{s->table, nullptr, nullptr, 0, 0, 0};
  int32_t rc = s->table->add(&rq);
  if (rc != 0 || (s->table->flags & qen::ds::kFlagFilter)) rc = xofprc(&rq, rc, 4);
  if (rc > 0) sqlxver(rc);
  return rc < 0 ? rc : 0;
}

int32_t sqxcrta_close(sql_node* node, int32_t status) { return sqx_close(state_of(node)->input, status); }

int32_t sqxcrta_get_next(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  crta_state* s = state_of(node);
  const void* row = qx_step(s->input)->produced_row;
  for (;;) {
    int32_t r = sqx_get_next(s->input, status);
    if (r == QX_EOF) return sqx_close(node, QX_EOF);
    // A stop (interrupt or a limit) ends the table with the rows written so far, as for
    // the other data-changing statements; the stop result goes up unchanged.
    if (r == QX_STOP) return sqx_close(node, r);
    if (qx_passes_up(r)) return fail(s, 0);
    status = 0;
    if (s->sort_pending) {
      s->sort_pending = 0;
      register_order(gcb, s, s->input);
    }
    if (sqx_row_limit(gcb, QX_OUTPUT_LIMIT, &s->limit) != 0) {
      if (!notes_off(gcb)) xpmlog(514, static_cast<long long>(s->limit.count));
      gcb->status_flags |= SQ_NOTE;
      return sqx_close(node, r);
    }
    int32_t rc = s->put->move != nullptr ? s->put->move(s->put, const_cast<void*>(row)) : xyvput(s->put, row);
    if (rc == 0) rc = add_record(s);
    if (rc < 0) return fail(s, rc);
    gcb->counters.rows_processed += 1;
  }
}

int32_t sqxcrta_open(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  crta_state* s = state_of(node);
  int32_t r = sqx_open_input(node, s->input, QX_ROW_LEFT, status);
  if (qx_passes_up(r)) return r;
  qen::ds::open_request& rq = s->request;
  rq.open_flags = kOpenMode;
  rq.words68[4] = 1;
  s->sort_pending = 1;
  if (s->options != nullptr) {
    int32_t rc = xhopt(2, s->options, &rq, 1);
    if (rc < 0) return fail(s, rc);
  }
  rq.control |= 0x40000000u;
  int32_t rc = xoopen(&rq, &s->h);
  if (rc < 0 && (static_cast<uint32_t>(rc) & qen::ds::kMask) ==
                    (static_cast<uint32_t>(qen::ds::kBadName) & qen::ds::kMask)) {
    // A name the library cannot hold: the message names the table.
    char block[64];
    char libref[8];
    std::memcpy(libref, rq.libref[0] == ' ' || rq.libref[0] == '\0' ? "WORK    " : rq.libref, 8);
    sqlpfn3(gcb, libref, rq.name, rq.name_length, block);
    wrmksub(1, block, 64);
    const int32_t failed = fail(s, rc);
    wrmksub(1, nullptr, 0);
    return failed;
  }
  if (rc < 0) return fail(s, rc);
  if (rc > 0) {
    sqlxver(rc);
    gcb->status_flags |= SQ_NOTE;
    if (!notes_off(gcb)) xprrlog(0, rc);
  }
  note_recursion(gcb, s);
  s->table = s->h;
  sqldquo(gcb, s->h, kOpenMode);
  rc = define_columns(gcb, s, qx_step(s->input));
  if (rc < 0) return fail(s, rc);
  return sqx_get_next(node, r);
}

int32_t sqxcrta_init(sql_node* node, int32_t status) {
  QxSt* step = qx_step(node);
  SQLGCB* gcb = step->gcb;
  const auto* target = static_cast<const crta_target*>(step->op_state);
  auto* s = static_cast<crta_state*>(sqlmem(gcb, static_cast<int32_t>(sizeof(crta_state)), 2));
  step->op_state = s;
  s->blank = ' ';
  s->input = sqwget(node, 0);
  qen::ds::open_request& rq = s->request;
  std::memcpy(rq.member_type, "DATA    ", 8);
  if (target != nullptr) {
    std::memcpy(rq.libref, target->libref, 8);
    std::memcpy(rq.name, target->name, sizeof rq.name);
    rq.name_length = target->name_length;
    rq.words[0] = target->words[0];
    rq.words[1] = target->words[1];
    rq.physical = target->physical;
    rq.physical_length = target->physical_length;
    if (target->attributes != nullptr) std::memcpy(rq.attributes, target->attributes, sizeof rq.attributes);
    s->quote = target->words[1] > 0;
    s->options = target->options;
  }
  int32_t r = sqx_init(s->input, status);
  if (qx_passes_up(r)) return r;
  return sqx_open(node, r);
}

int32_t sqxcrta_term(sql_node* node, int32_t status) {
  SQLGCB* gcb = qx_gcb(node);
  crta_state* s = state_of(node);
  if (s == nullptr || s->h == nullptr) return status;
  // Execution's finish drops term's result: a failure here must still fail the statement.
  int32_t rc = xoforce(s->h);
  if (rc < 0) {
    gcb->status_flags |= SQ_FATAL;
    return fail(s, rc);
  }
  qen::ds::handle* h = s->h;
  s->h = s->table = nullptr;
  rc = sqxclom(gcb, h, 0, gcb->counters.rows_processed, s->quote);
  if (masked(rc) == 0x1F802) {
    xprrlog(0, rc);
  } else if (rc != 0 && sqlxver(rc) != 0) {
    gcb->status_flags |= SQ_FATAL;
    status = QX_ERROR;
  }
  int32_t notes = 1;
  if (xoptbgt("NOTES", &notes) != 0 && notes == 0) xplflsh();
  return status;
}

}  // namespace

void sqxcrta(sql_node* node) {
  qx_methods& m = qx_step(node)->m;
  m.init = &sqxcrta_init;
  m.open = &sqxcrta_open;
  m.get_next = &sqxcrta_get_next;
  m.close = &sqxcrta_close;
  m.term = &sqxcrta_term;
}
