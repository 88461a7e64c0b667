// Page memory with its spill file, for both instances: the statement's (pages and control
// record from the statement pool, dumpfile in the statement's open-file list) and the
// procedure's (pages from the page pool, control record and bitmap from the procedure
// pool, dumpfile in the procedure's own open-file list). The `sqxm*` and `sqzm*` entries
// are thin faces of one implementation.
#include "driver/sqzmem.h"

#include <cstring>

#include "driver/sqxdrv.h"
#include "driver/sqxhost.h"

namespace {

// Hands out fixed-size pages and keeps page images in numbered dumpfile slots, with one set of
// functions parameterised by this selector, which picks the control record, budget, pools and
// messages. A page comes from mem and goes back through mfre. To spill, mput reserves a bitmap
// slot with mrsv and writes the page there with mwrt; mget reads it back by slot number, and mrls
// frees the slot. Set-up is lazy: the first use that finds no control record or bitmap runs mini,
// and the first write opens the dumpfile. The two instances keep separate budgets, bitmaps and
// dumpfiles but share the page size held in the control block's options.
struct instance {
  bool proc;  // the procedure's page memory
  page_memory*& ctl(SQLGCB* gcb) const { return proc ? gcb->zmem_ctl : gcb->xmem_ctl; }
  int32_t& budget(SQLGCB* gcb) const { return proc ? gcb->zmem_budget : gcb->xmem_budget; }
  qen::host_pool* page_pool(SQLGCB* gcb) const { return proc ? gcb->page_pool : gcb->stmt_pool; }
  qen::host_pool* ctl_pool(SQLGCB* gcb) const { return proc ? gcb->proc_pool : gcb->stmt_pool; }
  const char* budget_key() const { return proc ? "zmempages=" : "xmempages="; }
  int32_t not_reserved_message() const { return proc ? 793 : 623; }
  const char* full_text() const {
    return proc ? "sqzmrsv: no free pages on dumpfile, BITMAPLEN was %d."
                : "sqxmrsv: no free pages on dumpfile, BITMAPLEN was %d.";
  }
};
constexpr instance kStmt{false};
constexpr instance kProc{true};

constexpr int32_t kSpillFailed = 625;

// Blocks come back zeroed, and callers count on it: a new control record has a null spill and
// bitmap, a new list entry has a null next, and the added half of a grown bitmap reads as free
// slots. A null pool gives null, the same as an exhausted one.
void* pool_get(qen::host_pool* pool, size_t size) {
  if (pool == nullptr) return nullptr;
  // The null-returning form: an exhausted pool is an outcome the caller handles.
  void* block = pool->methods->allocate(pool, size, 0x2020);
  if (block != nullptr) std::memset(block, 0, size);
  return block;
}

// The size must be the one the block was allocated with, since it is handed on to the pool's
// release. A null pool or block is ignored, so callers need not test first.
void pool_put(qen::host_pool* pool, void* block, size_t size) {
  if (pool != nullptr && block != nullptr) pool->methods->release(pool, block, size, 0);
}

// The first call settles the size for both instances; a positive value already in the options is
// kept. It must not change while pages are out or slots are in use, because it gives both the size
// released and the slot's file position.
int32_t page_size(SQLGCB* gcb) {
  if (gcb->opts.page_size <= 0) gcb->opts.page_size = wmmodel() == 3 ? kPageSizeModel3 : kPageSizeOther;
  return gcb->opts.page_size;
}

void mini(const instance& in, SQLGCB* gcb) {
  in.budget(gcb) = sqldbgi(gcb, in.budget_key(), -1);
  page_size(gcb);
  page_memory*& c = in.ctl(gcb);
  if (c == nullptr) {
    c = static_cast<page_memory*>(pool_get(in.ctl_pool(gcb), sizeof(page_memory)));
    if (c == nullptr) sqlmxit(gcb);
  }
  // Tested apart from the record because mclo drops the bitmap and keeps the record. The 64
  // starting bytes describe slots 0 to 511.
  if (c->bitmap == nullptr) {
    c->bitmap = static_cast<uint8_t*>(pool_get(in.ctl_pool(gcb), kBitmapStart));
    if (c->bitmap == nullptr) sqlmxit(gcb);
    c->bitmap_length = kBitmapStart;
    c->search_start = 0;
  }
}

int32_t msiz(const instance& in, SQLGCB* gcb) {
  if (gcb->opts.page_size <= 0) mini(in, gcb);
  return gcb->opts.page_size;
}

void* mem(const instance& in, SQLGCB* gcb) {
  if (in.ctl(gcb) == nullptr) mini(in, gcb);
  int32_t& b = in.budget(gcb);
  // A budget of 0 refuses the page and a negative one sets no limit. With a budget of 2, two pages
  // are handed out and the third request gets null until one is freed.
  if (b == 0) return nullptr;
  size_t size = static_cast<size_t>(msiz(in, gcb)) + kPageHeader;
  auto* block = static_cast<char*>(pool_get(in.page_pool(gcb), size));
  if (block == nullptr) return nullptr;
  // Charged only once the allocation has succeeded, so a failed request costs nothing.
  if (b > 0) --b;
  if (in.proc && (gcb->opts.debug_bits & 0x400)) {
    xpslog("p = %p", static_cast<void*>(block));
    xpslog("HDRSIZ     = %d", kPageHeader);
    xpslog("p + HDRSIZ = %p", static_cast<void*>(block + kPageHeader));
  }
  return block + kPageHeader;
}

void mfre(const instance& in, SQLGCB* gcb, void* page) {
  if (page == nullptr) return;
  // The caller holds the address just past the header, so the block starts 12 bytes earlier and
  // its full size is the page size plus 12, for example 32511 + 12 = 32523.
  pool_put(in.page_pool(gcb), static_cast<char*>(page) - kPageHeader,
           static_cast<size_t>(gcb->opts.page_size) + kPageHeader);
  int32_t& b = in.budget(gcb);
  if (b >= 0) ++b;
}

// Returns the lowest free slot and marks it in use, doubling the bitmap when no bit is clear. It
// does not return without a slot: if the bitmap cannot grow, the run ends through xexit.
int32_t mrsv(const instance& in, SQLGCB* gcb) {
  page_memory*& c = in.ctl(gcb);
  if (c == nullptr || c->bitmap == nullptr) mini(in, gcb);
  for (;;) {
    for (int32_t i = c->search_start; i < c->bitmap_length; ++i) {
      uint8_t byte = c->bitmap[i];
      if (byte == 0xFF) continue;
      int32_t bit = 0;
      while (byte & (1u << bit)) ++bit;
      // Takes the lowest clear bit. If byte 3 holds 0x0B, bits 0, 1 and 3 are taken, so bit 2 is
      // set, the byte becomes 0x0F and the slot is 3 * 8 + 2 = 26.
      c->bitmap[i] = static_cast<uint8_t>(byte | (1u << bit));
      // Bytes before this one are full, so the next search may begin here; this byte itself may
      // still have clear bits.
      c->search_start = i;
      return i * 8 + bit;
    }
    int32_t old_length = c->bitmap_length;
    auto* grown = static_cast<uint8_t*>(pool_get(in.ctl_pool(gcb), static_cast<size_t>(old_length) * 2));
    if (grown == nullptr) {
      xebug(in.full_text(), old_length);
      xexit(1020, 0);
      __builtin_unreachable();
    }
    std::memcpy(grown, c->bitmap, static_cast<size_t>(old_length));
    pool_put(in.ctl_pool(gcb), c->bitmap, static_cast<size_t>(old_length));
    c->bitmap = grown;
    c->bitmap_length = old_length * 2;
    // The old half is full, so the search resumes at the first new byte. Growing from 64 to 128
    // bytes makes 512 the next slot.
    c->search_start = old_length;
  }
}

// Tells whether a slot is in use, 1 or 0, and clears its bit when release is nonzero. Unknown
// slots, including negative ones and those past the bitmap, give 0, so releasing a slot twice has
// no effect the second time.
int32_t mrls(const instance& in, SQLGCB* gcb, int32_t slot, int32_t release) {
  page_memory* c = in.ctl(gcb);
  if (c == nullptr || c->bitmap == nullptr || slot < 0 || slot / 8 >= c->bitmap_length) return 0;
  int32_t i = slot / 8;
  uint8_t bit = static_cast<uint8_t>(1u << (slot % 8));
  if ((c->bitmap[i] & bit) == 0) return 0;
  if (release) {
    c->bitmap[i] = static_cast<uint8_t>(c->bitmap[i] & ~bit);
    // Keeps the search start at or below the lowest byte with a clear bit; without this the freed
    // slot would be passed over.
    if (i < c->search_start) c->search_start = i;
  }
  return 1;
}

// The procedure's own open-file list: the first free entry, or a new one.
open_file_entry* proc_entry(SQLGCB* gcb) {
  open_file_entry* last = nullptr;
  for (open_file_entry* e = gcb->proc_files; e != nullptr; e = e->next) {
    if (e->kind == OFE_FREE) return e;
    last = e;
  }
  auto* e = static_cast<open_file_entry*>(pool_get(gcb->proc_pool, sizeof(open_file_entry)));
  if (e == nullptr) sqlmxit(gcb);
  // The entry stays marked free until an open succeeds, so a failed open leaves it for the next
  // caller to reuse.
  e->kind = OFE_FREE;
  if (last != nullptr) last->next = e;
  else gcb->proc_files = e;
  return e;
}

int32_t mopn(const instance& in, SQLGCB* gcb) {
  if (in.ctl(gcb) == nullptr) mini(in, gcb);
  page_memory* c = in.ctl(gcb);
  // The statement's open reports success as true; it is turned into this function's 0 for success
  // and 1 for failure.
  if (!in.proc) return sqxcopn(gcb, &c->spill) ? 0 : 1;
  open_file_entry* e = proc_entry(gcb);
  qen::xc_request request;
  std::memset(&request, 0, sizeof request);
  std::memset(request.libref, ' ', sizeof request.libref);
  request.name[0] = ' ';
  std::memcpy(request.member_type, "UTILITY ", 8);
  request.flags = qen::kUtilityOpenFlags;
  request.mode = 1;
  void* h = nullptr;
  int32_t rc = xcopen(&request, &h);
  uint32_t masked = static_cast<uint32_t>(rc) & kCodeMask;
  // This one nonzero code also counts as a successful open, and the handle is kept.
  if (rc == 0 || masked == 0x1F822) {
    e->kind = OFE_UTILITY;
    e->handle = h;
    c->spill = h;
    return 0;
  }
  if (masked == static_cast<uint32_t>(kOutOfMemoryCode)) sqlmxit(gcb);
  xprrlog(0, rc);
  return 1;
}

// A failed transfer: the host's code, then the spill message.
int32_t transfer_failed(int32_t rc) {
  if ((static_cast<uint32_t>(rc) & kCodeMask) != 0) sqlxver(rc);
  xpmlog(kSpillFailed);
  return -1;
}

// Returns 0 when written, 1 when the dumpfile could not be opened and -1 when positioning or
// writing failed, so callers must test for nonzero, not for a negative value.
int32_t mwrt(const instance& in, SQLGCB* gcb, const void* page, int32_t slot) {
  page_memory* c = in.ctl(gcb);
  if (c == nullptr || c->spill == nullptr) {
    if (mopn(in, gcb) != 0) return 1;
    // Read again because the open may just have created the control record.
    c = in.ctl(gcb);
  }
  int32_t p = gcb->opts.page_size;
  // The position is computed as a double because it can pass the 32-bit range: slot 70000 with
  // pages of 32511 bytes starts at 2275770000.
  int32_t rc = xcpntd(c->spill, static_cast<double>(slot) * p);
  if (rc < 0) return transfer_failed(rc);
  rc = xcwrite(c->spill, page, p);
  if (rc < 0) return transfer_failed(rc);
  return 0;
}

int32_t mget(const instance& in, SQLGCB* gcb, void* page, int32_t slot) {
  // Asks with release 0, so the slot is only tested. Reading does not free it; the owner does that
  // with a separate release.
  if (!mrls(in, gcb, slot, 0)) {
    xpmlog(in.not_reserved_message(), slot);
    return -1;
  }
  page_memory* c = in.ctl(gcb);
  if (c->spill == nullptr) {
    // A reserved slot of a file never written holds nothing to read.
    xpmlog(kSpillFailed);
    return -1;
  }
  int32_t p = gcb->opts.page_size;
  int32_t rc = xcpntd(c->spill, static_cast<double>(slot) * p);
  if (rc < 0) return transfer_failed(rc);
  rc = xcread(c->spill, page, p);
  // Reading past the end of what was written is as much a failure as a refused read.
  if (rc < 0 || rc == qen::kXcEnd) return transfer_failed(rc < 0 ? rc : 0);
  return 0;
}

int32_t mput(const instance& in, SQLGCB* gcb, const void* page) {
  int32_t slot = mrsv(in, gcb);
  if (mwrt(in, gcb, page, slot) != 0) {
    // Gives the slot back, since no caller learns its number after a failed write.
    mrls(in, gcb, slot, 1);
    return -1;
  }
  return slot;
}

void close_spill(const instance& in, SQLGCB* gcb, page_memory* c) {
  if (c->spill == nullptr) return;
  if (!in.proc) {
    sqxcclo(gcb, &c->spill, static_cast<int32_t>(kDumpfileClose));
    return;
  }
  // The list entry is freed before the handle is closed, so that sqzmcl2 does not later find the
  // handle and close it again.
  for (open_file_entry* e = gcb->proc_files; e != nullptr; e = e->next) {
    if (e->kind == OFE_UTILITY && e->handle == c->spill) {
      e->kind = OFE_FREE;
      e->handle = nullptr;
    }
  }
  int32_t rc = xcclose(c->spill, static_cast<int32_t>(kDumpfileClose));
  c->spill = nullptr;
  if (rc < 0) xprrlog(0, rc);
}

// Closes the dumpfile and drops the bitmap together, because slot numbers mean nothing without the
// file. The control record stays, and the next reservation sets up a fresh bitmap starting at slot
// 0.
void mclo(const instance& in, SQLGCB* gcb) {
  page_memory* c = in.ctl(gcb);
  if (c == nullptr) return;
  close_spill(in, gcb, c);
  pool_put(in.ctl_pool(gcb), c->bitmap, static_cast<size_t>(c->bitmap_length));
  c->bitmap = nullptr;
  c->bitmap_length = 0;
  c->search_start = 0;
}

void mend(const instance& in, SQLGCB* gcb) {
  // Must come first, as it needs the control record to reach the dumpfile and the bitmap.
  mclo(in, gcb);
  // The record goes with its pool; forget it so that a later set-up starts afresh.
  pool_put(in.ctl_pool(gcb), in.ctl(gcb), sizeof(page_memory));
  in.ctl(gcb) = nullptr;
}

// Scans the whole bitmap, because search_start says only where clear bits may be and nothing about
// set ones.
bool slots_in_use(const page_memory* c) {
  if (c == nullptr || c->bitmap == nullptr) return false;
  for (int32_t i = 0; i < c->bitmap_length; ++i)
    if (c->bitmap[i] != 0) return true;
  return false;
}

}  // namespace

