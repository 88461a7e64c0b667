// Plan building for the statement shapes planned so far: a SELECT whose query is a
// filter over a table scan becomes a select-result step over a filter step over a
// table-scan step. Each step gets its record, its produced columns laid out in its row
// (numbers on 8-byte boundaries), its computed columns in a work area, and, once the
// columns are bound, its operator installed. Join steps are not planned yet.
#include "planner/sqlbld.h"

#include <cmath>
#include <cstring>

#include "driver/qxst.h"
#include "driver/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbbnd.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m053_sqlu.h"
#include "semantic/sqltrav.h"
#include <vector>
#include "semantic/sql_node.h"

namespace {

int32_t column_length(const sql_symbol* s) { return s->type == 2 ? s->length : (s->length > 0 ? s->length : 8); }

// Lays the symbols of the list's SYM leaves (or ASGN targets) out as step columns.
step_column* lay_out(SQLGCB* gcb, sql_node* list, int32_t* count, int32_t* length) {
  *count = 0;
  *length = 0;
  const int32_t n = list != nullptr ? list->count : 0;
  if (n == 0) return nullptr;
  auto* cols = static_cast<step_column*>(sqlmem(gcb, static_cast<int32_t>(sizeof(step_column)) * n, 2));
  int32_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = sqwget(list, i);
    if (item != nullptr && item->kind == NK_ASGN) item = sqwget(item, 0);
    if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) continue;
    sql_symbol* s = as_sym(item)->symbol;
    step_column& c = cols[(*count)++];
    c.symbol = s;
    c.type = static_cast<uint16_t>(s->type == 2 ? 2 : 1);
    c.length = static_cast<uint16_t>(column_length(s));
    if (c.type == 1) at = (at + 7) & ~7;
    c.offset = at;
    at += c.length;
  }
  *length = (at + 7) & ~7;
  return cols;
}

}  // namespace

QxSt* sqlbstp(SQLGCB* gcb, sql_node* node, const char* name, int32_t installer) {
  QxSt* st = sqxstep(gcb, node);
  std::memset(st->name, ' ', sizeof st->name);
  std::memcpy(st->name, name, std::strlen(name) < sizeof st->name ? std::strlen(name) : sizeof st->name);
  st->installer = installer >= 0 && installer < kOpInstallers ? gcb->op_installers[installer] : nullptr;
  st->plan_node = node;
  return st;
}

void sqlbprd(SQLGCB* gcb, QxSt* step, sql_node* list) {
  step->produced = lay_out(gcb, list, &step->produced_count, &step->row_length);
}

void sqlbcmp(SQLGCB* gcb, QxSt* step, sql_node* before, sql_node* after) {
  // One work area for both lists: the targets of `after` follow those of `before`.
  sql_node* lists[2] = {before, after};
  int32_t total = 0;
  int32_t length = 0;
  step_column* parts[2] = {nullptr, nullptr};
  int32_t counts[2] = {0, 0};
  int32_t lengths[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    parts[k] = lay_out(gcb, lists[k], &counts[k], &lengths[k]);
    total += counts[k];
  }
  if (total == 0) return;
  auto* cols = static_cast<step_column*>(sqlmem(gcb, static_cast<int32_t>(sizeof(step_column)) * total, 2));
  int32_t n = 0;
  for (int k = 0; k < 2; ++k) {
    for (int32_t i = 0; i < counts[k]; ++i) {
      cols[n] = parts[k][i];
      cols[n++].offset += length;
    }
    length += lengths[k];
  }
  step->computed = cols;
  step->computed_count = total;
  step->rows[0] = sqlmem(gcb, length > 0 ? length : 8, 2);
}

void sqlbins(SQLGCB* gcb) {
  for (QxSt* st = gcb->step_chain; st != nullptr; st = st->older)
    if (st->installer != nullptr && st->plan_node != nullptr) st->installer(st->plan_node);
}

