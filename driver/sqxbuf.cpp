// Paged record buffers of both kinds: `XBUF` on the statement's page memory and pool,
// `ZBUF` on the procedure's. Page p is always held by frame (p - 1) mod frame count; a
// frame is page-size bytes times pages per frame and begins with its header, so the
// image written to the dumpfile carries the page number and a clean mark.
#include "driver/sqxbuf.h"

#include <cstddef>
#include <cstring>

#include "records/qxst.h"
#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"
#include "driver/sqzmem.h"
#include "runtime/wzstcmp.h"

namespace {

// Holds what differs between the two buffer families, so that the routines below are written once
// and take a kind. A buffer must be passed with the same kind throughout, because frames, slots
// and pool blocks go back to the memory they came from.
struct kind {
  bool proc;
  const char* eye;
  const char* null_write;
  int32_t damaged;
  qen::host_pool* pool(SQLGCB* gcb) const { return proc ? gcb->proc_pool : gcb->stmt_pool; }
  int32_t page_size(SQLGCB* gcb) const { return proc ? sqzmsiz(gcb) : sqxmsiz(gcb); }
  void* page(SQLGCB* gcb) const { return proc ? sqzmem(gcb) : sqxmem(gcb); }
  void free_page(SQLGCB* gcb, void* p) const { proc ? sqzmfre(gcb, p) : sqxmfre(gcb, p); }
  int32_t reserve(SQLGCB* gcb) const { return proc ? sqzmrsv(gcb) : sqxmrsv(gcb); }
  int32_t release(SQLGCB* gcb, int32_t s) const { return proc ? sqzmrls(gcb, s, 1) : sqxmrls(gcb, s, 1); }
  int32_t write(SQLGCB* gcb, const void* p, int32_t s) const { return proc ? sqzmwrt(gcb, p, s) : sqxmwrt(gcb, p, s); }
  int32_t budget(SQLGCB* gcb) const { return proc ? gcb->zmem_budget : gcb->xmem_budget; }
  const char* budget_key() const { return proc ? "zmempages=" : "xmempages="; }
  int32_t read(SQLGCB* gcb, void* p, int32_t s) const { return proc ? sqzmget(gcb, p, s) : sqxmget(gcb, p, s); }
};
constexpr int32_t kBudgetTooSmall = 860;
constexpr kind kX{false, "XBUF", "sqxbwrt: write a NULL page?", 506};
constexpr kind kZ{true, "ZBUF", "sqzbwrt: write a NULL page?", 781};

page_frame_header* head(char* frame) { return reinterpret_cast<page_frame_header*>(frame); }
void* data(char* frame) { return frame + kFrameHeader; }

// The block comes back zeroed, and bini relies on that: frame pointers not yet obtained read as
// null.
void* pool_get(qen::host_pool* pool, size_t size) {
  if (pool == nullptr) return nullptr;
  void* block = pool->methods->allocate(pool, size, 0x2020);
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}
void pool_put(qen::host_pool* pool, void* block, size_t size) {
  if (pool != nullptr && block != nullptr) pool->methods->release(pool, block, size, 0);
}

// One-page frames are pages of the page memory, under its budget; larger frames are
// plain pool blocks.
char* new_frame(const kind& k, paged_buffer* b) {
  if (b->pages_per_frame == 1) return static_cast<char*>(k.page(b->gcb));
  return static_cast<char*>(pool_get(k.pool(b->gcb), static_cast<size_t>(b->frame_size)));
}

// Makes the page table cover the given page by doubling: from 20 entries, page 45 gives 40, then
// 80. With two pages per frame that is 160 slots. If the pool has no room, the old table stays in
// place and usable.
bool grow_table(const kind& k, paged_buffer* b, int32_t page) {
  if (page <= b->table_capacity) return true;
  int32_t capacity = b->table_capacity;
  while (capacity < page) capacity *= 2;
  const int32_t g = b->pages_per_frame;
  auto* table = static_cast<int32_t*>(pool_get(k.pool(b->gcb), sizeof(int32_t) * static_cast<size_t>(capacity) * g));
  if (table == nullptr) return false;
  std::memcpy(table, b->page_table, sizeof(int32_t) * static_cast<size_t>(b->table_capacity) * g);
  // New slots start at -1, which put_page takes as a sign to reserve one.
  for (int32_t i = b->table_capacity * g; i < capacity * g; ++i) table[i] = -1;
  pool_put(k.pool(b->gcb), b->page_table, sizeof(int32_t) * static_cast<size_t>(b->table_capacity) * g);
  b->page_table = table;
  b->table_capacity = capacity;
  return true;
}

// A failed spill leaves the frame dirty (its page is on no disk) and fails the statement.
bool put_page(const kind& k, paged_buffer* b, char* frame) {
  const int32_t q = head(frame)->page;
  const int32_t g = b->pages_per_frame;
  const int32_t p = b->frame_size / g;
  bool ok = grow_table(k, b, q);
  if (ok) {
    // Cleared before the write, so the image on disk already says clean when fetch reads it back
    // over the frame header.
    head(frame)->dirty = 0;
    for (int32_t j = 0; j < g && ok; ++j) {
      // Slots of one page lie side by side: with g = 2, page 3 uses entries 4 and 5. A slot is
      // reserved at the first spill and reused if the page is spilled again.
      int32_t& slot = b->page_table[(q - 1) * g + j];
      if (slot < 0) slot = k.reserve(b->gcb);
      ok = k.write(b->gcb, frame + static_cast<ptrdiff_t>(j) * p, slot) == 0;
    }
  }
  if (!ok) {
    head(frame)->dirty = 1;
    b->gcb->status_flags |= SQ_ERROR;
  }
  return ok;
}

// Returns the data of a page, reading it back if its frame now holds another. With 3 frames, page
// 7 uses frame 0, as pages 1 and 4 do, so the returned pointer goes stale once another page takes
// that frame. A page outside 1 to pages_written gives null without an error flag; a failed spill
// or read gives null and sets SQ_ERROR.
void* fetch(const kind& k, paged_buffer* b, int32_t page) {
  if (page < 1 || page > b->pages_written || b->frame_count < 1) return nullptr;
  char* frame = b->frames[(page - 1) % b->frame_count];
  if (frame == nullptr) return nullptr;
  if (head(frame)->page != page) {
    // The page now in the frame must reach disk first, because the read below overwrites the whole
    // frame, header included.
    if (head(frame)->page > 0 && head(frame)->dirty && !put_page(k, b, frame)) return nullptr;
    const int32_t g = b->pages_per_frame;
    const int32_t p = b->frame_size / g;
    // The table grows only when a page is spilled, so a page beyond its capacity has no slot to
    // read.
    bool ok = page <= b->table_capacity;
    for (int32_t j = 0; j < g && ok; ++j) {
      int32_t slot = b->page_table[(page - 1) * g + j];
      ok = k.read(b->gcb, frame + static_cast<ptrdiff_t>(j) * p, slot) == 0;
    }
    // The read replaced the header too, so its page number shows whether the right image came
    // back.
    if (!ok || head(frame)->page != page) {
      // Whatever was half read is no page at all.
      head(frame)->page = 0;
      head(frame)->dirty = 0;
      b->gcb->status_flags |= SQ_ERROR;
      return nullptr;
    }
  }
  // Moved only on success, so a failed read leaves the position where it was. It also selects the
  // frame that bwrt marks.
  b->current_page = page;
  return data(frame);
}

// Pages of size p a frame takes to hold data_size bytes after its header.
int32_t pages_for(int32_t p, int32_t data_size) {
  // Rounds up, counting the 8-byte header. With p = 4096, 4088 data bytes fit one page (1 + 4095 /
  // 4096 = 1), while 4089 take two.
  return 1 + ((data_size < 0 ? 0 : data_size) + kFrameHeader - 1) / p;
}

// Creates a buffer with its first frame only; bwnx obtains the others when they are reached. On
// return data_size holds the usable size, not the requested one: with 4096-byte pages, a request
// for 5000 gives two pages and 8184 bytes.
paged_buffer* bini(const kind& k, QxSt* step, int32_t frames, int32_t* data_size) {
  SQLGCB* gcb = step->gcb;
  if (frames < 1) frames = 1;
  const int32_t p = k.page_size(gcb);
  const int32_t g = pages_for(p, *data_size);
  const int32_t size = static_cast<int32_t>(offsetof(paged_buffer, frames) + sizeof(char*) * static_cast<size_t>(frames));
  auto* b = static_cast<paged_buffer*>(pool_get(k.pool(gcb), static_cast<size_t>(size)));
  if (b == nullptr) sqlmxit(gcb);
  std::memcpy(b->eye, k.eye, 4);
  b->gcb = gcb;
  // Stays fixed when frame_count is lowered, so btrm can still work out the original number of
  // frame pointers.
  b->header_size = size;
  b->owner = step->step_number;
  b->frame_count = frames;
  b->pages_per_frame = g;
  b->frame_size = g * p;
  *data_size = g * p - kFrameHeader;
  b->frames[0] = new_frame(k, b);
  if (b->frames[0] == nullptr) {
    // Every open buffer keeps its first page in memory, so a page budget smaller than
    // the buffers a statement holds at once cannot be met by spilling: the message
    // names the budget to raise before the out-of-memory exit.
    if (g == 1 && k.budget(gcb) == 0) xpmlog(kBudgetTooSmall, sqldbgi(gcb, k.budget_key(), -1), k.budget_key());
    sqlmxit(gcb);
  }
  b->table_capacity = kPageTableStart;
  b->page_table = static_cast<int32_t*>(pool_get(k.pool(gcb), sizeof(int32_t) * kPageTableStart * static_cast<size_t>(g)));
  if (b->page_table == nullptr) sqlmxit(gcb);
  for (int32_t i = 0; i < kPageTableStart * g; ++i) b->page_table[i] = -1;
  return b;
}

// Starts a writing pass at page 1. Clearing the dirty marks drops what an earlier pass left in the
// frames, and with pages_written at 0 nothing can be fetched until bwrt is called.
void* bw1(paged_buffer* b, int32_t spill_allowed) {
  b->pages_written = 0;
  b->current_page = 1;
  b->spill_allowed = spill_allowed;
  for (int32_t i = 0; i < b->frame_count; ++i) {
    if (b->frames[i] == nullptr) continue;
    head(b->frames[i])->page = i + 1;
    head(b->frames[i])->dirty = 0;
  }
  return data(b->frames[0]);
}

// Counts the current page as written; without this call it cannot be fetched and may be
// overwritten unspilled. After a fetch it marks that page dirty again, leaving pages_written as it
// is.
void bwrt(const kind& k, paged_buffer* b) {
  char* frame = b->frame_count > 0 ? b->frames[(b->current_page - 1) % b->frame_count] : nullptr;
  if (frame == nullptr) {
    xebug(k.null_write);
    return;
  }
  head(frame)->dirty = 1;
  if (b->pages_written < b->current_page) b->pages_written = b->current_page;
}

// Gives the frame for the page after the last written one. Without a bwrt in between, a second
// call hands out the same page number again. Null means no frame is left and spilling is not
// allowed, or that the spill failed.
void* bwnx(const kind& k, paged_buffer* b) {
  const int32_t i = b->pages_written;
  bool found = false;
  if (i < b->frame_count) {
    if (b->frames[i] == nullptr) b->frames[i] = new_frame(k, b);
    // Lowering the count keeps earlier pages in place: pages 1 to i sit in frames 0 to i - 1, and
    // (page - 1) mod i still finds them.
    if (b->frames[i] != nullptr) found = true;
    else b->frame_count = i;
  }
  if (!found && !b->spill_allowed) return nullptr;
  char* frame = b->frames[i % b->frame_count];
  // The frame's old page is spilled before its header is renumbered, since put_page takes the page
  // number from that header.
  if (head(frame)->page != i + 1 && head(frame)->page > 0 && head(frame)->dirty && !put_page(k, b, frame))
    return nullptr;
  head(frame)->page = i + 1;
  head(frame)->dirty = 0;
  b->current_page = i + 1;
  return data(frame);
}

void btrm(const kind& k, paged_buffer* b) {
  if (b == nullptr) return;
  // Also catches a buffer of the other kind; it is reported and nothing is freed.
  if (wzstcmn(b->eye, 4, k.eye, 4, 0) != 0) {
    xebugm(k.damaged);
    return;
  }
  SQLGCB* gcb = b->gcb;
  // Frames beyond a lowered count were never obtained.
  const int32_t slots = (b->header_size - static_cast<int32_t>(offsetof(paged_buffer, frames))) /
                        static_cast<int32_t>(sizeof(char*));
  for (int32_t i = 0; i < slots; ++i) {
    if (b->frames[i] == nullptr) continue;
    // Must make the same choice as new_frame, which takes one-page frames from the page memory and
    // larger ones from the pool.
    if (b->pages_per_frame == 1) k.free_page(gcb, b->frames[i]);
    else pool_put(k.pool(gcb), b->frames[i], static_cast<size_t>(b->frame_size));
    b->frames[i] = nullptr;
  }
  const int32_t entries = b->table_capacity * b->pages_per_frame;
  // Slots are given back before the table that lists them is freed.
  for (int32_t i = 0; i < entries; ++i)
    if (b->page_table[i] != -1) k.release(gcb, b->page_table[i]);
  pool_put(k.pool(gcb), b->page_table, sizeof(int32_t) * static_cast<size_t>(entries));
  std::memset(b->eye, 0, 4);
  pool_put(k.pool(gcb), b, static_cast<size_t>(b->header_size));
}

}  // namespace

