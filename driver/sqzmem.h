// Page memory: fixed-size pages handed out under a page budget, and the spill file (the
// dumpfile) that full pages are written to and read back from. Two instances share one
// design: the statement's (`sqxm*`, living for one execution) and the procedure's
// (`sqzm*`, living from procedure set-up to its end).
#pragma once
#include <cstdint>

#include "records/sqlgcb.h"

// The control record of one instance.
struct page_memory {
  void* spill;            // the open dumpfile, or null before the first write
  uint8_t* bitmap;        // one bit per dumpfile slot, 1 = in use
  int32_t bitmap_length;  // bytes in the bitmap
  int32_t search_start;   // lowest bitmap byte that may hold a clear bit
};

inline constexpr int32_t kPageHeader = 12;     // three words in front of every page
inline constexpr int32_t kPageSizeModel3 = 65278;
inline constexpr int32_t kPageSizeOther = 32511;
inline constexpr int32_t kBitmapStart = 64;
inline constexpr uint32_t kDumpfileClose = 512;

// Statement page memory.
void sqxmini(SQLGCB* gcb);
void sqxmend(SQLGCB* gcb);
int32_t sqxmsiz(SQLGCB* gcb);
void* sqxmem(SQLGCB* gcb);
// Pages the statement's page memory can still hand out under its budget; -1: no budget.
int32_t sqxmavl(SQLGCB* gcb);
void sqxmfre(SQLGCB* gcb, void* page);
int32_t sqxmrsv(SQLGCB* gcb);
int32_t sqxmrls(SQLGCB* gcb, int32_t slot, int32_t release);
int32_t sqxmwrt(SQLGCB* gcb, const void* page, int32_t slot);
int32_t sqxmget(SQLGCB* gcb, void* page, int32_t slot);
int32_t sqxmput(SQLGCB* gcb, const void* page);
int32_t sqxmopn(SQLGCB* gcb);
void sqxmclo(SQLGCB* gcb);

// Procedure page memory.
void sqzmini(SQLGCB* gcb);
void sqzmend(SQLGCB* gcb);
int32_t sqzmsiz(SQLGCB* gcb);
void* sqzmem(SQLGCB* gcb);
void sqzmfre(SQLGCB* gcb, void* page);
int32_t sqzmrsv(SQLGCB* gcb);
int32_t sqzmrls(SQLGCB* gcb, int32_t slot, int32_t release);
int32_t sqzmwrt(SQLGCB* gcb, const void* page, int32_t slot);
int32_t sqzmget(SQLGCB* gcb, void* page, int32_t slot);
int32_t sqzmput(SQLGCB* gcb, const void* page);
int32_t sqzmopn(SQLGCB* gcb);
void sqzmclo(SQLGCB* gcb);
void sqzmcl2(SQLGCB* gcb, int32_t flags);
