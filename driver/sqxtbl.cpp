// The export table of the driver and executor module: four zero words, then slot n at
// word n+3. Slots whose routine is not built yet hold the not-built routine.
#include "driver/sqxbind.h"
#include "driver/sqxexec.h"
#include "driver/sqxdrv.h"
#include "runtime/module_entry.h"

// clang-format off
void* sqxtbl[91] = {
    nullptr, nullptr, nullptr, nullptr,
    QEN_ENTRY(sqxd),  // 1
    QEN_NOT_BUILT,  // 2 sqxbini
    QEN_NOT_BUILT,  // 3 sqxbnot
    QEN_NOT_BUILT,  // 4 sqxbpnt
    QEN_NOT_BUILT,  // 5 sqxbsiz
    QEN_NOT_BUILT,  // 6 sqxbtrm
    QEN_NOT_BUILT,  // 7 sqxbw1
    QEN_NOT_BUILT,  // 8 sqxbwnx
    QEN_NOT_BUILT,  // 9 sqxbwrt
    QEN_ENTRY(sqxcfil),  // 10
    QEN_ENTRY(sqxclom),  // 11
    QEN_ENTRY(sqxcmp2),  // 12
    QEN_ENTRY(sqxdbuf),  // 13
    QEN_NOT_BUILT,  // 14 sqxdcre
    QEN_ENTRY(sqxexec),  // 15
    QEN_NOT_BUILT,  // 16 sqxexpr
    QEN_ENTRY(sqxmbuf),  // 17
    QEN_NOT_BUILT,  // 18 sqxnmst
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
    QEN_NOT_BUILT,  // 51 sqesub
    QEN_NOT_BUILT,  // 52 sqesubi
    QEN_NOT_BUILT,  // 53 sqesubt
    QEN_NOT_BUILT,  // 54 sqesubx
    QEN_ENTRY(sqlxodn),  // 55
    QEN_ENTRY(sqfncrc),  // 56
    QEN_ENTRY(sqxdst),  // 57
    QEN_ENTRY(sqxintc),  // 58
    QEN_ENTRY(sqxtrce),  // 59
    QEN_NOT_BUILT,  // 60 sqzbini
    QEN_NOT_BUILT,  // 61 sqzbnot
    QEN_NOT_BUILT,  // 62 sqzbpnt
    QEN_NOT_BUILT,  // 63 sqzbr1
    QEN_NOT_BUILT,  // 64 sqzbrnx
    QEN_NOT_BUILT,  // 65 sqzbsiz
    QEN_NOT_BUILT,  // 66 sqzbtrm
    QEN_NOT_BUILT,  // 67 sqzbw1
    QEN_NOT_BUILT,  // 68 sqzbwfn
    QEN_NOT_BUILT,  // 69 sqzbwnx
    QEN_NOT_BUILT,  // 70 sqzbwrt
    QEN_NOT_BUILT,  // 71 sqzmcl2
    QEN_NOT_BUILT,  // 72 sqzmclo
    QEN_NOT_BUILT,  // 73 sqzmem
    QEN_NOT_BUILT,  // 74 sqzmend
    QEN_NOT_BUILT,  // 75 sqzmfre
    QEN_NOT_BUILT,  // 76 sqzmget
    QEN_NOT_BUILT,  // 77 sqzmini
    QEN_NOT_BUILT,  // 78 sqzmopn
    QEN_NOT_BUILT,  // 79 sqzmput
    QEN_NOT_BUILT,  // 80 sqzmrls
    QEN_NOT_BUILT,  // 81 sqzmrsv
    QEN_NOT_BUILT,  // 82 sqzmsiz
    QEN_NOT_BUILT,  // 83 sqzmwrt
    QEN_ENTRY(sqsmem),  // 84
    QEN_NOT_BUILT,  // 85 sqxputn
    QEN_NOT_BUILT,  // 86 sqxputc
    QEN_ENTRY(sqxsig),  // 87
};// clang-format on
