// The sorted lists of names resolution left unbound; the planner entry reports them.
#include <cstring>

#include "records/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "runtime/wzstcmp.h"
#include "semantic/sqltree.h"

// Ordered by the blank-padded comparison; a name already present is not entered again.
void sqlursv(SQLGCB* gcb, const char* name, int32_t length, unresolved_name** head) {
  gcb->status_flags |= SQ_ERROR;
  if (length > kUnresolvedNameMax) length = kUnresolvedNameMax;
  unresolved_name** link = head;
  while (*link != nullptr) {
    int32_t c = wzstcom((*link)->name, (*link)->length, name, length);
    if (c == 0) return;
    if (c > 0) break;
    link = &(*link)->next;
  }
  auto* e = static_cast<unresolved_name*>(sqlmem(gcb, sizeof(unresolved_name), 0));
  std::memcpy(e->name, name, static_cast<size_t>(length));
  e->length = static_cast<int16_t>(length);
  e->next = *link;
  *link = e;
}
