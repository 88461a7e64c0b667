// The planner's tuning values: eleven factors and default row counts behind every size
// estimate, with built-in defaults and a per-statement override from the macro variable
// SQLMAGIC, which also carries keyword switches such as FORCEINDEX.
#pragma once
#include <cstdint>

struct SQLGCB;

struct plan_magic {
  double m[11];
};

// Built-in value of entry i.
double plan_magic_default(int32_t i);
// Fills the record from SQLMAGIC and the defaults and hangs it in the control block.
void fishmagic(SQLGCB* gcb, plan_magic* record);
// 1 when the value of SQLMAGIC holds the keyword as a whole word, else 0.
int32_t sqlmagk(SQLGCB* gcb, const char* keyword);
