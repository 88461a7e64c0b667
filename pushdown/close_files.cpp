// The tables of a query part replaced by a pass-through rows source: the database reads
// them now, so the host's own handles of them are closed at once instead of staying open
// unread until the statement ends. The table references stay in the statement's list
// (their numbers name the tags of the tree, and the statement's names of its tables are
// still asked for); only the handle goes, and the statement's end passes over a
// reference without one.
#include "pushdown/close_files.h"

#include "host/abi/m203_dataset.h"
#include "records/ds_ref.h"
#include "records/sqlgcb.h"

namespace {

bool meet(const tagset_bits& a, const tagset_bits& b) {
  for (int32_t i = 0; i < 8; ++i)
    if ((a.w[i] & b.w[i]) != 0) return true;
  return false;
}

}  // namespace

int32_t close_files(SQLGCB* gcb, const tagset_bits& part_tags) {
  int32_t result = 0;
  for (ds_ref* r = gcb->ds_list_head; r != nullptr; r = r->next) {
    if (r->handle == nullptr || !meet(r->tags, part_tags)) continue;
    if (r->handle == gcb->kept.handle) continue;  // a target kept open across statements
    const int32_t rc = xoclose(static_cast<::qen::ds::handle*>(r->handle), 0);
    r->handle = nullptr;
    if (rc < 0 && result == 0) result = rc;
  }
  return result;
}
