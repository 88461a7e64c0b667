// Paged record buffers: a numbered sequence of pages written once, front to back, then
// read in order or by page number. A ring of frames keeps the newest pages in memory;
// older ones go to the page memory's dumpfile and come back on demand. `XBUF` buffers
// belong to one statement (statement page memory); `ZBUF` buffers to the procedure.
#pragma once
#include <cstdint>

#include "records/sqlgcb.h"

struct QxSt;

// Every frame starts with this header; the data area follows it.
struct page_frame_header {
  int32_t page;   // page number held, 0 = none
  int32_t dirty;  // written since it was last spilled or read
};
inline constexpr int32_t kFrameHeader = static_cast<int32_t>(sizeof(page_frame_header));
inline constexpr int32_t kPageTableStart = 20;

struct paged_buffer {
  char eye[4];              // "XBUF" or "ZBUF"
  SQLGCB* gcb;
  int32_t header_size;      // bytes of this header with its frame array
  int32_t owner;            // step number of the creating step
  int32_t spill_allowed;
  int32_t frame_count;      // lowered when a frame cannot be had
  int32_t current_page;     // from 1
  int32_t pages_written;
  int32_t table_capacity;   // pages the page table describes
  int32_t* page_table;      // pages_per_frame slots per page; -1 = none yet
  int32_t pages_per_frame;
  int32_t frame_size;
  char* frames[1];          // frame_count entries; null = not obtained
};

// Statement buffers.
paged_buffer* sqxbini(QxSt* step, int32_t frames, int32_t* data_size);
int32_t sqxbsiz(SQLGCB* gcb);
// The data bytes of a page of a buffer that sqxbini would make for `data_size`, without
// making it.
int32_t sqxbdat(SQLGCB* gcb, int32_t data_size);
void* sqxbw1(paged_buffer* buffer, int32_t spill_allowed);
void sqxbwrt(paged_buffer* buffer);
void* sqxbwnx(paged_buffer* buffer);
void sqxbwfn(paged_buffer* buffer);
void* sqxbr1(paged_buffer* buffer);
void* sqxbrnx(paged_buffer* buffer);
int32_t sqxbnot(paged_buffer* buffer);
void* sqxbpnt(paged_buffer* buffer, int32_t page);
void sqxbtrm(paged_buffer* buffer);

// Procedure buffers.
paged_buffer* sqzbini(QxSt* step, int32_t frames, int32_t* data_size);
int32_t sqzbsiz(SQLGCB* gcb);
void* sqzbw1(paged_buffer* buffer, int32_t spill_allowed);
void sqzbwrt(paged_buffer* buffer);
void* sqzbwnx(paged_buffer* buffer);
void sqzbwfn(paged_buffer* buffer);
void* sqzbr1(paged_buffer* buffer);
void* sqzbrnx(paged_buffer* buffer);
int32_t sqzbnot(paged_buffer* buffer);
void* sqzbpnt(paged_buffer* buffer, int32_t page);
void sqzbtrm(void* buffer);
