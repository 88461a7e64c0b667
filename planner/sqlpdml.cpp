// The statement steps of INSERT, UPDATE and DELETE, chosen during plan building.
#include "planner/sqlpdml.h"

#include <cstring>
#include <initializer_list>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m037_nodes.h"
#include "host/abi/m037_services.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlbld.h"
#include "runtime/wzstcmp.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "semantic/sqltrav.h"
#include "semantic/subq_entry.h"

// The statement's target: child 0, through a filter step, then that step's table leaf.
ds_ref* target_of(sql_node* stmt) {
  sql_node* n = sqwget(stmt, 0);
  if (n != nullptr && n->kind == NK_FIL && n->count > 1) {
    sql_node* scan = sqwget(n, 1);
    if (scan != nullptr && scan->kind == NK_SRC) n = scan;
  }
  if (n == nullptr || n->kind != NK_SRC || n->count < 2) return nullptr;
  sql_node* leaf = sqwget(n, 1);
  return leaf != nullptr && leaf->kind == NK_TABL ? as_tabl(leaf)->ref : nullptr;
}

namespace {

const qen::ds::var_desc* column_desc(const sql_symbol* s) {
  return s != nullptr ? static_cast<const qen::ds::var_desc*>(s->word1) : nullptr;
}
bool not_insertable(const sql_symbol* s) {
  const qen::ds::var_desc* d = column_desc(s);
  return d != nullptr && (d->insert_flags & 0x04);
}
bool quiet_refusal(const sql_symbol* s) {
  const qen::ds::var_desc* d = column_desc(s);
  return d != nullptr && (d->note_flags & 0x10);
}

// A column that cannot take values. The refusal always names the column: a quiet-able
// one is a note, the other an error.
void refuse_column(SQLGCB* gcb, const sql_symbol* s) {
  xpmlog(quiet_refusal(s) ? 339 : 340, static_cast<int>(s->name_length), s->name);
  gcb->status_flags |= SQ_NOTE;
}

void flag_scan_children(sql_node* scan, uint32_t flag) {
  for (int32_t i : {2, 3}) {
    if (i >= scan->count) continue;
    if (sql_node* c = sqwget(scan, i)) c->flags |= flag;
  }
}

int32_t column_length(const sql_symbol* s) { return s->type == 2 ? s->length : (s->length > 0 ? s->length : 8); }

// The insert step's computed columns: the target columns in order.
int32_t lay_out_targets(SQLGCB* gcb, QxSt* step, sql_node* columns) {
  const int32_t n = columns != nullptr ? columns->count : 0;
  step->computed_count = 0;
  if (n == 0) return 0;
  auto* cols = static_cast<step_column*>(sqlmem(gcb, static_cast<int32_t>(sizeof(step_column)) * n, 2));
  int32_t at = 0;
  for (int32_t i = 0; i < n; ++i) {
    sql_node* item = sqwget(columns, i);
    if (item == nullptr || item->kind != NK_SYM || as_sym(item)->symbol == nullptr) continue;
    sql_symbol* s = as_sym(item)->symbol;
    step_column& c = cols[step->computed_count++];
    c.symbol = s;
    c.type = static_cast<uint16_t>(s->type == 2 ? 2 : 1);
    c.length = static_cast<uint16_t>(column_length(s));
    if (c.type == 1) at = (at + 3) & ~3;
    c.offset = at;
    c.source_offset = at;
    c.source_row = 0;
    at += c.length;
  }
  step->computed = cols;
  return at;
}

const step_column* find_computed(const QxSt* step, const sql_symbol* s) {
  for (int32_t i = 0; i < step->computed_count; ++i)
    if (step->computed[i].symbol == s) return &step->computed[i];
  return nullptr;
}

// Binds the SET groups' column references to the work area and checks the assigned
// columns. 1 when the statement fails.
int32_t bind_sets(SQLGCB* gcb, QxSt* step, sql_node* sets) {
  int32_t failed = 0;
  for (tree_walk w(gcb, sets, TRAV_PRE); sql_node* n = w.next();) {
    if (n->kind == NK_SUBC) {
      sqlhold(gcb);
      continue;
    }
    if (n->kind != NK_SYM) continue;
    sql_symbol* s = as_sym(n)->symbol;
    if (s == nullptr || s->kind == SYMK_F) continue;
    const step_column* c = find_computed(step, s);
    if (c != nullptr) {
      as_sym(n)->offset = c->offset;
      as_sym(n)->row = 0;
    } else if (step->computed_count > 0) {
      char tables[65] = {0};
      xowxtgp(&s->tags, 256, tables, sizeof tables);
      xpmlog(286, static_cast<int>(s->name_length), s->name, s->number, tables);
      failed = 1;
      continue;
    }
    sql_node* parent = nullptr;
    int32_t index = -1;
    sqlup(gcb, &parent, &index);
    if (parent != nullptr && parent->kind == NK_ASGN && index == 0 && not_insertable(s)) {
      if (quiet_refusal(s)) {
        xpmlog(339, static_cast<int>(s->name_length), s->name);
        gcb->status_flags |= SQ_NOTE;
      } else {
        xpmlog(340, static_cast<int>(s->name_length), s->name);
      }
      failed = 1;
    }
  }
  return failed;
}

// The record-id column of UPDATE and DELETE is made with the length its table reference
// gave; when the reference does not carry it, the open table tells it (item 9).
int32_t record_id_length(const sql_symbol* rid) {
  const auto* ref = static_cast<const ds_ref*>(rid->owner);
  int32_t length = 0;
  if (ref == nullptr || ref->handle == nullptr) return 0;
  if (xoinfo(static_cast<qen::ds::handle*>(ref->handle), 9, &length) < 0 || length <= 0) return 0;
  return length;
}

sql_symbol* record_id_symbol(sql_node* list, bool first) {
  if (list == nullptr || list->count == 0) return nullptr;
  sql_node* item = sqwget(list, first ? 0 : list->count - 1);
  if (item == nullptr || item->kind != NK_SYM) return nullptr;
  sql_symbol* s = as_sym(item)->symbol;
  return s != nullptr && s->kind == SYMK_R ? s : nullptr;
}

// UPDATE: before any step is laid out, so every row makes room for the id.
void size_update_record_id(sql_node* stmt) {
  sql_node* step = sqwget(stmt, 0);
  sql_symbol* rid = step != nullptr ? record_id_symbol(sqwget(step, 0), true) : nullptr;
  if (rid == nullptr || rid->length != 0) return;
  rid->length = static_cast<uint16_t>(record_id_length(rid));
}

// DELETE is reached after the steps below it were laid out: a record-id column laid out
// without room gets it, and the columns after it move up.
void size_delete_record_id(sql_node* stmt) {
  sql_node* step = sqwget(stmt, 0);
  sql_symbol* rid = step != nullptr ? record_id_symbol(sqwget(step, 0), false) : nullptr;
  if (rid == nullptr || rid->length != 0) return;
  const int32_t length = record_id_length(rid);
  if (length == 0) return;
  rid->length = static_cast<uint16_t>(length);
  for (sql_node* n = step; n != nullptr && (n->kind == NK_FIL || n->kind == NK_SRC); n = sqwget(n, 1)) {
    QxSt* st = qx_step(n);
    for (int32_t i = 0; st != nullptr && i < st->produced_count; ++i) {
      step_column& c = st->produced[i];
      if (c.symbol != rid || c.length != 0) continue;
      for (int32_t k = 0; k < st->produced_count; ++k)
        if (k != i && st->produced[k].offset >= c.offset && st->produced[k].length > 0) st->produced[k].offset += length;
      c.length = static_cast<uint16_t>(length);
      st->row_length += length;
    }
    if (n->kind == NK_SRC) break;
  }
}

}  // namespace

