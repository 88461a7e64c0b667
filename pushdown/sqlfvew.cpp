// `sqlfvew`: the view association that belongs to a node. Retired associations (skip
// flag set) are passed over, so a merged-away step is never found again.
#include "pushdown/sqlfvew.h"

#include "records/sqlgcb.h"
#include "records/view_assoc.h"

view_association* sqlfvew(SQLGCB* gcb, sql_node* node) {
  for (view_association* v = gcb->view_list_head; v != nullptr; v = v->next)
    if (v->skip == 0 && v->node == node) return v;
  return nullptr;
}
