// Row moves: for each step, one routine of the row-move stream copies the columns the
// step only passes on from its input rows into the row it produces. Copies of columns
// that are neighbours in both rows merge into one; the gap bytes between columns (numeric
// columns start at multiples of 4) are filled from the control block's filler word, which
// holds zeros, so a produced row never carries bytes left over from an earlier row.
#include "planner/sqlcg.h"
#include "records/sql_symbol.h"

namespace {

struct pending {
  int32_t row = -1;
  int32_t source = 0;
  int32_t offset = 0;
  int32_t length = 0;
};

// Fills bytes [from, to) of the produced row from the filler word, a word at a time.
void fill(cg_step& ctx, int32_t destination, int32_t from, int32_t to) {
  const int32_t word = static_cast<int32_t>(sizeof ctx.gcb->move_filler);
  for (int32_t at = from; at < to; at += word) {
    const int32_t n = to - at < word ? to - at : word;
    cg_put(ctx.unit, ctx.stream, CGO_AREA, CGT_NONE, CGM_IMM_A | CGM_IMM_B | CGM_IMM_C,
           reinterpret_cast<intptr_t>(&ctx.gcb->move_filler), 0, n);
    cg_put(ctx.unit, ctx.stream, CGO_AREA, CGT_NONE, CGM_IMM_B | CGM_IMM_C, destination, at, n);
    cg_put(ctx.unit, ctx.stream, CGO_COPY, CGT_BYTES, 0, 0, 0, 0);
  }
}

void cg_emitmov(cg_step& ctx, int32_t destination, const pending& p) {
  if (p.row < 0 || p.length <= 0) return;
  cg_put(ctx.unit, ctx.stream, CGO_AREA, CGT_NONE, CGM_IMM_B | CGM_IMM_C, ctx.rows[p.row], p.source, p.length);
  cg_put(ctx.unit, ctx.stream, CGO_AREA, CGT_NONE, CGM_IMM_B | CGM_IMM_C, destination, p.offset, p.length);
  cg_put(ctx.unit, ctx.stream, CGO_COPY, CGT_BYTES, 0, 0, 0, 0);
}

bool only_row_counter(const QxSt* step) {
  return step->produced_count == 1 && step->produced[0].symbol != nullptr &&
         step->produced[0].symbol->kind == SYMK_N;
}

}  // namespace

int32_t cg_movgen(cg_step& ctx, int32_t destination) {
  QxSt* step = ctx.step;
  if (step->produced_count <= 0 || step->produced == nullptr || step->row_length < 1 || only_row_counter(step)) return 0;
  for (int32_t i = 0; i < step->produced_count; ++i) {
    const step_column& c = step->produced[i];
    // A column whose source row is not one of the step's rows is left to the operator.
    if (c.shares == nullptr && (c.source_row < 0 || c.source_row >= kStepRows)) return 0;
  }
  cg_thread* thread = cg_newthread(ctx.stream, ctx.gcb, ctx.unit);
  pending p;
  int32_t covered = 0;
  for (int32_t i = 0; i < step->produced_count; ++i) {
    const step_column& c = step->produced[i];
    if (c.shares != nullptr) continue;
    thread->rows_used |= 1u << c.source_row;
    if (c.offset > covered) {
      cg_emitmov(ctx, destination, p);
      fill(ctx, destination, covered, c.offset);
      p = pending{c.source_row, c.source_offset, c.offset, c.length};
    } else if (c.source_row == p.row && c.source_offset == p.source + p.length && c.offset == p.offset + p.length) {
      p.length += c.length;
    } else {
      cg_emitmov(ctx, destination, p);
      p = pending{c.source_row, c.source_offset, c.offset, c.length};
    }
    if (c.offset + c.length > covered) covered = c.offset + c.length;
  }
  cg_emitmov(ctx, destination, p);
  // The bytes after the last column up to the row's length are padding too.
  fill(ctx, destination, covered, step->row_length);
  cg_put(ctx.unit, ctx.stream, CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  step->row_builder = thread;
  return 0;
}
