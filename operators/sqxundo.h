// The undo policy of INSERT and UPDATE: how the changes of a statement that fails part
// way are undone (not at all, by the operator, or by the table's engine), whether rows may
// be written while the input is still read, and the summary of a failure without undo.
#pragma once
#include <cstdint>

#include "records/sqlgcb.h"

struct ds_ref;

enum : int32_t {
  UNDO_NONE = 0,      // nothing is undone
  UNDO_OPERATOR = 1,  // the operator keeps its own undo record; the member is locked
  UNDO_ENGINE = 2,    // the table's engine undoes
};
inline constexpr int32_t kUndoPolicyNone = 1;
inline constexpr int32_t kUndoPolicyOptional = 2;
inline constexpr int32_t kUndoKindInsert = 741;
inline constexpr int32_t kUndoKindUpdate = 743;

// 0 success; 1 the statement cannot go on (status bit 0x02 set, message printed).
int32_t sqxundo(SQLGCB* gcb, ds_ref* target, const char* stmt_name, int32_t* level, int32_t* direct);
// The failure summary (message 740) of a statement that changed rows without undo.
void sqxunms(SQLGCB* gcb, int32_t kind, int16_t name_length, const char* name, int64_t attempted, int64_t failed);
