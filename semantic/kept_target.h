// The INSERT or UPDATE target kept open across statements (the control block's
// `kept_target`): the tests that decide whether a statement may write through the kept
// handle, the recorders of what those tests compare, and the check of a table
// reference's index options, which the same opening step makes.
#pragma once
#include <cstdint>

struct SQLGCB;
struct ds_ref;

// Identity of the kept table (kept_target.cpp).
void record_target_info(SQLGCB* gcb, const ds_ref* ref, uint32_t open_flags);
int32_t same_target_info(const SQLGCB* gcb, const ds_ref* ref, uint32_t open_flags);

// Shape of an INSERT: its column list and the kind of its row source (kept_insert_shape.cpp).
int32_t obj_of_INSERT_all_SYMs(SQLGCB* gcb);
void record_INSERT_varnum_sequence(SQLGCB* gcb);
int32_t same_INSERT_varnum_sequence(SQLGCB* gcb);
void record_INSERT_type(SQLGCB* gcb);
int32_t same_INSERT_type(SQLGCB* gcb);
// After the scope walks: what the INSERT operator may keep of its set-up.
void rslv_kept_insert(SQLGCB* gcb);

// Names an UPDATE references (kept_update_names.cpp).
void record_UPDATE_referenced_names(SQLGCB* gcb);
int32_t same_UPDATE_referenced_names(SQLGCB* gcb);

// Whether the driver's caching applies to a table at all (kept_caching.cpp).
int32_t valid_INSERT_or_UPDATE_target(void* handle);
int32_t insert_caching_is_in_effect(const SQLGCB* gcb, void* handle);
int32_t update_caching_is_in_effect(const SQLGCB* gcb, void* handle);

// The opening step's use of the kept target (kept_target_open.cpp). kept_target_enter:
// 1 when the reference was given the kept handle (nothing is to be opened), else 0 with
// *offer set when the reference became the new kept target. kept_target_offer, after the
// open: the reference's handle becomes the kept one when caching is in effect for it.
int32_t kept_target_enter(SQLGCB* gcb, ds_ref* ref, int32_t role, uint32_t open_flags, bool* offer);
void kept_target_offer(SQLGCB* gcb, const ds_ref* ref, int32_t role);

// Index options of a table reference (validate_index_opts.cpp): 1 accepted, 0 refused.
int32_t validate_index_opts(SQLGCB* gcb, ds_ref* ref);
