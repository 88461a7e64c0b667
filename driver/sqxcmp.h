// Comparison of two keyed columns of a step's rows: a key names the row (an index into
// the step's row-address table, `QxSt::rows`), the value's offset in it, its stored
// length and its type (1 numeric, else character).
#pragma once
#include <cstdint>

struct QxSt;

struct row_key {
  int32_t row;
  int32_t offset;
  int32_t length;
  int32_t type;
};

// -1, 0 or 1 as sqxcmp2 of the two values, under key a's type.
int32_t sqxcmp(const QxSt* step, const row_key* a, const row_key* b);
