// The export table of the utility module: four zero words, then slot n at word n+3.
// Slots whose routine is not built yet hold the not-built routine.
#include "ddl/sqlubind.h"
#include "runtime/module_entry.h"

// clang-format off
void* sqlutbl[19] = {
    nullptr, nullptr, nullptr, nullptr,
    QEN_ENTRY(sqlud),  // 1
    QEN_NOT_BUILT,  // 2 sqldesc
    QEN_NOT_BUILT,  // 3 sqltext
    QEN_NOT_BUILT,  // 4 sqlcode
    QEN_NOT_BUILT,  // 5 sqltrbk
    QEN_NOT_BUILT,  // 6 sqltrep
    QEN_NOT_BUILT,  // 7 sqlcrea
    QEN_NOT_BUILT,  // 8 sqldrop
    QEN_NOT_BUILT,  // 9 sqltxt2
    QEN_NOT_BUILT,  // 10 sqldbwh
    QEN_NOT_BUILT,  // 11 sqludf
    QEN_NOT_BUILT,  // 12 sqltme
    QEN_NOT_BUILT,  // 13 sqlfoaux
    QEN_NOT_BUILT,  // 14 sqlpbu
    QEN_NOT_BUILT,  // 15 sqlsha
};// clang-format on
