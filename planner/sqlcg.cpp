// Code generation: the last pass of planning. One code unit per statement holds two code
// streams of the host's back end, the expression stream (a routine per compiled clause)
// and the row-move stream (a routine per step that copies passed-on columns into its
// produced row); this file makes the unit, its segments, constants, run-time words and
// externals, writes both streams' heads and hands every step to the clause and row-move
// generators. The driver binds the unit when execution starts.
#include <csetjmp>
#include <cstring>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqlcg.h"
#include "records/global.h"
#include "records/sql_node.h"
#include "semantic/rslv_later.h"

namespace {

// Closes the streams that are open and clears their fields.
void close_streams(SQXCGstr* unit) {
  if (unit->expr_stream != nullptr) wgclose(unit->expr_stream);
  if (unit->move_stream != nullptr) wgclose(unit->move_stream);
  unit->expr_stream = nullptr;
  unit->move_stream = nullptr;
}

int32_t check(int32_t rc, std::jmp_buf* recovery) {
  if (rc != 0) std::longjmp(*recovery, rc);
  return rc;
}

int32_t add_constant(SQXCGstr* u, int32_t segment, const void* data, int32_t size, int32_t type,
                     std::jmp_buf* recovery) {
  int32_t item = 0;
  check(wgsegad(u->expr_stream, segment, data, size, type, size, 1, &item), recovery);
  return item;
}

bool qualifies(const QxSt* step) {
  const sql_node* n = step->plan_node;
  return n != nullptr && n->kind != NK_SRC && n->kind != NK_SUBC && n->kind != NK_SUBA;
}

}  // namespace

void cg_put(SQXCGstr* unit, code_stream* s, int32_t opcode, int32_t type, int32_t mode, int64_t a, int64_t b,
            int64_t c) {
  if (s == unit->expr_stream) ++unit->expr_written;
  cg_append(s, opcode, type, mode, a, b, c);
}

int32_t cg_label(SQXCGstr* unit) {
  int32_t label = 0;
  if (wgsegal(unit->expr_stream, unit->seg_label, CGT_LABEL, 0, 1, &label) != 0) sqlmxit(unit->gcb);
  return label;
}

int32_t cg_object(code_stream* s, void* word) {
  int32_t object = 0;
  wgdfobj(s, word, 0, &object);
  return object;
}

cg_thread* cg_newthread(code_stream* s, SQLGCB* gcb, SQXCGstr* unit) {
  auto* t = static_cast<cg_thread*>(sqlmem(gcb, sizeof(cg_thread), 2));
  std::memset(t, 0, sizeof *t);
  t->number = ++unit->routine_count;
  t->direct = 1;
  cg_put(unit, s, CGO_PLACE, CGT_NONE, 0, 0, 0, cg_object(s, &t->entry));
  return t;
}

void addrptr(SQXCGstr* unit, int64_t value, int32_t* operand, int32_t* mode, int32_t position, int32_t opcode) {
  static const int32_t ptr[3] = {CGM_PTR_A, CGM_PTR_B, CGM_PTR_C};
  static const int32_t imm[3] = {CGM_IMM_A, CGM_IMM_B, CGM_IMM_C};
  if (opcode == CGO_ADDR || opcode == CGO_MOVE) {
    void* address = reinterpret_cast<void*>(static_cast<intptr_t>(value));
    int32_t item = 0;
    wgsegad(unit->expr_stream, unit->seg_ptrconst, &address, sizeof address, CGT_ADDR, sizeof address, 1, &item);
    *operand = item;
    *mode = ptr[position - 1];
  } else {
    *operand = static_cast<int32_t>(value);
    *mode = imm[position - 1];
  }
}

