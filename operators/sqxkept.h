// The INSERT target kept open across statements: recognising the kept table again so
// that its open handle is reused, and recording a newly kept one.
#pragma once

#include <cstdint>

struct SQLGCB;
struct ds_ref;

// Records the identity of the table that reference names, opened with open_flags.
void record_target_info(SQLGCB* gcb, const ds_ref* ref, uint32_t open_flags);
// 1 when reference names the kept table opened the same way, else 0.
int32_t same_target_info(const SQLGCB* gcb, const ds_ref* ref, uint32_t open_flags);
// Called by an INSERT with the keep-open switch on, source_kind the node kind of its
// row source: reuses the kept handle (the statement's own one is closed and the
// reference points to the kept one) or keeps this statement's target. 0, or -1 when
// closing a handle failed.
int32_t sqxkept(SQLGCB* gcb, ds_ref* ref, int16_t source_kind);
// The handle is being closed by its user (undo by the engine): when it is the kept one,
// nothing is kept open any more.
void sqxkept_forget(SQLGCB* gcb, const void* handle);