void sqxmini(SQLGCB* gcb) { mini(kStmt, gcb); }
void sqxmend(SQLGCB* gcb) { mend(kStmt, gcb); }
int32_t sqxmsiz(SQLGCB* gcb) { return msiz(kStmt, gcb); }
void* sqxmem(SQLGCB* gcb) { return mem(kStmt, gcb); }
int32_t sqxmavl(SQLGCB* gcb) {
  // The budget is read from its option during set-up, so set-up has to come before the answer.
  if (kStmt.ctl(gcb) == nullptr) mini(kStmt, gcb);
  return kStmt.budget(gcb);
}
void sqxmfre(SQLGCB* gcb, void* page) { mfre(kStmt, gcb, page); }
int32_t sqxmrsv(SQLGCB* gcb) { return mrsv(kStmt, gcb); }
int32_t sqxmrls(SQLGCB* gcb, int32_t slot, int32_t release) { return mrls(kStmt, gcb, slot, release); }
int32_t sqxmwrt(SQLGCB* gcb, const void* page, int32_t slot) { return mwrt(kStmt, gcb, page, slot); }
int32_t sqxmget(SQLGCB* gcb, void* page, int32_t slot) { return mget(kStmt, gcb, page, slot); }
int32_t sqxmput(SQLGCB* gcb, const void* page) { return mput(kStmt, gcb, page); }
int32_t sqxmopn(SQLGCB* gcb) { return mopn(kStmt, gcb); }
void sqxmclo(SQLGCB* gcb) { mclo(kStmt, gcb); }

