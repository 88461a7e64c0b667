// Implicit pass-through before planning (sqlpsel.cpp).
#pragma once
#include <cstdint>

struct SQLGCB;

// 0 when the database ran the whole statement (the text state's TS_HANDED_WHOLE is then
// set and planning ends); negative when the statement stays with the host.
int32_t sqlpsel(SQLGCB* gcb);
