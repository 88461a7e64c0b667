// The opening step's side of the kept INSERT or UPDATE target: before a target is
// opened, decide whether it may take the kept handle instead (same kind of statement,
// same row-source kind or same referenced names, same table opened the same way), or
// whether it replaces the kept target; after the open, hand the new handle to the kept
// target when the driver's caching applies to it.
#include "semantic/kept_target.h"

#include "records/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "records/ds_ref.h"
#include "records/sql_node.h"

namespace {

bool keeps(const SQLGCB* gcb, int32_t role) {
  return (role == NK_SINS && gcb->opts.keep_insert_open == 1) || (role == NK_SUPD && gcb->opts.keep_update_open == 1);
}

void link_last(SQLGCB* gcb, ds_ref* ref) {
  ref->next = nullptr;
  if (gcb->ds_list_tail != nullptr) gcb->ds_list_tail->next = ref;
  else gcb->ds_list_head = ref;
  gcb->ds_list_tail = ref;
}

}  // namespace

int32_t kept_target_enter(SQLGCB* gcb, ds_ref* ref, int32_t role, uint32_t open_flags, bool* offer) {
  *offer = false;
  if (!keeps(gcb, role)) return 0;
  kept_target& k = gcb->kept;
  const bool update = role == NK_SUPD;
  k.reused = 0;
  // Closing the old kept target clears the record, so the flags and the UPDATE's names
  // are set only once any closing is done.
  bool record_names = false;
  // An INSERT after an INSERT ... SELECT under an undo policy always opens afresh: that
  // statement may have reopened the handle in another mode to stage its rows.
  const bool afresh = gcb->opts.undo_policy != 0 && role == NK_SINS && k.insert_type == NK_SLCT;
  if (!afresh && gcb->prev_kind != role) {
    record_names = update;
  } else if (!afresh) {
    int32_t may = update ? same_UPDATE_referenced_names(gcb) : same_INSERT_type(gcb);
    record_names = update && may == 0;
    if (may == 0) {
      sqlclof(gcb, 0);
    } else if (k.handle != nullptr && same_target_info(gcb, ref, open_flags) == 1) {
      // A kept record without a handle (caching not in effect) is never reused.
      k.reused = 1;
      k.fresh_open = 0;
      if (update) k.must_record = 1;
      ref->handle = k.handle;
      ref->open_flags = static_cast<uint32_t>(k.open_flags);
      link_last(gcb, ref);  // no table number and no tag: the table was opened before
      return 1;
    }
  }
  if (afresh || gcb->prev_kind != role || same_target_info(gcb, ref, open_flags) == 0) {
    sqlclof(gcb, 0);
    record_target_info(gcb, ref, open_flags);
    *offer = true;
  }
  // Every way but reuse opens the table for this statement.
  k.fresh_open = 1;
  k.must_record = 1;
  if (record_names) record_UPDATE_referenced_names(gcb);
  return 0;
}

void kept_target_offer(SQLGCB* gcb, const ds_ref* ref, int32_t role) {
  const int32_t caching = role == NK_SINS   ? insert_caching_is_in_effect(gcb, ref->handle)
                          : role == NK_SUPD ? update_caching_is_in_effect(gcb, ref->handle)
                                            : 0;
  if (caching == 1) gcb->kept.handle = ref->handle;
}