void sqzmini(SQLGCB* gcb) { mini(kProc, gcb); }
void sqzmend(SQLGCB* gcb) { mend(kProc, gcb); }
int32_t sqzmsiz(SQLGCB* gcb) { return msiz(kProc, gcb); }
void* sqzmem(SQLGCB* gcb) { return mem(kProc, gcb); }
void sqzmfre(SQLGCB* gcb, void* page) { mfre(kProc, gcb, page); }
int32_t sqzmrsv(SQLGCB* gcb) { return mrsv(kProc, gcb); }
int32_t sqzmrls(SQLGCB* gcb, int32_t slot, int32_t release) { return mrls(kProc, gcb, slot, release); }
int32_t sqzmwrt(SQLGCB* gcb, const void* page, int32_t slot) { return mwrt(kProc, gcb, page, slot); }
int32_t sqzmget(SQLGCB* gcb, void* page, int32_t slot) { return mget(kProc, gcb, page, slot); }
int32_t sqzmput(SQLGCB* gcb, const void* page) { return mput(kProc, gcb, page); }
int32_t sqzmopn(SQLGCB* gcb) { return mopn(kProc, gcb); }
void sqzmclo(SQLGCB* gcb) { mclo(kProc, gcb); }

// Walks the procedure's open-file list and clears its utility files, skipping other kinds of
// entry. Entries are marked free, not unlinked, so the walk can go on through next and proc_entry
// can reuse them.
void sqzmcl2(SQLGCB* gcb, int32_t flags) {
  page_memory* c = gcb->zmem_ctl;
  for (open_file_entry* e = gcb->proc_files; e != nullptr; e = e->next) {
    if (e->kind != OFE_UTILITY) continue;
    const bool dumpfile = c != nullptr && e->handle == c->spill;
    // Pages still held for a procedure-lifetime buffer live only in the dumpfile, and a
    // utility file is gone once closed: it stays open while any of its slots is in use.
    if (dumpfile && slots_in_use(c)) continue;
    if (!(flags & 0x20000)) {
      sqlxver(xcclose(e->handle, flags));
      // Forgetting the closed handle makes the next write open a new dumpfile. No slot is in use
      // at this point, so no page is lost.
      if (dumpfile) c->spill = nullptr;
    }
    e->kind = OFE_FREE;
    e->handle = nullptr;
  }
}
