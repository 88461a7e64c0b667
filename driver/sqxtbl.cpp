// The export table of the driver and executor module: four zero words, then slot n at
// word n+3. Slots whose routine is not built yet hold the not-built routine.
#include "driver/sqxbind.h"
#include "driver/sqxbuf.h"
#include "driver/sqzmem.h"
#include "driver/sqxexec.h"
#include "driver/sqxdrv.h"
#include "driver/sqxinterp.h"
#include "runtime/module_entry.h"

// clang-format off
void* sqxtbl[91] = {
    nullptr, nullptr, nullptr, nullptr,
    QEN_ENTRY(sqxd),  // 1
    QEN_ENTRY(sqxbini),  // 2
    QEN_ENTRY(sqxbnot),  // 3
    QEN_ENTRY(sqxbpnt),  // 4
    QEN_ENTRY(sqxbsiz),  // 5
    QEN_ENTRY(sqxbtrm),  // 6
    QEN_ENTRY(sqxbw1),  // 7
    QEN_ENTRY(sqxbwnx),  // 8
    QEN_ENTRY(sqxbwrt),  // 9
    QEN_ENTRY(sqxcfil),  // 10
    QEN_ENTRY(sqxclom),  // 11
    QEN_ENTRY(sqxcmp2),  // 12
    QEN_ENTRY(sqxdbuf),  // 13
    QEN_ENTRY(sqxdcre),  // 14
    QEN_ENTRY(sqxexec),  // 15
    QEN_ENTRY(sqxexpr),  // 16
    QEN_ENTRY(sqxmbuf),  // 17
    QEN_ENTRY(sqxnmst),  // 18
    QEN_ENTRY(sqxpaus),  // 19
    QEN_ENTRY(sqxstep),  // 20
    QEN_ENTRY(sqlblot),  // 21
    QEN_ENTRY(sqlcexp),  // 22
    QEN_ENTRY(sqlclof),  // 23
    QEN_ENTRY(sqlclos),  // 24
    QEN_ENTRY(sqlcopo),  // 25
    QEN_ENTRY(sqlcpyt),  // 26
    QEN_ENTRY(sqldbg),  // 27
    QEN_ENTRY(sqldquo),  // 28
    QEN_ENTRY(sqlgetx),  // 29
    QEN_ENTRY(sqlinit),  // 30
    QEN_ENTRY(sqlisp2),  // 31
    QEN_ENTRY(sqlloop),  // 32
    QEN_ENTRY(sqlmem),  // 33
    QEN_ENTRY(sqlmxit),  // 34
    QEN_ENTRY(sqlnrao),  // 35
    QEN_ENTRY(sqlpfn3),  // 36
    QEN_ENTRY(sqlplm),  // 37
    QEN_ENTRY(sqlpma),  // 38
    QEN_ENTRY(sqlr2bg),  // 39
    QEN_ENTRY(sqlsetx),  // 40
    QEN_ENTRY(sqlstat),  // 41
    QEN_ENTRY(sqlsti),  // 42
    QEN_ENTRY(sqlstnm),  // 43
    QEN_ENTRY(sqlstss),  // 44
    QEN_ENTRY(sqlstt),  // 45
    QEN_ENTRY(sqlterm),  // 46
    QEN_ENTRY(sqltime),  // 47
    QEN_ENTRY(sqlxver),  // 48
    QEN_ENTRY(sqlxvmm),  // 49
    QEN_ENTRY(sqwget),  // 50
    QEN_ENTRY(sqesub),  // 51
    QEN_ENTRY(sqesubi),  // 52
    QEN_ENTRY(sqesubt),  // 53
    QEN_ENTRY(sqesubx),  // 54
    QEN_ENTRY(sqlxodn),  // 55
    QEN_ENTRY(sqfncrc),  // 56
    QEN_ENTRY(sqxdst),  // 57
    QEN_ENTRY(sqxintc),  // 58
    QEN_ENTRY(sqxtrce),  // 59
    QEN_ENTRY(sqzbini),  // 60
    QEN_ENTRY(sqzbnot),  // 61
    QEN_ENTRY(sqzbpnt),  // 62
    QEN_ENTRY(sqzbr1),  // 63
    QEN_ENTRY(sqzbrnx),  // 64
    QEN_ENTRY(sqzbsiz),  // 65
    QEN_ENTRY(sqzbtrm),  // 66
    QEN_ENTRY(sqzbw1),  // 67
    QEN_ENTRY(sqzbwfn),  // 68
    QEN_ENTRY(sqzbwnx),  // 69
    QEN_ENTRY(sqzbwrt),  // 70
    QEN_ENTRY(sqzmcl2),  // 71
    QEN_ENTRY(sqzmclo),  // 72
    QEN_ENTRY(sqzmem),  // 73
    QEN_ENTRY(sqzmend),  // 74
    QEN_ENTRY(sqzmfre),  // 75
    QEN_ENTRY(sqzmget),  // 76
    QEN_ENTRY(sqzmini),  // 77
    QEN_ENTRY(sqzmopn),  // 78
    QEN_ENTRY(sqzmput),  // 79
    QEN_ENTRY(sqzmrls),  // 80
    QEN_ENTRY(sqzmrsv),  // 81
    QEN_ENTRY(sqzmsiz),  // 82
    QEN_ENTRY(sqzmwrt),  // 83
    QEN_ENTRY(sqsmem),  // 84
    QEN_ENTRY(sqxputn),  // 85
    QEN_ENTRY(sqxputc),  // 86
    QEN_ENTRY(sqxsig),  // 87
};// clang-format on
