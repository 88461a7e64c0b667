// The run time of compiled code: binding the statement's code unit when execution starts,
// closing it at the end, and the evaluation entries the operators call for every row — a
// condition (`sqxexpr`), an assignment list (`sqxasgn`) and a step's row move (`sqxotb2`).
// Each entry runs the clause's compiled routine when it has one and the expression
// interpreter otherwise, so the operators never need to know which. Also the math-error
// handler installed into the code (`sq_matherr`) and the suspension routine (`sq_prolog`).
#include <cstring>
#include <initializer_list>

#include "driver/sqxdrv.h"
#include "driver/sqxexec.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "host/abi/m346_codegen.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "records/sqxcg.h"

int32_t contains(const cg_chardesc* text, const cg_chardesc* searched);
int32_t soundslik(const cg_chardesc* a, const cg_chardesc* b);
int32_t likepat(sql_node* like, const cg_chardesc* text, const cg_chardesc* pattern, const cg_chardesc* escape);
void pow_xyr(double x, double y, double* result);
int32_t sq_prolog(QxSt* step, sql_node* subquery, void* cells);
int32_t func_rc(int32_t code, sql_symbol* function, void* result);
int32_t func_call(sql_node* call, value_cell* cells, void* result);
int32_t sq_matherr(int32_t kind, double* result, int32_t position, void** resume, int32_t unused, void* unit);
int32_t sqx_move_columns(QxSt* step, void* produced_row);

namespace {

constexpr uint32_t kMask = 0x803FFFFFu;

bool masked_nonzero(int32_t code) { return (static_cast<uint32_t>(code) & kMask) != 0; }

void close_unit(SQXCGstr* u) {
  for (code_stream** s : {&u->expr_stream, &u->move_stream}) {
    if (*s == nullptr) continue;
    const int32_t rc = wgclose(*s);
    if (masked_nonzero(rc)) sqlxver(rc);
    *s = nullptr;
  }
}

SQXCGstr* bound_unit(SQLGCB* gcb) {
  SQXCGstr* u = gcb->code_unit;
  return u != nullptr && u->expr_stream != nullptr && u->expr_stream->entry != nullptr ? u : nullptr;
}

// Every row address the routine goes through is there; a missing one is reported as the
// interpreter reports a column it cannot reach.
bool rows_present(const QxSt* step, const cg_thread* t) {
  for (int32_t r = 0; r < kStepRows; ++r) {
    if ((t->rows_used & (1u << r)) != 0 && step->rows[r] == nullptr) {
      xpmlog(542, static_cast<int32_t>(NK_SYM));
      return false;
    }
  }
  return true;
}

int32_t run(SQXCGstr* u, void* entry, bool expression, const char* guard, bool direct) {
  code_stream* s = expression ? u->expr_stream : u->move_stream;
  if (expression) {
    u->expr_entry = entry;
    if (u->running != nullptr) {
      xpmlog(767);
      return QX_ERROR;
    }
    u->running = guard;
  } else {
    u->move_entry = entry;
  }
  // Routines that generated code calls find the unit (and its control block) here.
  qen::binding::g_global->current_unit = u;
  int32_t r = 0;
  if (direct) {
    s->entry(s);
    r = expression ? u->result_word : 0;
  } else {
    const int32_t trace = (u->gcb->opts.debug_bits & DBG_VALUES) != 0 ? 1 : 0;
    const int32_t rc = s->run(s, trace, &r);
    if (masked_nonzero(rc)) sqlxver(rc);
  }
  if (expression) u->running = nullptr;
  return r;
}

bool ends_evaluation(int32_t r) { return r == QX_STOP || (r <= -1 && r >= -5); }

// A compiled clause, with every subquery it asks for run and the routine resumed after
// it, until the clause is done.
int32_t run_clause(QxSt* step, sql_node* root, const char* guard) {
  SQLGCB* gcb = step->gcb;
  SQXCGstr* u = bound_unit(gcb);
  auto* t = static_cast<cg_thread*>(root->code_thread);
  if (!rows_present(step, t)) return QX_INTERNAL;
  int32_t r = run(u, t->entry, true, guard, t->direct != 0);
  while (r == QX_NEED_ROWS) {
    sql_node* node = u->current_subquery;
    QxSt* sub = node != nullptr ? qx_step(node) : nullptr;
    if (sub == nullptr || sub->m.sb_x == nullptr) {
      xpmlog(539, node != nullptr ? static_cast<int32_t>(node->kind) : static_cast<int32_t>(NK_SUBC));
      return QX_INTERNAL;
    }
    int32_t c = sqxintc(gcb);
    gcb->last_check = c;
    if (c != 0) return c;
    if (gcb->step_trace) sqxtrce(sub->name, "sb_x");
    // The subquery evaluates on its own value cells; interpreted clauses of this step
    // find theirs again afterwards.
    value_cell* stack = gcb->value_stack;
    const int32_t capacity = gcb->value_stack_capacity;
    c = sub->m.sb_x(node, 0);
    gcb->value_stack = stack;
    gcb->value_stack_capacity = capacity;
    if (ends_evaluation(c)) return c;
    r = sqxexpc(step);
  }
  return r;
}

// Loads the first produced column of the subquery's row into the cell that compiled code
// reads: a number (widened from a short one), or a text the cell and the text view point
// at in the row.
void load_row(const QxSt* sub, cg_subq_values* r) {
  r->cell_count = 0;
  if (sub->produced_count < 1 || sub->produced == nullptr || sub->produced_row == nullptr) return;
  const step_column& c = sub->produced[0];
  char* at = static_cast<char*>(sub->produced_row) + c.offset;
  value_cell& v = r->cells[0];
  if (c.type == 2) {
    v.kind = VC_CHAR;
    v.text = at;
    v.length = v.capacity = c.length;
    r->text.declared = r->text.current = c.length;
    r->text.text = at;
  } else {
    v.kind = VC_NUMBER;
    if (c.length == 8) std::memcpy(&v.number, at, 8);
    else wzrftrc(at, c.length, &v.number);
  }
  r->cell_count = 1;
}

}  // namespace

