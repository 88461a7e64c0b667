// Plan building of one step: its record, the produced row laid out from its select list,
// the computed columns of its assignment lists in a work area, its operator, and the
// statement step of a query. Set operations, joins and summary steps get their layout
// here and their operator from their own routines (planner/sqlbld_setop.cpp,
// planner/sqlbld_hooks.cpp).
#include "planner/sqlbld.h"
#include "planner/sqlpsize.h"

#include <cmath>
#include <cstring>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m053_sqlu.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "records/create_as.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"

namespace {

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

struct op_entry {
  uint16_t kind;
  const char* name;
  int32_t installer;
};

// Operators chosen by the step's kind alone.
constexpr op_entry kOperators[] = {
    {NK_SRC, "sqxsrc", QXI_SRC},    {NK_FIL, "sqxfil", QXI_FIL},   {NK_UNIQ, "sqxuniq", QXI_UNIQ},
    {NK_SORT, "sqxsort", QXI_SORT}, {NK_STJ, "sqxstj", QXI_STJ},   {NK_SOB, "sqxsob", QXI_SOB},
    {NK_EMTY, "sqxemty", QXI_EMTY}, {NK_REPS, "sqxreps", QXI_REPS}, {NK_EXTR, "sqxextr", QXI_EXTR},
};

bool own_operator_elsewhere(uint16_t kind) {
  return kind_in(kind, NK_SETL, NK_SETH) || kind == NK_JOIN || kind == NK_OTRJ || kind == NK_AGGR;
}

bool takes_order_info(uint16_t kind) {
  return kind == NK_SRC || kind == NK_FIL || kind == NK_STJ || kind == NK_REPS || kind == NK_SORT ||
         kind == NK_UNIQ;
}

// Extra bytes a character column of a pass-through step needs beyond the symbol's length:
// its column description (the E symbol's first word) may ask one more byte and may be
// wider than the symbol.
int32_t pass_through_extra(const sql_symbol* s) {
  const auto* d = static_cast<const qen::ds::var_desc*>(s->word1);
  if (d == nullptr) return 0;
  int32_t extra = (d->flag_byte & 0x1) ? 1 : 0;
  if (d->length > s->length) extra += d->length - s->length;
  return extra;
}

// The earlier produced column that a kind-M item shares its place with: one of kind V
// that is the column, or of kind M that stands for it, searched from the last back.
step_column* shared_place(step_column* cols, int32_t count, const sql_symbol* column) {
  if (column == nullptr) return nullptr;
  for (int32_t i = count - 1; i >= 0; --i) {
    const sql_symbol* t = cols[i].symbol;
    if (t == nullptr) continue;
    if ((t->kind == SYMK_V && t == column) || (t->kind == SYMK_M && stood_for(t) == column)) return &cols[i];
  }
  return nullptr;
}

// Produced columns of a select list; *needs_work is set when one of them is the row
// count symbol.
step_column* lay_out_produced(SQLGCB* gcb, sql_node* node, sql_node* list, int32_t* count, int32_t* length,
                              bool* needs_work) {
  *count = 0;
  *length = 0;
  const int32_t n = list != nullptr ? list->count : 0;
  if (n == 0) return nullptr;
  auto* cols = static_cast<step_column*>(sqlmem(gcb, static_cast<int32_t>(sizeof(step_column)) * n, 2));
  int32_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = sqwget(list, i);
    // A select item not yet reduced to its target (an ASGN) is laid out by that target.
    if (item != nullptr && item->kind == NK_ASGN) item = kid(item, 0);
    if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) continue;
    sql_symbol* s = as_sym(item)->symbol;
    step_column& c = cols[*count];
    if (s->kind == SYMK_N) *needs_work = true;
    if (s->kind == SYMK_M) {
      if (step_column* d = shared_place(cols, *count, stood_for(s))) {
        c.symbol = s;
        c.type = d->type;
        c.length = d->length;
        c.offset = d->offset;
        c.shares = d;
        ++*count;
        continue;
      }
    }
    c.symbol = s;
    c.type = s->type;
    if (s->type == 1) {
      at = (at + 3) & ~3;
      c.length = 8;  // a row holds every number as a full double, whatever the symbol's length
    } else if (s->type == 2) {
      int32_t width = s->length > s->value.declared_length ? s->length : s->value.declared_length;
      if (node->kind == NK_EXTR && s->kind == SYMK_E) width += pass_through_extra(s);
      c.length = static_cast<uint16_t>(width);
    } else {
      c.length = s->length;  // row identifier: its own length
    }
    c.offset = at;
    at += c.length;
    ++*count;
  }
  *length = at;
  return cols;
}

