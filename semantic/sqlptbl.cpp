// The export table of the planner module: four zero words, then slot n at word n+3.
// Slots 2 and 3 are empty; slots whose routine is not built yet hold the not-built routine.
#include "semantic/sqlpbind.h"
#include "runtime/module_entry.h"

// clang-format off
void* sqlptbl[32] = {
    nullptr, nullptr, nullptr, nullptr,
    QEN_ENTRY(sqlpd),  // 1
    nullptr,  // 2: empty
    nullptr,  // 3: empty
    QEN_NOT_BUILT,  // 4 sqlprep
    QEN_NOT_BUILT,  // 5 sqlrsem
    QEN_NOT_BUILT,  // 6 sqlvget
    QEN_NOT_BUILT,  // 7 sqlvrd
    QEN_NOT_BUILT,  // 8 sqlvin
    QEN_NOT_BUILT,  // 9 sqltrav
    QEN_NOT_BUILT,  // 10 sqlsyme
    QEN_NOT_BUILT,  // 11 sqlhold
    QEN_NOT_BUILT,  // 12 sqlup
    QEN_NOT_BUILT,  // 13 sqlupn
    QEN_NOT_BUILT,  // 14 sqltrst
    QEN_NOT_BUILT,  // 15 sqltlvl
    QEN_NOT_BUILT,  // 16 sqltxit
    QEN_NOT_BUILT,  // 17 sqlsafe
    QEN_NOT_BUILT,  // 18 sqlpnas
    QEN_NOT_BUILT,  // 19 sqooian
    QEN_NOT_BUILT,  // 20 sqlsexp
    QEN_NOT_BUILT,  // 21 sqlupal
    QEN_NOT_BUILT,  // 22 sqlcal
    QEN_NOT_BUILT,  // 23 sqlgexp
    QEN_NOT_BUILT,  // 24 sqlmva
    QEN_NOT_BUILT,  // 25 sqlclre
    QEN_NOT_BUILT,  // 26 sqlcarg
    QEN_NOT_BUILT,  // 27 sqlfvew
    QEN_NOT_BUILT,  // 28 sqllsti
};// clang-format on
