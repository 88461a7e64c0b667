// Page memory and paged record buffers: budgets, slot reservation, page size, spill and
// read-back through the dumpfile, frame sizing, ring shrinking, failure of a spill or a
// read, damaged headers, and the procedure-lifetime instance.
#include <gtest/gtest.h>

#include <cstring>

#include "records/qxst.h"
#include "driver/sqxbuf.h"
#include "driver/sqzmem.h"
#include "exec_support.h"
#include "host/abi/m039_utilfile.h"

namespace {

using xcwrite_fn = int32_t (*)(void*, const void*, int32_t);
using xcread_fn = int32_t (*)(void*, void*, int32_t);
using xebugm_fn = void (*)(int32_t);
// These hold the routines that stood in module 39, slots 103 and 102, before SetUp hooked them.
// The failing versions forward to them while their flag is off, so a test can let some pages reach
// the dumpfile, break the next transfer, and then let it work again.
xcwrite_fn g_real_write = nullptr;
xcread_fn g_real_read = nullptr;
bool g_fail_write = false;
bool g_fail_read = false;
// The hooked routine gets only a number and no context, so it finds the running fixture's vector
// through this pointer. SetUp sets it and TearDown clears it.
std::vector<int32_t>* g_internal = nullptr;

int32_t failing_write(void* h, const void* b, int32_t n) { return g_fail_write ? qen::kXcIoFailure : g_real_write(h, b, n); }
int32_t failing_read(void* h, void* b, int32_t n) { return g_fail_read ? qen::kXcIoFailure : g_real_read(h, b, n); }
void on_xebugm(int32_t number) { g_internal->push_back(number); }

class Pages : public exec_test::ExecFixture {
 protected:
  void SetUp() override {
    ExecFixture::SetUp();
    // Both lookups come before the hooks, because failing_write and failing_read forward to
    // whatever these pointers hold.
    g_real_write = reinterpret_cast<xcwrite_fn>(qen::host::lookup(39, 103));
    g_real_read = reinterpret_cast<xcread_fn>(qen::host::lookup(39, 102));
    hook(39, 103, reinterpret_cast<void*>(&failing_write));
    hook(39, 102, reinterpret_cast<void*>(&failing_read));
    hook(197, 2, reinterpret_cast<void*>(&on_xebugm));
    g_internal = &internal;
    g_fail_write = g_fail_read = false;
    // The debug text is a blank-filled field of 200 bytes with no terminator. An untouched field
    // therefore carries no key at all.
    std::memset(debug, ' ', sizeof debug);
    gcb->debug_text = debug;
    step.gcb = gcb;
    step.step_number = 7;
  }
  void TearDown() override {
    // The page memory is ended while the control block still exists, and the pointer into this
    // fixture's own array is dropped before the base class tears the block down.
    sqxmend(gcb);
    gcb->debug_text = nullptr;
    ExecFixture::TearDown();
    g_internal = nullptr;
  }
  // The statement's page memory with a debug text such as "xmempages=2".
  void start_xmem(const char* text = "") {
    // Only the text's own characters are overwritten. A second call in one test needs a text at
    // least as long as the first: "xmempages=2" covers all 11 characters of "xmempages=0", while a
    // shorter one would leave a tail behind.
    std::memcpy(debug, text, std::strlen(text));
    sqxmini(gcb);
  }
  // Fills a page's data area with a pattern of its number.
  static void fill(void* area, int32_t size, int32_t page) { std::memset(area, 'A' + page % 26, static_cast<size_t>(size)); }
  // Checks every byte against the pattern of fill. The letters repeat every 26 pages, so page 27
  // looks like page 1 ('B') and a mix-up of exactly 26 pages would not show. The area must not be
  // null.
  static bool holds(const void* area, int32_t size, int32_t page) {
    const auto* p = static_cast<const unsigned char*>(area);
    for (int32_t i = 0; i < size; ++i)
      if (p[i] != 'A' + page % 26) return false;
    return true;
  }
  // Writes `pages` pages; returns how many were handed out.
  static int32_t write_pages(paged_buffer* b, int32_t pages, int32_t size, int32_t spill) {
    // A write pass is sqxbw1 for the first area, sqxbwrt after filling each page, sqxbwnx for each
    // further area and sqxbwfn at the end. If an area is refused, the pages before it count as
    // written and the pass stops without sqxbwfn.
    void* area = sqxbw1(b, spill);
    for (int32_t p = 1; p <= pages; ++p) {
      if (p > 1) area = sqxbwnx(b);
      if (area == nullptr) return p - 1;
      fill(area, size, p);
      sqxbwrt(b);
    }
    sqxbwfn(b);
    return pages;
  }
  char debug[200];
  QxSt step{};
  std::vector<int32_t> internal;
};

TEST_F(Pages, BudgetRefusesPagesUntilOneIsFreed) {
  start_xmem("xmempages=0");
  EXPECT_EQ(sqxmem(gcb), nullptr);
  // The budget is taken from the debug text when page memory starts, so a new value needs an end
  // and a fresh start.
  sqxmend(gcb);
  start_xmem("xmempages=2");
  void* a = sqxmem(gcb);
  void* b = sqxmem(gcb);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(sqxmem(gcb), nullptr);
  sqxmfre(gcb, a);
  void* c = sqxmem(gcb);
  EXPECT_NE(c, nullptr);
  sqxmfre(gcb, b);
  sqxmfre(gcb, c);
  EXPECT_EQ(gcb->xmem_budget, 2);
}

TEST_F(Pages, NoBudgetKeyMeansNoLimit) {
  start_xmem();
  EXPECT_EQ(gcb->xmem_budget, -1);
  void* a = sqxmem(gcb);
  ASSERT_NE(a, nullptr);
  sqxmfre(gcb, a);
  EXPECT_EQ(gcb->xmem_budget, -1);
}

TEST_F(Pages, PageSizeComesFromTheMemoryModel) {
  gcb->opts.page_size = 0;
  EXPECT_EQ(sqxmsiz(gcb), wmmodel() == 3 ? kPageSizeModel3 : kPageSizeOther);
  gcb->opts.page_size = 4096;
  EXPECT_EQ(sqxmsiz(gcb), 4096);
  // The usable size is 8 bytes less than the page, 4096 - 8 = 4088. The frame sizing cases below
  // take off the same 8.
  EXPECT_EQ(sqxbsiz(gcb), 4088);
}

TEST_F(Pages, SlotsAreReservedInOrderAndTheBitmapDoubles) {
  start_xmem();
  for (int32_t s = 0; s < 512; ++s) ASSERT_EQ(sqxmrsv(gcb), s);
  // One bit stands for one slot, so 64 bytes cover slots 0 to 511. Reserving slot 512 is the first
  // request that needs the larger map.
  EXPECT_EQ(gcb->xmem_ctl->bitmap_length, 64);
  EXPECT_EQ(sqxmrsv(gcb), 512);
  EXPECT_EQ(gcb->xmem_ctl->bitmap_length, 128);
  EXPECT_EQ(sqxmrls(gcb, 511, 0), 1);  // the old bits came along
}

TEST_F(Pages, AReleasedSlotIsTheNextReserved) {
  start_xmem();
  for (int32_t s = 0; s < 10; ++s) sqxmrsv(gcb);
  // The result tells whether the slot was in use, hence 1 for the first call and 0 for the second.
  // Slots 0 to 9 were taken, so the gap at 3 is filled before 10 is handed out.
  EXPECT_EQ(sqxmrls(gcb, 3, 1), 1);
  EXPECT_EQ(sqxmrls(gcb, 3, 0), 0);
  EXPECT_EQ(sqxmrsv(gcb), 3);
  EXPECT_EQ(sqxmrsv(gcb), 10);
  // Slot 5000 lies far beyond what the bitmap covers here, and the answer must be 0 without
  // touching memory past its end.
  EXPECT_EQ(sqxmrls(gcb, 5000, 1), 0);
}

TEST_F(Pages, PagesGoToTheDumpfileAndComeBack) {
  gcb->opts.page_size = 1024;
  start_xmem();
  std::vector<char> page(1024), back(1024);
  int32_t slots[3];
  for (int32_t i = 0; i < 3; ++i) {
    fill(page.data(), 1024, i);
    slots[i] = sqxmput(gcb, page.data());
    ASSERT_EQ(slots[i], i);
  }
  // Reading in reverse order shows that each page is found by its slot and not by the file's
  // current position.
  for (int32_t i = 2; i >= 0; --i) {
    ASSERT_EQ(sqxmget(gcb, back.data(), slots[i]), 0);
    EXPECT_TRUE(holds(back.data(), 1024, i));
  }
  // A slot not in use is refused by number.
  EXPECT_EQ(sqxmget(gcb, back.data(), 9), -1);
  EXPECT_EQ(record.count(623), 1);
  // A refused write is the spill message and gives the slot back.
  g_fail_write = true;
  // Slots 0 to 2 are still held, so this attempt would have taken slot 3. The release call below
  // answers 0 for it, which shows that it was given back.
  EXPECT_EQ(sqxmput(gcb, page.data()), -1);
  EXPECT_EQ(record.count(625), 1);
  EXPECT_EQ(sqxmrls(gcb, 3, 0), 0);
  // The close drops the file and the bitmap although three slots are still in use.
  sqxmclo(gcb);
  EXPECT_EQ(gcb->xmem_ctl->spill, nullptr);
  EXPECT_EQ(gcb->xmem_ctl->bitmap_length, 0);
}

// The request includes an 8-byte header once per frame, not once per page. With P = 1000, a
// request of 993 needs 1001 bytes and so two pages, leaving 1992 usable, while 1992 needs exactly
// 2000 and still fits two.
struct sizing_case {
  int32_t requested;   // in page-size units: P + delta
  int32_t delta;
  int32_t pages_per_frame;
  int32_t usable_delta;  // usable = pages_per_frame * P + usable_delta
};

TEST_F(Pages, FramesAreSizedToHoldTheRecord) {
  gcb->opts.page_size = 1000;
  start_xmem();
  const sizing_case cases[] = {
      {1, -8, 1, -8},  // P - 8: one page
      {1, -7, 2, -8},  // P - 7: two pages
      {0, 0, 1, -8},   // nothing asked: one page
      {2, -8, 2, -8},  // 2P - 8 still fits two pages
      {2, -7, 3, -8},
  };
  for (const sizing_case& c : cases) {
    int32_t size = c.requested * 1000 + c.delta;
    // The size goes in as the wanted record length and comes back as the usable length of a frame.
    paged_buffer* b = sqxbini(&step, 3, &size);
    EXPECT_EQ(b->pages_per_frame, c.pages_per_frame) << c.requested << " " << c.delta;
    EXPECT_EQ(size, c.pages_per_frame * 1000 + c.usable_delta);
    EXPECT_EQ(b->owner, 7);
    sqxbtrm(b);
  }
}

TEST_F(Pages, OneFrameSpillsAndReadsBack) {
  gcb->opts.page_size = 512;
  start_xmem();
  int32_t size = 504;
  paged_buffer* b = sqxbini(&step, 1, &size);
  // With a single frame, each sqxbwnx has to push the previous page out before it can hand the
  // frame over again. The page table is indexed by page number minus 1, and -1 marks a page that
  // has no slot yet.
  ASSERT_EQ(write_pages(b, 3, size, 1), 3);
  // Pages 1 and 2 were spilled; page 3 is in the frame, dirty.
  EXPECT_GE(b->page_table[0], 0);
  EXPECT_GE(b->page_table[1], 0);
  EXPECT_EQ(b->page_table[2], -1);
  void* p1 = sqxbpnt(b, 1);
  ASSERT_NE(p1, nullptr);
  EXPECT_TRUE(holds(p1, size, 1));
  EXPECT_GE(b->page_table[2], 0);  // page 3 went out to make room
  int32_t seen = 0;
  // The counter also supplies the expected page number, so a page that is skipped, repeated or out
  // of order fails the pattern check.
  for (void* a = sqxbr1(b); a != nullptr; a = sqxbrnx(b)) EXPECT_TRUE(holds(a, size, ++seen));
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(sqxbnot(b), 3);
  // Page numbers run from 1 to the number written; both neighbours of that range give null.
  EXPECT_EQ(sqxbpnt(b, 4), nullptr);
  EXPECT_EQ(sqxbpnt(b, 0), nullptr);
  sqxbtrm(b);
  // Every slot went back.
  EXPECT_EQ(sqxmrls(gcb, 0, 0), 0);
  EXPECT_EQ(sqxmrls(gcb, 2, 0), 0);
}

TEST_F(Pages, ManyPagesThroughASmallRingArriveOnceEach) {
  gcb->opts.page_size = 256;
  start_xmem("xmempages=3");
  int32_t size = 248;
  paged_buffer* b = sqxbini(&step, 10, &size);
  ASSERT_EQ(write_pages(b, 100, size, 1), 100);
  // Ten frames were asked for, but the budget allows three, and the buffer carries on with those
  // because spilling is permitted.
  EXPECT_EQ(b->frame_count, 3);
  EXPECT_GE(b->table_capacity, 100);
  int32_t seen = 0;
  for (void* a = sqxbr1(b); a != nullptr; a = sqxbrnx(b)) EXPECT_TRUE(holds(a, size, ++seen));
  EXPECT_EQ(seen, 100);
  // The jumps back and forth reach pages that the three frames cannot all be holding, so the
  // lookup has to work in any order.
  for (int32_t p : {57, 3, 99, 1, 100}) EXPECT_TRUE(holds(sqxbpnt(b, p), size, p)) << p;
  sqxbtrm(b);
  EXPECT_EQ(gcb->xmem_budget, 3);
}

TEST_F(Pages, MultiPageFramesSpillEveryPart) {
  gcb->opts.page_size = 256;
  start_xmem();
  int32_t size = 600;
  paged_buffer* b = sqxbini(&step, 2, &size);
  // The record needs 600 + 8 = 608 bytes, which takes three pages of 256. The size becomes 768 - 8
  // = 760, so the pattern covers all three parts and a part lost in a spill would show.
  ASSERT_EQ(b->pages_per_frame, 3);
  ASSERT_EQ(write_pages(b, 7, size, 1), 7);
  for (int32_t p = 7; p >= 1; --p) EXPECT_TRUE(holds(sqxbpnt(b, p), size, p)) << p;
  sqxbtrm(b);
}

TEST_F(Pages, WithoutSpillTheRingShrinksToTheBudget) {
  gcb->opts.page_size = 512;
  start_xmem("xmempages=4");
  int32_t size = 504;
  paged_buffer* b = sqxbini(&step, 10, &size);
  // Without spill a full ring has nowhere to put page 5, so the write stops at 4 and those four
  // pages stay in memory.
  EXPECT_EQ(write_pages(b, 5, size, 0), 4);
  EXPECT_EQ(b->frame_count, 4);
  for (int32_t p = 1; p <= 4; ++p) EXPECT_TRUE(holds(sqxbpnt(b, p), size, p));
  sqxbtrm(b);
  EXPECT_EQ(gcb->xmem_budget, 4);
}

TEST_F(Pages, RestartForgetsWhatWasWritten) {
  gcb->opts.page_size = 512;
  start_xmem();
  int32_t size = 504;
  paged_buffer* b = sqxbini(&step, 3, &size);
  EXPECT_EQ(sqxbr1(b), nullptr);
  ASSERT_EQ(write_pages(b, 5, size, 1), 5);
  sqxbw1(b, 1);
  EXPECT_EQ(b->pages_written, 0);
  EXPECT_EQ(sqxbr1(b), nullptr);
  // Writing again reuses the slots of the pages it spills.
  ASSERT_EQ(write_pages(b, 5, size, 1), 5);
  // With three frames, writing five pages spills pages 1 and 2 into slots 0 and 1. The second pass
  // must use the same two slots again, which leaves 2 as the lowest free one.
  EXPECT_EQ(sqxmrsv(gcb), 2);
  for (int32_t p = 1; p <= 5; ++p) EXPECT_TRUE(holds(sqxbpnt(b, p), size, p));
  sqxbtrm(b);
}

TEST_F(Pages, AFailedSpillKeepsThePageAndFailsTheStatement) {
  gcb->opts.page_size = 512;
  start_xmem();
  int32_t size = 504;
  paged_buffer* b = sqxbini(&step, 1, &size);
  void* area = sqxbw1(b, 1);
  fill(area, size, 1);
  sqxbwrt(b);
  g_fail_write = true;
  // The only frame holds page 1, so a new page needs a spill first. When that fails, the frame
  // must not be relabelled as page 2, or the sole copy of page 1 would be lost.
  EXPECT_EQ(sqxbwnx(b), nullptr);
  EXPECT_NE(gcb->status_flags & SQ_ERROR, 0u);
  EXPECT_EQ(record.count(625), 1);
  // The frame is still page 1, still dirty: nothing claims it is on disk.
  auto* h = reinterpret_cast<page_frame_header*>(b->frames[0]);
  EXPECT_EQ(h->page, 1);
  EXPECT_EQ(h->dirty, 1);
  g_fail_write = false;
  // The same call can simply be repeated once writing works: page 1 goes out and the frame becomes
  // page 2.
  area = sqxbwnx(b);
  ASSERT_NE(area, nullptr);
  fill(area, size, 2);
  sqxbwrt(b);
  EXPECT_TRUE(holds(sqxbpnt(b, 1), size, 1));
  EXPECT_TRUE(holds(sqxbpnt(b, 2), size, 2));
  sqxbtrm(b);
}

TEST_F(Pages, AFailedReadGivesNoPage) {
  gcb->opts.page_size = 512;
  start_xmem();
  int32_t size = 504;
  paged_buffer* b = sqxbini(&step, 1, &size);
  ASSERT_EQ(write_pages(b, 2, size, 1), 2);
  g_fail_read = true;
  EXPECT_EQ(sqxbpnt(b, 1), nullptr);
  EXPECT_NE(gcb->status_flags & SQ_ERROR, 0u);
  g_fail_read = false;
  // Page 2 went to disk before the read, so both can still be had.
  EXPECT_TRUE(holds(sqxbpnt(b, 1), size, 1));
  EXPECT_TRUE(holds(sqxbpnt(b, 2), size, 2));
  sqxbtrm(b);
}

TEST_F(Pages, ADamagedHeaderIsNotFreed) {
  gcb->opts.page_size = 512;
  start_xmem();
  int32_t size = 10;
  paged_buffer* b = sqxbini(&step, 1, &size);
  // "ZBUF" is the mark of the procedure's buffers, so the statement's routine reports it by number
  // and leaves the block alone. Restoring the mark below lets the second call free it without
  // another report.
  std::memcpy(b->eye, "ZBUF", 4);
  sqxbtrm(b);
  ASSERT_EQ(internal.size(), 1u);
  EXPECT_EQ(internal[0], 506);
  std::memcpy(b->eye, "XBUF", 4);
  sqxbtrm(b);
  EXPECT_EQ(internal.size(), 1u);
}

TEST_F(Pages, ProcedureBuffersLiveOnTheProcedurePageMemory) {
  gcb->opts.page_size = 512;
  gcb->opts.debug_bits |= 0x400;
  std::memcpy(debug, "zmempages=2", 11);
  // Ended first so that sqzmini starts afresh and reads the budget just placed in the debug text.
  sqzmend(gcb);
  sqzmini(gcb);
  EXPECT_EQ(gcb->zmem_budget, 2);
  int32_t size = 504;
  paged_buffer* b = sqzbini(&step, 3, &size);
  EXPECT_EQ(std::memcmp(b->eye, "ZBUF", 4), 0);
  void* area = sqzbw1(b, 1);
  for (int32_t p = 1; p <= 6; ++p) {
    if (p > 1) area = sqzbwnx(b);
    ASSERT_NE(area, nullptr);
    fill(area, size, p);
    sqzbwrt(b);
  }
  EXPECT_EQ(b->frame_count, 2);
  // The dumpfile outlives a statement's close while it holds pages.
  sqzmcl2(gcb, 512);
  ASSERT_NE(gcb->zmem_ctl->spill, nullptr);
  int32_t seen = 0;
  for (void* a = sqzbr1(b); a != nullptr; a = sqzbrnx(b)) EXPECT_TRUE(holds(a, size, ++seen));
  EXPECT_EQ(seen, 6);
  EXPECT_EQ(sqzmget(gcb, area, 40), -1);
  EXPECT_EQ(record.count(793), 1);
  sqzbtrm(b);
  EXPECT_EQ(gcb->zmem_budget, 2);
  sqzmcl2(gcb, 512);
  EXPECT_EQ(gcb->zmem_ctl->spill, nullptr);
  gcb->opts.debug_bits &= ~0x400u;
}

}  // namespace
