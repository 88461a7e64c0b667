// Interpreted evaluation of a clause for the evaluation entries: a condition and an
// assignment list evaluated row by row by the expression interpreter, for every clause
// that has no compiled routine. A subquery met on the way is run and the walk resumed
// until the clause is done.
#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqxinterp.h"
#include "records/sql_node.h"

namespace {

int32_t evaluate(QxSt* step, sql_node* root, value_cell* out) {
  SQLGCB* gcb = step->gcb;
  int32_t used = 0;
  int32_t rc = sqxexpi(step, root, &gcb->value_stack, &used, 0);
  // Each suspension at a subquery has had its rows fetched by the subquery's step; the
  // walk goes on from there, and may suspend again at the next one.
  bool resumed = false;
  while (rc == QX_NEED_ROWS) {
    rc = sqxexic(step);
    resumed = true;
  }
  // After a resume the walk's cells are the ones the resume left in the step.
  const value_cell* cells = gcb->value_stack;
  if (resumed) {
    used = step->subq_cell_count;
    cells = static_cast<const value_cell*>(step->subq_cells);
  }
  if (rc == -6) return QX_ERROR;
  if ((rc == 0 || rc == 2) && out != nullptr && used > 0 && cells != nullptr) *out = cells[used - 1];
  return rc;
}

// Stores a cell into its target column: numbers widened or cut to the column's length,
// texts blank padded or cut.
void store(QxSt* step, sql_node* target, const value_cell& v) {
  const leaf_sym* s = as_sym(target);
  const int32_t r = s->row >= 0 && s->row < kStepRows ? s->row : 0;
  if (step->rows[r] == nullptr) return;
  char* at = static_cast<char*>(step->rows[r]) + s->offset;
  if (s->type_code == 2) {
    const int32_t n = v.kind == VC_CHAR ? (v.length < s->length ? v.length : s->length) : 0;
    if (n > 0) std::memmove(at, v.text, static_cast<size_t>(n));
    std::memset(at + n, ' ', static_cast<size_t>(s->length - n));
    return;
  }
  const double d = v.kind == VC_NUMBER ? v.number : standard_missing();
  if (s->length == 8 || s->length == 0) std::memcpy(at, &d, 8);
  else wzcftrc(d, s->length, at);
}

}  // namespace

int32_t interp_condition(QxSt* step, sql_node* root) {
  if (root == nullptr) return 0;
  return evaluate(step, root, nullptr);
}

int32_t interp_assignments(QxSt* step, sql_node* list) {
  if (list == nullptr) return 0;
  for (int32_t i = 0; i < list->count; ++i) {
    sql_node* item = sqwget(list, i);
    if (item == nullptr || item->kind != NK_ASGN) continue;
    sql_node* target = sqwget(item, 0);
    if (target == nullptr || target->kind != NK_SYM) continue;
    value_cell v{};
    const int32_t rc = evaluate(step, sqwget(item, 1), &v);
    if (rc != 0 && rc != 2) return rc;
    store(step, target, v);
  }
  return 0;
}