int32_t recursion_present(SQLGCB* gcb, sql_node* stmt) {
  if (gcb->opts.undo_policy == 1) return 0;
  if (stmt == nullptr || (stmt->kind != NK_SDEL && stmt->kind != NK_SINS)) return 0;
  ds_ref* target = target_of(stmt);
  if (target == nullptr) return 0;
  for (ds_ref* r = gcb->ds_list_head; r != nullptr; r = r->next) {
    if (r == target) continue;
    if (std::memcmp(r->libref, target->libref, 8) != 0) continue;
    if (wzstcmn(r->name.name, r->name.name_length, target->name.name, target->name.name_length, 1) == 0 &&
        r->name.name_length == target->name.name_length)
      return 1;
  }
  return 0;
}

int32_t do_delete(SQLGCB* gcb, sql_node* stmt) {
  if (recursion_present(gcb, stmt)) {
    xpmlog(342);
    gcb->status_flags |= SQ_NOTE;
  }
  sqlbstp(gcb, stmt, "sqxdlt", QXI_DLT);
  size_delete_record_id(stmt);
  sql_node* child = sqwget(stmt, 0);
  if (child != nullptr && child->kind == NK_SRC) flag_scan_children(child, kDeleteScanFlag);
  return 0;
}

int32_t do_update(SQLGCB* gcb, sql_node* stmt) {
  sqlbstp(gcb, stmt, "sqxupd", QXI_UPD);
  size_update_record_id(stmt);
  sql_node* child = sqwget(stmt, 0);
  if (child != nullptr && child->kind == NK_FIL && child->count > 1) {
    sql_node* scan = sqwget(child, 1);
    if (scan != nullptr && scan->kind == NK_SRC) flag_scan_children(scan, kUpdateScanFlag);
  }
  return 0;
}

// The VALUES form adds constants as they stand; a row holding any other value (an
// expression left after folding, a subquery) is evaluated, so such a list is planned as
// the SET form: each row becomes a SET group assigning its values to the listed columns.
bool values_need_evaluation(sql_node* rows) {
  if (rows->flags2 & NF2_LITERAL_ROWS) return false;  // found all literal before
  for (int32_t r = 0; r < rows->count; ++r) {
    sql_node* row = sqwget(rows, r);
    for (int32_t v = 0; row != nullptr && v < row->count; ++v)
      if (sql_node* value = sqwget(row, v); value != nullptr && value->kind != NK_LITN && value->kind != NK_LITC)
        return true;
  }
  return false;
}