// Computed columns of the assignment lists in children 5, 6 and 8 and the work area that
// holds them; -1 when a list holds an item that is neither an ASGN nor a SYM.
int32_t lay_out_computed(SQLGCB* gcb, QxSt* st, sql_node* node, bool needs_work) {
  constexpr int32_t kLists[] = {5, 6, 8};
  int32_t n = 0;
  for (int32_t slot : kLists)
    if (sql_node* list = kid(node, slot)) n += list->count;
  st->computed = nullptr;
  st->computed_count = 0;
  int32_t result = 0;
  int32_t at = 0;
  if (n > 0) {
    auto* cols = static_cast<step_column*>(sqlmem(gcb, static_cast<int32_t>(sizeof(step_column)) * n, 2));
    for (int32_t slot : kLists) {
      sql_node* list = kid(node, slot);
      for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
        sql_node* item = sqwget(list, i);
        if (item == nullptr) continue;
        sql_node* target = item->kind == NK_ASGN ? kid(item, 0) : item->kind == NK_SYM ? item : nullptr;
        if (target == nullptr || target->kind != NK_SYM || as_sym(target)->symbol == nullptr) {
          xpmlog(309);
          result = -1;
          continue;
        }
        sql_symbol* s = as_sym(target)->symbol;
        step_column& c = cols[st->computed_count++];
        c.symbol = s;
        c.type = s->type;
        c.length = s->type == 1 && s->length == 0 ? 8 : s->length;  // an unsized number is a double
        if (s->type == 1) at = (at + 3) & ~3;
        c.offset = at;
        c.source_offset = at;
        at += c.length;
      }
    }
    st->computed = cols;
  }
  if (n > 0) st->rows[0] = sqlmem(gcb, at > 0 ? at : 1, 2);
  else if (needs_work) st->rows[0] = sqlmem(gcb, 1, 2);
  return result;
}

// A SORT or UNIQ without keys sorts by its whole select list: an ORDR of one ascending
// key per column item. Its place in the walk tells whether it is marked.
void keys_from_select_list(SQLGCB* gcb, QxSt* st, sql_node* node) {
  for (int32_t up = 1;; ++up) {
    sql_node* above = nullptr;
    int32_t at = 0;
    sqlupn(gcb, up, &above, &at);
    if (above == nullptr) break;  // outside a walk, or at its root: unmarked
    if (above->kind == NK_FIL || above->kind == NK_FROM) continue;
    const uint16_t k = above->kind;
    const bool unmarked = k == NK_UNIO || k == NK_XCPT || k == NK_XALL || k == NK_NSCT || k == NK_NALL ||
                          k == NK_JOIN || k == NK_OTRJ || (k == NK_AGGR && kid(above, 3) == nullptr);
    if (!unmarked) st->planner_flags |= kPlanMarkedSort;
    break;
  }
  sql_node* input = kid(node, 1);
  sql_node* order = sqlaloc(gcb, NK_ORDR);
  if (input != nullptr) {
    order->tags = input->tags;
    node->tags = input->tags;
  }
  sql_node* list = kid(node, 0);
  for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    if (item == nullptr || item->kind != NK_SYM) continue;
    sql_node* leaf = sqlaloc(gcb, NK_SYM);
    *as_sym(leaf) = *as_sym(item);
    leaf->type = item->type;
    leaf->tags = item->tags;
    sql_node* asc = sqlaloc(gcb, NK_ASC);
    asc->tags = order->tags;
    sqlset(gcb, asc, 0, leaf);
    sqlset(gcb, order, -1, asc);
  }
  while (node->count < 3) sqlset(gcb, node, node->count, nullptr);
  sqlset(gcb, node, 3, order);
}

// A step node's link holds its record once one was made; the tag tells it from any other
// word an earlier pass may have left there.
bool has_record(const sql_node* node) {
  const QxSt* st = qx_step(node);
  return st != nullptr && std::memcmp(st->tag, "QxSt", 4) == 0;
}

}  // namespace