namespace {

struct op_entry {
  int32_t kind;
  const char* name;
  int32_t installer;
};

// Operators by step kind. Joins take the step-loop join until the join-method choice
// exists.
constexpr op_entry kOperators[] = {
    {NK_SRC, "sqxsrc", QXI_SRC},   {NK_FIL, "sqxfil", QXI_FIL},   {NK_UNIQ, "sqxuniq", QXI_UNIQ},
    {NK_SORT, "sqxsort", QXI_SORT}, {NK_STJ, "sqxstj", QXI_STJ},   {NK_SOB, "sqxsob", QXI_SOB},
    {NK_EMTY, "sqxemty", QXI_EMTY}, {NK_REPS, "sqxreps", QXI_REPS}, {NK_EXTR, "sqxextr", QXI_EXTR},
    {NK_UNIO, "sqxuall", QXI_UALL}, {NK_UALL, "sqxuall", QXI_UALL}, {NK_XCPT, "sqxxcpt", QXI_XALL},
    {NK_XALL, "sqxxall", QXI_XALL}, {NK_NSCT, "sqxnsct", QXI_NALL}, {NK_NALL, "sqxnall", QXI_NALL},
    {NK_OTRU, "sqxotru", QXI_OTRU}, {NK_JOIN, "sqxjsl", QXI_JSL},   {NK_OTRJ, "sqxjsl", QXI_JSL},
};

sql_node* kid(sql_node* n, int32_t i) { return n != nullptr && i < n->count ? sqwget(n, i) : nullptr; }

// Coarse estimates until the size estimates exist: a table of unknown size counts
// 100000 rows, a condition keeps a tenth of its rows, a join multiplies its inputs, a
// set operation adds them. Bytes are rows times the row length.
void estimate(QxSt* st, sql_node* node) {
  double rows = 0;
  sql_node* in = kid(node, 1);
  auto rows_of = [](sql_node* n) { return n != nullptr && qx_step(n) != nullptr ? qx_step(n)->est_rows : 0.0; };
  if (node->kind == NK_SRC) {
    // The table's exact row count, else its estimate, else an unknown table's default.
    sql_node* t = kid(node, 1);
    const ds_ref* r = t != nullptr && t->kind == NK_TABL ? as_tabl(t)->ref : nullptr;
    rows = r != nullptr && r->row_count >= 0      ? static_cast<double>(r->row_count)
           : r != nullptr && r->row_estimate >= 0 ? static_cast<double>(r->row_estimate)
                                                  : 100000;
  }
  else if (in != nullptr && in->kind == NK_FROM) {
    double l = rows_of(kid(in, 0)), r = rows_of(kid(in, 1));
    rows = node->kind == NK_JOIN || node->kind == NK_OTRJ ? l * r : l + r;
  } else rows = rows_of(in);
  st->est_reduction = kid(node, 2) != nullptr ? 0.1 : 1.0;
  rows *= st->est_reduction;
  st->est_rows = std::ceil(rows);
  st->est_bytes = std::ceil(rows * st->row_length);
}

// Row layout, computed columns and operator of one step.
int32_t do_step(SQLGCB* gcb, sql_node* node) {
  const op_entry* op = nullptr;
  for (const op_entry& e : kOperators)
    if (e.kind == node->kind) op = &e;
  if (op == nullptr) {
    xpmlog(288, sqlcode(gcb, node->kind));
    return -1;
  }
  QxSt* st = sqlbstp(gcb, node, op->name, op->installer);
  if (node->kind == NK_XCPT) st->planner_flags |= 0x20;
  if (node->kind == NK_NSCT) st->planner_flags |= 0x80;
  sqlbprd(gcb, st, kid(node, 0));
  sqlbcmp(gcb, st, kid(node, 5), kid(node, 6));
  estimate(st, node);
  return 0;
}

// A union removes duplicates with a UNIQ step above a UNION ALL.
int32_t ins_uniq(SQLGCB* gcb, sql_node* node) {
  sql_node* moved = sqlaloc(gcb, NK_UALL);
  for (int32_t i = 0; i < node->count; ++i) sqlset(gcb, moved, i, sqwget(node, i));
  moved->tags = node->tags;
  moved->link = node->link;
  if (QxSt* st = qx_step(moved)) st->plan_node = moved;
  sql_node* list = sqlaloc(gcb, NK_OBJ);
  sql_node* old = kid(moved, 0);
  for (int32_t i = 0; old != nullptr && i < old->count; ++i) {
    sql_node* item = sqwget(old, i);
    sql_node* copy = sqlaloc(gcb, NK_SYM);
    *as_sym(copy) = *as_sym(item);
    copy->type = item->type;
    copy->tags = item->tags;
    sqlset(gcb, list, -1, copy);
  }
  for (int32_t i = 0; i < node->count; ++i) sqlset(gcb, node, i, nullptr);
  node->count = 0;
  node->kind = NK_UNIQ;
  node->link = nullptr;
  sqlset(gcb, node, 0, list);
  sqlset(gcb, node, 1, moved);
  return do_step(gcb, node);
}

sql_node* copy_sym(SQLGCB* gcb, sql_node* item) {
  sql_node* copy = sqlaloc(gcb, NK_SYM);
  *as_sym(copy) = *as_sym(item);
  copy->type = item->type;
  copy->tags = item->tags;
  return copy;
}

// The side-`side` operand of a set operation's column: the SWIT that defines it.
sql_node* operand_of(sql_node* setop, sql_symbol* s, int32_t side) {
  for (int32_t slot : {5, 6}) {
    sql_node* list = kid(setop, slot);
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
      sql_node* item = sqwget(list, i);
      if (item == nullptr || item->kind != NK_ASGN || kid(item, 0) == nullptr) continue;
      if (as_sym(kid(item, 0))->symbol != s) continue;
      sql_node* def = kid(item, 1);
      return def != nullptr && def->kind == NK_SWIT ? kid(def, side) : def;
    }
  }
  return nullptr;
}

