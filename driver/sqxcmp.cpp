// Keyed column comparison of a step's rows: the two values are found through the row
// table and compared as two row values are everywhere else (sqxcmp2).
#include "driver/sqxcmp.h"

#include "records/qxst.h"
#include "driver/sqxdrv.h"

namespace {

const char* value_at(const QxSt* step, const row_key* k) {
  if (k->row < 0 || k->row >= kStepRows || step->rows[k->row] == nullptr || k->offset < 0) return nullptr;
  return static_cast<const char*>(step->rows[k->row]) + k->offset;
}

}  // namespace

int32_t sqxcmp(const QxSt* step, const row_key* a, const row_key* b) {
  const char* va = value_at(step, a);
  const char* vb = value_at(step, b);
  // A key whose row is not there orders first; planner bugs must not read stray memory.
  if (va == nullptr || vb == nullptr) return va == vb ? 0 : (va == nullptr ? -1 : 1);
  return sqxcmp2(va, vb, a->length, b->length, a->type);
}
