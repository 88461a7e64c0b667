// The export table of the driver and executor module: four zero words, then slot n at
// word n+3. Slots whose routine is not built yet hold the not-built routine.
#include "driver/sqxbind.h"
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
    QEN_NOT_BUILT,  // 10 sqxcfil
    QEN_NOT_BUILT,  // 11 sqxclom
    QEN_NOT_BUILT,  // 12 sqxcmp2
    QEN_NOT_BUILT,  // 13 sqxdbuf
    QEN_NOT_BUILT,  // 14 sqxdcre
    QEN_NOT_BUILT,  // 15 sqxexec
    QEN_NOT_BUILT,  // 16 sqxexpr
    QEN_NOT_BUILT,  // 17 sqxmbuf
    QEN_NOT_BUILT,  // 18 sqxnmst
    QEN_NOT_BUILT,  // 19 sqxpaus
    QEN_NOT_BUILT,  // 20 sqxstep
    QEN_NOT_BUILT,  // 21 sqlblot
    QEN_NOT_BUILT,  // 22 sqlcexp
    QEN_NOT_BUILT,  // 23 sqlclof
    QEN_NOT_BUILT,  // 24 sqlclos
    QEN_NOT_BUILT,  // 25 sqlcopo
    QEN_NOT_BUILT,  // 26 sqlcpyt
    QEN_NOT_BUILT,  // 27 sqldbg
    QEN_NOT_BUILT,  // 28 sqldquo
    QEN_NOT_BUILT,  // 29 sqlgetx
    QEN_NOT_BUILT,  // 30 sqlinit
    QEN_NOT_BUILT,  // 31 sqlisp2
    QEN_NOT_BUILT,  // 32 sqlloop
    QEN_NOT_BUILT,  // 33 sqlmem
    QEN_NOT_BUILT,  // 34 sqlmxit
    QEN_NOT_BUILT,  // 35 sqlnrao
    QEN_NOT_BUILT,  // 36 sqlpfn3
    QEN_NOT_BUILT,  // 37 sqlplm
    QEN_NOT_BUILT,  // 38 sqlpma
    QEN_NOT_BUILT,  // 39 sqlr2bg
    QEN_NOT_BUILT,  // 40 sqlsetx
    QEN_NOT_BUILT,  // 41 sqlstat
    QEN_NOT_BUILT,  // 42 sqlsti
    QEN_NOT_BUILT,  // 43 sqlstnm
    QEN_NOT_BUILT,  // 44 sqlstss
    QEN_NOT_BUILT,  // 45 sqlstt
    QEN_NOT_BUILT,  // 46 sqlterm
    QEN_NOT_BUILT,  // 47 sqltime
    QEN_NOT_BUILT,  // 48 sqlxver
    QEN_NOT_BUILT,  // 49 sqlxvmm
    QEN_NOT_BUILT,  // 50 sqwget
    QEN_NOT_BUILT,  // 51 sqesub
    QEN_NOT_BUILT,  // 52 sqesubi
    QEN_NOT_BUILT,  // 53 sqesubt
    QEN_NOT_BUILT,  // 54 sqesubx
    QEN_NOT_BUILT,  // 55 sqlxodn
    QEN_NOT_BUILT,  // 56 sqfncrc
    QEN_NOT_BUILT,  // 57 sqxdst
    QEN_NOT_BUILT,  // 58 sqxintc
    QEN_NOT_BUILT,  // 59 sqxtrce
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
    QEN_NOT_BUILT,  // 84 sqsmem
    QEN_NOT_BUILT,  // 85 sqxputn
    QEN_NOT_BUILT,  // 86 sqxputc
    QEN_ENTRY(sqxsig),  // 87
};// clang-format on