// A sort (or, with `unique`, a duplicate-eliminating sort) of input `side` of a set
// operation over the operand columns; hung in place of that input.
int32_t ins_sort_or_uniq(SQLGCB* gcb, sql_node* setop, int32_t side, bool unique) {
  sql_node* from = kid(setop, 1);
  sql_node* in = kid(from, side);
  if (from == nullptr || in == nullptr || qx_step(in) == nullptr) {
    xpmlog(326, sqlcode(gcb, setop->kind));
    return -1;
  }
  sql_node* step = sqlaloc(gcb, unique ? NK_UNIQ : NK_SORT);
  sql_node* order = sqlaloc(gcb, NK_ORDR);
  sql_node* list = sqlaloc(gcb, NK_OBJ);
  sql_node* in_list = kid(in, 0);
  for (int32_t i = 0; in_list != nullptr && i < in_list->count; ++i)
    if (sql_node* item = sqwget(in_list, i); item != nullptr && item->kind == NK_SYM) sqlset(gcb, list, -1, copy_sym(gcb, item));
  list->tags = in->tags;
  step->tags = in->tags;
  order->tags = in->tags;
  sql_node* items = kid(setop, 0);
  for (int32_t i = 0; items != nullptr && i < items->count; ++i) {
    sql_node* item = sqwget(items, i);
    if (item == nullptr || item->kind != NK_SYM) continue;
    sql_node* operand = operand_of(setop, as_sym(item)->symbol, side);
    if (operand == nullptr || operand->kind != NK_SYM) continue;
    sql_node* asc = sqlaloc(gcb, NK_ASC);
    sqlset(gcb, asc, 0, copy_sym(gcb, operand));
    asc->tags = in->tags;
    sqlset(gcb, order, -1, asc);
  }
  if (order->count == 0) {
    sql_node* o = order;
    sql_node* s = step;
    sqlfret(gcb, &o);
    sqlfret(gcb, &s);
    sqlfret(gcb, &list);
    return 0;
  }
  sqlset(gcb, step, 0, list);
  sqlset(gcb, step, 1, in);
  sqlset(gcb, step, 2, nullptr);
  sqlset(gcb, step, 3, order);
  sqlset(gcb, from, side, step);
  const int32_t r = do_step(gcb, step);
  if (QxSt* st = qx_step(step)) {
    st->est_rows = qx_step(in)->est_rows;
    st->est_bytes = qx_step(in)->est_bytes;
    st->est_reduction = 1.0;
    if (unique) st->planner_flags |= 0x100;
  }
  return r;
}

}  // namespace

int32_t sqlbld_query(SQLGCB* gcb, sql_node* stmt) {
  if (stmt == nullptr || stmt->kind != NK_SSEL || kid(stmt, 0) == nullptr) return 0;
  int32_t result = 0;
  std::vector<sql_node*> unions;
  for (tree_walk w(gcb, kid(stmt, 0), TRAV_POST); sql_node* n = w.next();) {
    if (!kind_in(n->kind, NK_STLO, NK_STHI)) continue;
    if (n->kind == NK_UNIO) {
      // An operand of an enclosing union needs no duplicate elimination of its own.
      sql_node* up = nullptr;
      sql_node* up2 = nullptr;
      int32_t at = 0;
      sqlupn(gcb, 1, &up, &at);
      if (up != nullptr && up->kind == NK_FROM) sqlupn(gcb, 2, &up2, &at);
      if (up2 != nullptr && up2->kind == NK_UNIO) n->kind = NK_UALL;
      else unions.push_back(n);
    }
    result |= do_step(gcb, n);
  }
  // EXCEPT and INTERSECT read both inputs in order; without ALL, duplicate-free.
  std::vector<sql_node*> sorted;
  for (QxSt* st = gcb->step_chain; st != nullptr; st = st->older)
    if (sql_node* n = st->plan_node; n != nullptr && n->kind >= NK_XCPT && n->kind <= NK_NALL) sorted.push_back(n);
  for (sql_node* n : sorted) {
    const bool unique = n->kind == NK_XCPT || n->kind == NK_NSCT;
    ins_sort_or_uniq(gcb, n, 0, unique);
    ins_sort_or_uniq(gcb, n, 1, unique);
  }
  for (sql_node* u : unions) {
    if (QxSt* st = qx_step(u)) std::memcpy(st->name, "sqxuall ", 8);
    result |= ins_uniq(gcb, u);
  }
  if (result != 0) return -1;
  QxSt* top = sqlbstp(gcb, stmt, "sqxslct", QXI_SLCT);
  // Parents: every step reads the steps in its input slot.
  for (QxSt* st = gcb->step_chain; st != nullptr; st = st->older) {
    sql_node* in = kid(st->plan_node, 1);
    if (st->plan_node == stmt) in = kid(stmt, 0);
    if (in == nullptr) continue;
    if (in->kind == NK_FROM) {
      for (int32_t i = 0; i < in->count; ++i)
        if (sql_node* m = sqwget(in, i); m != nullptr && qx_step(m) != nullptr) qx_step(m)->parent = st;
    } else if (kind_in(in->kind, NK_STLO, NK_STHI) && qx_step(in) != nullptr) {
      qx_step(in)->parent = st;
    }
  }
  top->step_number = 0;
  if (sqlpbuf(gcb) != 0) return -1;
  if (QxSt* query = qx_step(kid(stmt, 0))) query->parent = top;
  sqlbins(gcb);
  return 1;
}