int32_t sqlcg(SQLGCB* gcb) {
  auto* u = static_cast<SQXCGstr*>(sqlmem(gcb, sizeof(SQXCGstr), 2));
  std::memset(u, 0, sizeof *u);
  std::memcpy(u->tag, "SQXCGstr", 8);
  u->gcb = gcb;
  u->no_trap = 1;
  gcb->code_unit = u;
  const int32_t mode = std::memcmp(gcb->tag, "SQLGCB", 6) == 0 ? 67 : 323;
  int32_t rc = wgopen(&u->expr_stream, mode, gcb->host_task);
  if (rc == 0) rc = wgopen(&u->move_stream, mode, gcb->host_task);
  if (rc != 0) {
    close_streams(u);
    gcb->code_unit = nullptr;
    if (rc > 0) return 0;  // the back end declines: the statement runs interpreted
    xprrlog(0, rc);
    return 1;
  }
  std::jmp_buf recovery;
  if (const int32_t failed = setjmp(recovery); failed != 0) {
    wgfail(u->expr_stream, nullptr);
    wgfail(u->move_stream, nullptr);
    gcb->status_flags |= SQ_ERROR;
    gcb->code_unit = nullptr;
    xprrlog(0, failed);
    close_streams(u);
    return 1;
  }
  wgfail(u->expr_stream, &recovery);
  wgfail(u->move_stream, &recovery);
  code_stream* e = u->expr_stream;
  code_stream* m = u->move_stream;
  check(wgsegi(e, CGSEG_WORK, &u->seg_numwork), &recovery);
  check(wgsegi(e, CGSEG_CHAR, &u->seg_char), &recovery);
  check(wgsegi(e, CGSEG_WORK, &u->seg_ptrwork), &recovery);
  check(wgsegi(e, CGSEG_LABEL, &u->seg_label), &recovery);
  check(wgsegi(e, CGSEG_NUMCONST, &u->seg_numconst), &recovery);
  check(wgsegi(e, CGSEG_PTRCONST, &u->seg_ptrconst), &recovery);
  check(wgsegi(e, CGSEG_LABEL, &u->seg_unused), &recovery);
  const double zero = 0.0, one = 1.0, missing = qen::binding::g_global->std_missing;
  u->const_zero = add_constant(u, u->seg_numconst, &zero, 8, CGT_NUM, &recovery);
  u->const_one = add_constant(u, u->seg_numconst, &one, 8, CGT_NUM, &recovery);
  u->const_missing = add_constant(u, u->seg_numconst, &missing, 8, CGT_NUM, &recovery);
  u->const_blank = add_constant(u, u->seg_char, " ", 1, CGT_CHAR, &recovery);
  void* self = u;
  u->self_constant = add_constant(u, u->seg_ptrconst, &self, sizeof self, CGT_ADDR, &recovery);
  addrptr(u, reinterpret_cast<intptr_t>(&u->resume_word), &u->resume_operand, &u->resume_mode, 3, CGO_MOVE);
  addrptr(u, reinterpret_cast<intptr_t>(gcb), &u->gcb_operand, &u->gcb_mode, 3, CGO_PUSH);
  addrptr(u, reinterpret_cast<intptr_t>(&qen::binding::g_global->current_unit), &u->unit_word_operand,
          &u->unit_word_mode, 3, CGO_MOVE);
  u->obj_in_call = cg_object(e, &u->in_call);
  u->obj_call_word = cg_object(e, &u->call_word);
  u->obj_result_expr = cg_object(e, &u->result_word);
  u->obj_result_move = cg_object(m, &u->result_word);
  for (int32_t& x : u->externals) check(wgextrn(e, &x), &recovery);
  // Both streams begin by jumping to the routine whose address the driver put into the
  // stream's entry word.
  cg_put(u, e, CGO_JUMP, CGT_NONE, 0, 0, 0, cg_object(e, &u->expr_entry));
  const int32_t entry_object = cg_object(m, &u->move_entry);
  const int32_t destination_object = cg_object(m, &u->move_destination);
  cg_put(u, m, CGO_JUMP, CGT_NONE, 0, 0, 0, entry_object);
  const bool compile_expressions =
      (gcb->opts.option_bits & OPT_INTERPRET) == 0 && gcb->opts.compare_mode == 0;
  for (QxSt* step = gcb->step_chain; step != nullptr; step = step->older) {
    if (!qualifies(step)) continue;
    cg_step ex{gcb, step, u, e, {}};
    cg_step mv{gcb, step, u, m, {}};
    for (int32_t r = 0; r < kStepRows; ++r) {
      ex.rows[r] = cg_object(e, &step->rows[r]);
      mv.rows[r] = cg_object(m, &step->rows[r]);
    }
    if (compile_expressions) cg_expr(ex);
    cg_movgen(mv, destination_object);
  }
  wgfail(e, nullptr);
  wgfail(m, nullptr);
  // A call that cannot be made has failed the statement (and said why).
  return (gcb->status_flags & SQ_ERROR) != 0 ? 1 : 0;
}