void values_as_sets(SQLGCB* gcb, sql_node* columns, sql_node* rows) {
  rows->kind = NK_USET;
  for (int32_t r = 0; r < rows->count; ++r) {
    sql_node* row = sqwget(rows, r);
    if (row == nullptr) continue;
    row->kind = NK_USET;
    for (int32_t v = 0; v < row->count && v < columns->count; ++v) {
      sql_node* value = sqwget(row, v);
      sql_node* asgn = sqlaloc(gcb, NK_ASGN);
      sqlset(gcb, asgn, -1, sqlcpy(gcb, sqwget(columns, v)));
      sqlset(gcb, asgn, -1, value);
      asgn->type = value != nullptr ? value->type : 0;
      if (value != nullptr) asgn->tags = value->tags;
      // As in a SET clause, a longer character value is cut to the column.
      const sql_node* column = sqwget(columns, v);
      const sql_symbol* c = column != nullptr && column->kind == NK_SYM ? as_sym(column)->symbol : nullptr;
      if (c != nullptr && c->type == 2 && value != nullptr && value->type > c->length) {
        if ((gcb->opts.option_bits & 0x1000) == 0) xpmlog(220, static_cast<int>(c->name_length), c->name);
        gcb->status_flags |= SQ_NOTE;
      }
      sqlset(gcb, row, v, asgn);
    }
  }
}


namespace {

// The subquery list still names the SUBC wrapper of an INSERT's query, which goes: its
// entries name the query itself instead (held by the INSERT node), so that the plan
// report and every later pass read a live node.
void forget_wrapper(subq_entry* e, const sql_node* wrapper, sql_node* query, sql_node* holder) {
  for (; e != nullptr; e = e->next_sibling) {
    if (e->node == wrapper) e->node = query;
    if (e->parent_node == wrapper) e->parent_node = holder;
    if (e->grandparent_node == wrapper) e->grandparent_node = holder;
    forget_wrapper(e->first_child, wrapper, query, holder);
  }
}

}  // namespace

int32_t do_insert(SQLGCB* gcb) {
  sql_node* stmt = gcb->current_stmt;
  if (recursion_present(gcb, stmt)) {
    xpmlog(342);
    gcb->status_flags |= SQ_NOTE;
  }
  sql_node* ins = sqwget(stmt, 0);
  gcb->current_stmt = ins;
  stmt->child[0] = nullptr;
  sqlfree(gcb, &stmt);
  QxSt* step = sqlbstp(gcb, ins, "sqxins", QXI_INS);
  ins->kind = NK_SINS;

  sql_node* columns = sqwget(ins, 0);
  sql_node* scan = sqwget(ins, 1);
  sql_node* source = sqwget(ins, 2);
  uint16_t form = source != nullptr ? source->kind : 0;

  if (form == NK_IVAL || form == NK_SUBC) {
    int32_t failed = 0;
    QxSt* scan_step = scan != nullptr ? qx_step(scan) : nullptr;
    for (int32_t i = 0; scan_step != nullptr && i < scan_step->produced_count; ++i) {
      const sql_symbol* s = scan_step->produced[i].symbol;
      if (!not_insertable(s)) continue;
      // The refusal is why the statement does not run: it is printed whatever the notes.
      refuse_column(gcb, s);
      failed = 1;
    }
    if (failed) return 1;
  }
  if (form == NK_IVAL && columns != nullptr && values_need_evaluation(source)) {
    values_as_sets(gcb, columns, source);
    form = NK_USET;
  }

  if (scan != nullptr && scan->kind == NK_SRC) {
    sql_node* leaf = sqwget(scan, 1);
    scan->child[1] = nullptr;
    ins->child[1] = leaf;
    if (QxSt* ss = qx_step(scan)) ss->plan_node = nullptr;
    sqlfree(gcb, &scan);
  }

  if (form != NK_IVAL) {
    int32_t length = lay_out_targets(gcb, step, columns);
    if (form == NK_USET && length > 0) {
      step->row_length = 0;
      step->rows[0] = sqlmem(gcb, length, 2);
    }
  }
  if (form == NK_USET && bind_sets(gcb, step, source) != 0) return 1;

  if (form == NK_SUBC) {
    if (source->count <= 1) {
      ins->child[2] = sqwget(source, 0);
      source->child[0] = nullptr;
      forget_wrapper(gcb->subq_root, source, ins->child[2], ins);
      sqlfree(gcb, &source);
    } else {
      xpmlog(336);
      for (int32_t i = 1; i < source->count; ++i) {
        sql_node* arg = sqwget(source, i);
        if (arg != nullptr && arg->kind == NK_SYM && as_sym(arg)->symbol != nullptr)
          xpmlog(337, static_cast<int>(as_sym(arg)->symbol->name_length), as_sym(arg)->symbol->name);
      }
      return 1;
    }
  }
  return 0;
}
