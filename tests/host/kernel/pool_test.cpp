// Host memory pools: every block zero-filled (also one handed out again after it was given
// back), blocks that never overlap across sizes and chunks, a block given back through
// another pool goes back to its own, growing a block keeps its bytes, and emptying a pool
// leaves it usable.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "host/abi/m000_kernel.h"
#include "host/kernel/kernel.h"
#include "host/kernel/pool_mode.h"


namespace {

using qen::host_pool;

bool all_zero(const void* p, size_t n) {
  auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != 0) return false;
  return true;
}

struct block {
  unsigned char* at;
  size_t size;
  unsigned char fill;
};

void* take(host_pool* p, size_t n) { return p->methods->allocate(p, n, 0x2000); }
void give(host_pool* p, void* b, size_t n) { p->methods->release(p, b, n, 0); }

TEST(Pool, BlocksAreZeroAlignedAndApart) {
  host_pool* p = qen::host::pool_create(0, 0, 0);
  ASSERT_NE(p, nullptr);
  // Sizes around the grain and the small-block limit, and large ones; enough blocks to
  // fill several chunks.
  const size_t sizes[] = {0, 1, 15, 16, 17, 200, 216, 511, 512, 513, 4000, 100000};
  std::vector<block> blocks;
  for (int round = 0; round < 400; ++round)
    for (size_t n : sizes) {
      auto* b = static_cast<unsigned char*>(take(p, n));
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u) << n;
      EXPECT_TRUE(all_zero(b, n)) << n;
      const auto fill = static_cast<unsigned char>(blocks.size() % 251 + 1);
      std::memset(b, fill, n);
      blocks.push_back({b, n, fill});
    }
  // No block wrote over another.
  for (const block& b : blocks)
    for (size_t i = 0; i < b.size; ++i) ASSERT_EQ(b.at[i], b.fill) << b.size;
  qen::host::pool_delete(p);
}

TEST(Pool, GivenBackBlocksComeBackZeroed) {
  host_pool* p = qen::host::pool_create(0, 0, 0);
  std::map<size_t, std::vector<void*>> held;
  for (size_t n : {24u, 216u, 500u, 600u})
    for (int i = 0; i < 50; ++i) {
      void* b = take(p, n);
      std::memset(b, 0xAB, n);
      held[n].push_back(b);
    }
  for (auto& [n, v] : held)
    for (void* b : v) give(p, b, n);
  for (size_t n : {24u, 216u, 500u, 600u, 20u, 210u})
    for (int i = 0; i < 60; ++i) {
      void* b = take(p, n);
      ASSERT_NE(b, nullptr);
      EXPECT_TRUE(all_zero(b, n)) << n;
      std::memset(b, 0xCD, n);
    }
  qen::host::pool_delete(p);
}

TEST(Pool, ABlockGivenBackThroughAnotherPoolStaysWithItsOwn) {
#ifdef QEN_POOL_ALONE
  GTEST_SKIP() << "blocks are allocated one by one";
#endif
  host_pool* a = qen::host::pool_create(0, 0, 0);
  host_pool* b = qen::host::pool_create(0, 0, 0);
  void* x = take(a, 216);
  std::memset(x, 0x11, 216);
  give(b, x, 216);
  void* y = take(b, 216);  // b never owned x: it does not hand it out
  EXPECT_NE(y, x);
  std::memset(y, 0x22, 216);
  void* again = take(a, 216);  // a does, zeroed
  EXPECT_EQ(again, x);
  EXPECT_TRUE(all_zero(again, 216));
  qen::host::pool_delete(a);
  qen::host::pool_delete(b);
}

TEST(Pool, GrowKeepsBytesAndEmptyingLeavesThePoolUsable) {
  qen::host::start();
  host_pool* p = nullptr;
  ASSERT_EQ(wmrpc(&p, 0, 0, 0, nullptr), 0);
  auto* b = static_cast<unsigned char*>(take(p, 100));
  for (int i = 0; i < 100; ++i) b[i] = static_cast<unsigned char>(i);
  // Within the small blocks, and from a small block to a large one.
  for (size_t to : {300u, 5000u}) {
    auto* g = static_cast<unsigned char*>(xmrealc(b, 100, to, p, 0));
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(g[i], i);
    EXPECT_TRUE(all_zero(g + 100, to - 100));
    b = static_cast<unsigned char*>(take(p, 100));
    std::memcpy(b, g, 100);
  }
  for (int i = 0; i < 2000; ++i) take(p, 64);
  ASSERT_EQ(wmpoolr(p), 0);
  for (size_t n : {64u, 700u}) {
    void* c = take(p, n);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(all_zero(c, n));
  }
  qen::host::pool_delete(p);
}

}  // namespace
