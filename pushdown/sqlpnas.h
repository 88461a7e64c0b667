// Whole-statement push-down (planner slot 18).
#pragma once
#include <cstdint>

struct SQLGCB;

// 0: the database ran the statement; nonzero: the statement goes the normal road.
int32_t sqlpnas(SQLGCB* gcb, int32_t form);
