// Taking a plan node's step out of the statement's chain of steps.
#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "semantic/sqlrewr.h"

void sqldlnk(SQLGCB* gcb, sql_node* plan_node) {
  if (gcb == nullptr || plan_node == nullptr) return;
  auto* step = static_cast<QxSt*>(plan_node->link);
  if (step == nullptr) return;
  for (QxSt** link = &gcb->step_chain; *link != nullptr; link = &(*link)->older) {
    if (*link == step) {
      *link = step->older;
      return;
    }
  }
}
