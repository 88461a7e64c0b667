// The INSERT or UPDATE target kept open across statements, as the driver and the
// operators see it: giving its record back, and forgetting a kept handle that its user
// closed. Resolution decides reuse (semantic/kept_target.h).
#pragma once

struct SQLGCB;

// Returns the record's copies and arrays to the procedure pool and clears the whole
// record, handle included, without closing anything.
void sqxkept_release(SQLGCB* gcb);
// The handle is being closed by its user (undo by the engine): when it is the kept one,
// nothing is kept open any more.
void sqxkept_forget(SQLGCB* gcb, const void* handle);