void sqlbopr(SQLGCB* gcb, QxSt* step, const char* name, int32_t installer) {
  // NUL-filled when shorter than the field, not terminated when it fills it.
  const size_t n = strnlen(name, sizeof step->name);
  std::memset(step->name, 0, sizeof step->name);
  std::memcpy(step->name, name, n);
  step->installer = installer >= 0 && installer < kOpInstallers ? gcb->op_installers[installer] : nullptr;
}

QxSt* sqlbstp(SQLGCB* gcb, sql_node* node, const char* name, int32_t installer) {
  QxSt* st = has_record(node) ? qx_step(node) : sqxstep(gcb, node);
  st->plan_node = node;
  sqlbopr(gcb, st, name, installer);
  return st;
}

void sqlbprd(SQLGCB* gcb, QxSt* step, sql_node* list) {
  bool needs_work = false;
  sql_node* node = step->plan_node;
  step->produced = lay_out_produced(gcb, node != nullptr ? node : list, list, &step->produced_count,
                                    &step->row_length, &needs_work);
}

void sqlbins(SQLGCB* gcb) {
  for (QxSt* st = gcb->step_chain; st != nullptr; st = st->older)
    if (st->installer != nullptr && st->plan_node != nullptr) st->installer(st->plan_node);
}

int32_t do_step(SQLGCB* gcb, sql_node* node, list_ops* ops) {
  // Join determination sized every step it saw; a step made since is sized here.
  const bool sized = has_record(node);
  QxSt* st = sized ? qx_step(node) : sqxstep(gcb, node);
  st->plan_node = node;
  bool needs_work = false;
  st->produced = lay_out_produced(gcb, node, kid(node, 0), &st->produced_count, &st->row_length, &needs_work);
  int32_t result = lay_out_computed(gcb, st, node, needs_work);
  if (!sized) guess_size(gcb, node, st);
  if (own_operator_elsewhere(node->kind)) return result;
  const op_entry* op = nullptr;
  for (const op_entry& e : kOperators)
    if (e.kind == node->kind) op = &e;
  if (op == nullptr) {
    xpmlog(288, sqlcode(gcb, node->kind));
    return -1;
  }
  sqlbopr(gcb, st, op->name, op->installer);
  if ((node->kind == NK_SORT || node->kind == NK_UNIQ) && kid(node, 3) == nullptr) keys_from_select_list(gcb, st, node);
  if (takes_order_info(node->kind)) plan_hook_order_info(gcb, st, ops);
  return result;
}

namespace {

// The target description of a CREATE TABLE AS, from the TABL its rewrite kept in the
// statement node; null for any other query.
void* create_as_description(SQLGCB* gcb, const sql_node* stmt) {
  const sql_node* tabl = create_as_target(stmt);
  if (tabl == nullptr || tabl->kind != NK_TABL) return nullptr;
  const leaf_tabl* t = as_tabl(tabl);
  auto* d = static_cast<crta_target*>(sqlmem(gcb, static_cast<int32_t>(sizeof(crta_target)), 2));
  std::memcpy(d->libref, t->libref, sizeof d->libref);
  std::memcpy(d->name, t->member, sizeof d->name);
  d->name_length = t->member_length;
  if (t->options != nullptr && t->options_length > 0) {
    auto* text = static_cast<char*>(sqlmem(gcb, t->options_length + 1, 2));
    std::memcpy(text, t->options, t->options_length);
    d->options = text;
  }
  d->attributes = t->passwords;
  d->words[0] = t->ref1;
  d->words[1] = t->ref2;
  d->physical = t->physical;
  d->physical_length = t->physical_length;
  return d;
}

}  // namespace

int32_t do_select(SQLGCB* gcb, sql_node* stmt) {
  // A record already there is the CREATE TABLE AS target an earlier pass hung on it;
  // without one, the CREATE TABLE AS rewrite's TABL gives it.
  void* target = stmt->link != nullptr ? stmt->link : create_as_description(gcb, stmt);
  QxSt* st = sqxstep(gcb, stmt);
  st->plan_node = stmt;
  if (target != nullptr) {
    sqlbopr(gcb, st, "sqxcrta", QXI_CRTA);
    st->op_state = target;
  } else {
    sqlbopr(gcb, st, "sqxslct", QXI_SLCT);
  }
  return 0;
}