paged_buffer* sqxbini(QxSt* step, int32_t frames, int32_t* data_size) { return bini(kX, step, frames, data_size); }
int32_t sqxbsiz(SQLGCB* gcb) { return sqxmsiz(gcb) - kFrameHeader; }
// Uses the same sum as bini, so the two must change together.
int32_t sqxbdat(SQLGCB* gcb, int32_t data_size) {
  const int32_t p = kX.page_size(gcb);
  return pages_for(p, data_size) * p - kFrameHeader;
}
void* sqxbw1(paged_buffer* b, int32_t spill_allowed) { return bw1(b, spill_allowed); }
void sqxbwrt(paged_buffer* b) { bwrt(kX, b); }
void* sqxbwnx(paged_buffer* b) { return bwnx(kX, b); }
// Finishing a writing pass needs no work: dirty pages stay in their frames until another page
// needs the space.
void sqxbwfn(paged_buffer*) {}
void* sqxbr1(paged_buffer* b) { return fetch(kX, b, 1); }
// After the last written page this returns null and the position does not move.
void* sqxbrnx(paged_buffer* b) { return fetch(kX, b, b->current_page + 1); }
// The number can be kept and passed to sqxbpnt later to return to this page.
int32_t sqxbnot(paged_buffer* b) { return b->current_page; }
void* sqxbpnt(paged_buffer* b, int32_t page) { return fetch(kX, b, page); }
void sqxbtrm(paged_buffer* b) { btrm(kX, b); }

paged_buffer* sqzbini(QxSt* step, int32_t frames, int32_t* data_size) { return bini(kZ, step, frames, data_size); }
int32_t sqzbsiz(SQLGCB* gcb) { return sqzmsiz(gcb) - kFrameHeader; }
void* sqzbw1(paged_buffer* b, int32_t spill_allowed) { return bw1(b, spill_allowed); }
void sqzbwrt(paged_buffer* b) { bwrt(kZ, b); }
void* sqzbwnx(paged_buffer* b) { return bwnx(kZ, b); }
void sqzbwfn(paged_buffer*) {}
void* sqzbr1(paged_buffer* b) { return fetch(kZ, b, 1); }
void* sqzbrnx(paged_buffer* b) { return fetch(kZ, b, b->current_page + 1); }
int32_t sqzbnot(paged_buffer* b) { return b->current_page; }
void* sqzbpnt(paged_buffer* b, int32_t page) { return fetch(kZ, b, page); }
void sqzbtrm(void* b) { btrm(kZ, static_cast<paged_buffer*>(b)); }
