// The export table of the planner module: four zero words, then slot n at word n+3.
// Slots 2 and 3 are empty; slots whose routine is not built yet hold the not-built routine.
#include "semantic/sqlpbind.h"
#include "pushdown/sqlpnas.h"
#include "pushdown/sqlfvew.h"
#include "pushdown/sqlsexp.h"
#include "planner/sqlcarg.h"
#include "semantic/sqltrav.h"
#include "semantic/sqltree.h"
#include "semantic/sqlsym.h"
#include "planner/sqllst.h"
#include "planner/sqlprep.h"
#include "planner/sqooi.h"
#include "semantic/rslv_later.h"
#include "semantic/sqlrsem.h"
#include "semantic/sqlvget.h"
#include "runtime/module_entry.h"

// clang-format off
void* sqlptbl[32] = {
    nullptr, nullptr, nullptr, nullptr,
    QEN_ENTRY(sqlpd),  // 1
    nullptr,  // 2: empty
    nullptr,  // 3: empty
    QEN_ENTRY(sqlprep),  // 4
    QEN_ENTRY(sqlrsem),  // 5
    QEN_ENTRY(sqlvget),  // 6
    QEN_ENTRY(sqlvrd),  // 7
    QEN_ENTRY(sqlvin),  // 8
    QEN_ENTRY(sqltrav),  // 9
    QEN_ENTRY(sqlsyme),  // 10
    QEN_ENTRY(sqlhold),  // 11
    QEN_ENTRY(sqlup),  // 12
    QEN_ENTRY(sqlupn),  // 13
    QEN_ENTRY(sqltrst),  // 14
    QEN_ENTRY(sqltlvl),  // 15
    QEN_ENTRY(sqltxit),  // 16
    QEN_ENTRY(sqlsafe),  // 17
    QEN_ENTRY(sqlpnas),  // 18
    QEN_ENTRY(sqooian),  // 19
    QEN_ENTRY(sqlsexp),  // 20
    QEN_ENTRY(sqlupal),  // 21
    QEN_ENTRY(sqlcal),  // 22
    QEN_ENTRY(sqlgexp),  // 23
    QEN_ENTRY(sqlmva),  // 24
    QEN_ENTRY(sqlclre),  // 25
    QEN_ENTRY(sqlcarg),  // 26
    QEN_ENTRY(sqlfvew),  // 27
    QEN_ENTRY(sqllsti),  // 28
};// clang-format on
