// The export table of the utility module: four zero words, then slot n at word n+3.
// Slots whose routine is not built yet hold the not-built routine.
#include "ddl/sqlcode.h"
#include "ddl/sqlcrea.h"
#include "ddl/sqldesc.h"
#include "ddl/sqldrop.h"
#include "ddl/sqltext.h"
#include "ddl/sqltrep.h"
#include "ddl/sqlubind.h"
#include "dbmstext/sqldbwh.h"
#include "dbmstext/sqlpbu.h"
#include "dbmstext/sqltxt2.h"
#include "dbmstext/sqludf.h"
#include "runtime/module_entry.h"

// clang-format off
void* sqlutbl[19] = {
    nullptr, nullptr, nullptr, nullptr,
    QEN_ENTRY(sqlud),  // 1
    QEN_ENTRY(sqldesc),  // 2
    QEN_ENTRY(sqltext),  // 3
    QEN_ENTRY(sqlcode),  // 4
    QEN_ENTRY(sqltrbk),  // 5
    QEN_ENTRY(sqltrep),  // 6
    QEN_ENTRY(sqlcrea),  // 7
    QEN_ENTRY(sqldrop),  // 8
    QEN_ENTRY(sqltxt2),  // 9
    QEN_ENTRY(sqldbwh),  // 10
    QEN_ENTRY(sqludf),  // 11
    QEN_ENTRY(sqltme),  // 12
    QEN_ENTRY(sqlfoaux),  // 13
    QEN_ENTRY(sqlpbu),  // 14
    QEN_ENTRY(sqlsha),  // 15
};// clang-format on
