// The trace word of implicit pass-through (macro variable SYS_SQL_IP_TRACE).
#pragma once
#include <cstdint>

struct SQLGCB;

enum : uint32_t { IP_TRACE_NOTE = 0x1, IP_TRACE_SOURCE = 0x2, IP_TRACE_TREE = 0x4 };

// NOTE 1 (outcome messages), SOURCE 2 (the text of each attempt), TREE 4 (the part's
// diagram); ALL 7 and NONE 0; unset 0.
uint32_t sql_ip_trace(SQLGCB* gcb);
// The same from the variable's text (its first 32 characters count).
uint32_t sql_ip_trace_of(const char* text, int32_t length);
