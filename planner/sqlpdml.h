// Plans of the data-changing statements: the statement step of INSERT, UPDATE and
// DELETE, the marking of the target's scan, the row INSERT builds, the check that the
// target columns take values, and the note when the target is also read elsewhere.
#pragma once
#include <cstdint>

struct SQLGCB;
struct sql_node;

// 0, or 1 when the statement must not run (the messages say why).
int32_t do_insert(SQLGCB* gcb);
int32_t do_update(SQLGCB* gcb, sql_node* stmt);
int32_t do_delete(SQLGCB* gcb, sql_node* stmt);
// 1 when the statement's target is referenced again in the statement.
int32_t recursion_present(SQLGCB* gcb, sql_node* stmt);

// Flags set on the WHERE (child 2) and key lookup (child 3) of the target's scan.
inline constexpr uint32_t kDeleteScanFlag = 0x10000;
inline constexpr uint32_t kUpdateScanFlag = 0x20000;
