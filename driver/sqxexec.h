// The execution entry, the step constructor, the per-call check, the limit prompt and
// the step-action trace as the driver module calls them directly. Other modules reach
// the exported ones through the driver's export table (host/abi/m477_sqx.h).
#pragma once
#include <cstdint>

#include "records/qxst.h"

QxSt* sqxstep(SQLGCB* gcb, sql_node* node);
int32_t sqxsswi(SQLGCB* gcb, sql_node* node, int32_t side);
int32_t sqxexec(SQLGCB* gcb, int32_t flags, int32_t operation);
int32_t sqxintc(SQLGCB* gcb);
int32_t sqxpaus(SQLGCB* gcb, const char* prompt, int64_t limit, limit_counter* counter);
void sqxtrce(const char* name, const char* action);
// The operator name without its padding, as a C string in the caller's buffer.
const char* qx_name_text(const char* name, char (&text)[9]);
void sqxterm(SQLGCB* gcb);
// Fills the control block's operator installers; procedure initialisation calls it.
void sqxgfpi(SQLGCB* gcb);
void sqx_fill_installers(SQLGCB* gcb);

// Flags of sqxexec.
enum : int32_t { QX_BIND = 0x1, QX_FINISH = 0x2 };

