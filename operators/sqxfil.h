// The filter (FIL steps) and the evaluation entries it runs: the driver's run time of
// compiled code provides them; until it is linked, the filter builds its row itself
// and reports a WHERE it cannot evaluate.
#pragma once
#include <cstdint>

#include "records/qxst.h"

struct sql_node;

// The driver's evaluation entries (weak: absent until the run time is built).
__attribute__((weak)) int32_t sqxexpr(QxSt* step, sql_node* expression);
__attribute__((weak)) int32_t sqxasgn(QxSt* step, sql_node* assignments);
__attribute__((weak)) int32_t sqxotb2(QxSt* step, void* produced_row);

// Builds a step's produced row from its column list: each column is moved from the row
// it names (the work area or an input's row) at its source offset.
int32_t sqx_move_columns(QxSt* step, void* produced_row);

// Installer of the filter.
void sqxfil(sql_node* node);
