// Step records: the constructor that hangs a new QxSt on a plan node and puts it first
// in the statement's step chain, and the setting of a step's input switch.
#include <cstring>

#include "driver/sqxexec.h"
#include "driver/sqxdrv.h"
#include "driver/sqxnode.h"

QxSt* sqxstep(SQLGCB* gcb, sql_node* node) {
  // Zero-filled from the statement pool; the pool never comes back empty.
  auto* step = static_cast<QxSt*>(sqlmem(gcb, static_cast<int32_t>(sizeof(QxSt)), 2));
  std::memcpy(step->tag, "QxSt", 4);
  step->gcb = gcb;
  step->plan_node = node;
  if (node != nullptr) node->link = step;
  step->older = gcb->step_chain;
  gcb->step_chain = step;
  return step;
}

// Sides are 1 (left) and 2 (right); the step keeps them as 0 and 1.
int32_t sqxsswi(SQLGCB*, sql_node* node, int32_t side) {
  QxSt* step = qx_step(node);
  step->switch_value = side - 1;
  return side - 1;
}