int32_t sqxcgbd(SQLGCB* gcb) {
  SQXCGstr* u = gcb->code_unit;
  if (u == nullptr || u->expr_stream == nullptr) return 0;
  void* const routines[kCgExternals] = {
      reinterpret_cast<void*>(&contains), reinterpret_cast<void*>(&soundslik), reinterpret_cast<void*>(&sqxlkup),
      reinterpret_cast<void*>(&likepat),  reinterpret_cast<void*>(&pow_xyr),   reinterpret_cast<void*>(&sq_prolog),
      reinterpret_cast<void*>(&sqxputn), reinterpret_cast<void*>(&sqxputc), reinterpret_cast<void*>(&inputnum),
      reinterpret_cast<void*>(&inputchar), reinterpret_cast<void*>(&func_rc), reinterpret_cast<void*>(&func_call)};
  int32_t rc = 0;
  for (int32_t i = 0; i < kCgExternals && rc == 0; ++i)
    if (routines[i] != nullptr) rc = wgexdef(u->expr_stream, u->externals[i], routines[i]);
  if (rc == 0 && u->no_trap == 0)
    rc = wginstl(u->expr_stream, &sq_matherr, u);
  int32_t work[5] = {};
  if (rc == 0) rc = wgbind(u->expr_stream, work);
  std::memset(work, 0, sizeof work);
  if (rc == 0 && u->move_stream != nullptr) rc = wgbind(u->move_stream, work);
  if (rc == 0) return 0;
  xprrlog(0, rc);
  close_unit(u);
  return 1;
}

void sqxcgcl(SQLGCB* gcb) {
  if (gcb->code_unit != nullptr) close_unit(gcb->code_unit);
}

int32_t sqxexpr(QxSt* step, sql_node* root) {
  if (root == nullptr) return 0;
  if (root->code_thread == nullptr || bound_unit(step->gcb) == nullptr) return interp_condition(step, root);
  return run_clause(step, root, "sqxexpr");
}

int32_t sqxexpc(QxSt* step) {
  if (step->interpreter_resume != 0) return sqxexic(step);
  sql_node* node = step->subq_node;
  SQXCGstr* u = bound_unit(step->gcb);
  auto* r = node != nullptr ? static_cast<cg_subq_values*>(sqlgetx(node)) : nullptr;
  const QxSt* sub = node != nullptr ? qx_step(node) : nullptr;
  if (u == nullptr || r == nullptr || sub == nullptr || r->resume == nullptr) {
    xpmlog(539, static_cast<int32_t>(NK_SUBC));
    return QX_INTERNAL;
  }
  r->no_rows = sub->est_rows == 0.0 ? 1 : 0;
  load_row(sub, r);
  if ((step->gcb->opts.debug_bits & DBG_VALUES) != 0 && r->cell_count > 0) {
    xpmlog(545);
    dump_val(r->cells[0]);
  }
  return run(u, r->resume, true, "sqxexpc", u->no_trap != 0);
}

int32_t sqxasgn(QxSt* step, sql_node* list) {
  if (list == nullptr) return 0;
  if (list->code_thread == nullptr || bound_unit(step->gcb) == nullptr) return interp_assignments(step, list);
  return run_clause(step, list, "sqxexpr");
}

int32_t sqxotb2(QxSt* step, void* row) {
  auto* t = static_cast<cg_thread*>(step->row_builder);
  SQXCGstr* u = step->gcb->code_unit;
  if (t == nullptr) return 0;
  // A unit already closed (a plan run again after its close) copies column by column.
  if (u == nullptr || u->move_stream == nullptr || u->move_stream->entry == nullptr) return sqx_move_columns(step, row);
  if (!rows_present(step, t)) return QX_INTERNAL;
  u->move_destination = row;
  return run(u, t->entry, false, nullptr, t->direct != 0);
}

int32_t sq_prolog(QxSt* step, sql_node* subquery, void* cells) {
  step->subq_cells = cells;
  step->subq_cell_count = 1;
  step->subq_node = subquery;
  if (step->gcb->code_unit != nullptr) step->gcb->code_unit->current_subquery = subquery;
  return QX_NEED_ROWS;
}

int32_t sq_matherr(int32_t kind, double* result, int32_t position, void** resume, int32_t, void* unit) {
  auto* u = static_cast<SQXCGstr*>(unit);
  switch (kind) {
    case 3:
      *result = 0.0;
      return 0;
    case 4:
      if (u == nullptr || u->in_call == 0) return -1;
      u->call_word = 120836;
      *resume = u->resume_word;
      return -2;
    case 1: case 2: case 5: {
      *result = standard_missing();
      // The note is made once per operator, as the interpreter makes it.
      sql_node* n = nullptr;
      for (int32_t i = 0; u != nullptr && i < u->arith_count; ++i)
        if (u->arith_sites[i].position == position) n = u->arith_sites[i].node;
      const uint32_t flag = kind == 1 ? NF2_DIVISION_NOTED : NF2_OVERFLOW_NOTED;
      if (kind != 5 && (n == nullptr || (n->flags2 & flag) == 0)) {
        if (n != nullptr) n->flags2 |= flag;
        xpmlog(kind == 1 ? 537 : 538);
      }
      return 0;
    }
    default:
      xebug("sq_matherr typ=%d not processed", kind);
      return -1;
  }
}
