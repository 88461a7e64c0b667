// Lookup trees of module 10: balanced insertion, duplicates, double keys, the list in
// key order, and named tree entries with their clean-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "host/abi/m010_lookup.h"
#include "host/kernel/kernel.h"
#include "host/lookup/tree_entry.h"

namespace {

// ztrebld is told only where the key lies, so the links have to stay at the start of the record.
struct rec {
  qen::lookup_links links;
  int32_t key_be;  // big-endian, so the byte order is the numeric order
  double d;
  int32_t id;
};
constexpr int32_t kKeyOff = offsetof(rec, key_be);
constexpr int32_t kDoubleOff = offsetof(rec, d);

// Swapping makes a byte-by-byte comparison follow the numbers on a little-endian host: unswapped,
// 256 (00 01 00 00) would sort before 1 (01 00 00 00).
rec make(uint32_t key, int32_t id = 0) {
  rec r{};
  r.key_be = static_cast<int32_t>(__builtin_bswap32(key));
  r.id = id;
  return r;
}
uint32_t key_of(const rec* r) { return __builtin_bswap32(static_cast<uint32_t>(r->key_be)); }
rec* L(const rec* r) { return static_cast<rec*>(r->links.left); }
rec* R(const rec* r) { return static_cast<rec*>(r->links.right); }

// Height, checking order and recorded balances on the way.
int check(const rec* t) {
  if (t == nullptr) return 0;
  int l = check(L(t)), r = check(R(t));
  // The balance is the right height minus the left, so a node with only a right child records +1.
  EXPECT_EQ(t->links.balance, r - l);
  EXPECT_LE(std::abs(r - l), 1);
  // Compares a node with its direct children only; order across the whole tree is proved by the
  // list walk in ManyKeysStayBalancedAndListInOrder.
  if (L(t) != nullptr) {
    EXPECT_LT(key_of(L(t)), key_of(t));
  }
  if (R(t) != nullptr) {
    EXPECT_GT(key_of(R(t)), key_of(t));
  }
  return 1 + std::max(l, r);
}

class Lookup : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start({QEN_MODULE_DIR}); }
};

TEST_F(Lookup, RotationsOfThreeKeys) {
  // The first four orders each need a rotation, single for 1, 2, 3 and double for 3, 1, 2; the
  // last is balanced as inserted. All must end with 2 on top.
  struct {
    uint32_t order[3];
  } cases[] = {{{1, 2, 3}}, {{3, 2, 1}}, {{3, 1, 2}}, {{1, 3, 2}}, {{2, 1, 3}}};
  for (auto& c : cases) {
    rec rs[3];
    void* root = nullptr;
    for (int i = 0; i < 3; ++i) {
      // make() clears the links, so a record must be filled before it is inserted and not
      // afterwards.
      rs[i] = make(c.order[i]);
      EXPECT_EQ(ztrebld(&root, &rs[i], 4, kKeyOff), &rs[i]);
    }
    auto* top = static_cast<rec*>(root);
    EXPECT_EQ(key_of(top), 2u);
    ASSERT_NE(L(top), nullptr);
    ASSERT_NE(R(top), nullptr);
    EXPECT_EQ(key_of(L(top)), 1u);
    EXPECT_EQ(key_of(R(top)), 3u);
    for (const rec* r : {top, L(top), R(top)}) EXPECT_EQ(r->links.balance, 0);
  }
}

TEST_F(Lookup, DuplicateReturnsTheRecordThere) {
  rec a = make(7, 1), b = make(7, 2), c = make(9, 3);
  void* root = nullptr;
  ztrebld(&root, &a, 4, kKeyOff);
  ztrebld(&root, &c, 4, kKeyOff);
  // The refused record is never linked; the caller learns of the duplicate by getting back an
  // address other than its own.
  EXPECT_EQ(ztrebld(&root, &b, 4, kKeyOff), &a);
  EXPECT_EQ(root, &a);
  EXPECT_EQ(R(&a), &c);
  EXPECT_EQ(L(&a), nullptr);
}

TEST_F(Lookup, DoubleKeysTreatMinusZeroAsZero) {
  rec a{}, b{}, c{};
  a.d = 0.0;
  b.d = -0.0;
  c.d = -1.5;
  void* root = nullptr;
  // A length of -1 selects comparison as doubles. By raw bytes the sign bit would set -0.0 apart
  // from 0.0.
  ztrebld(&root, &a, -1, kDoubleOff);
  EXPECT_EQ(ztrebld(&root, &b, -1, kDoubleOff), &a);
  EXPECT_EQ(ztrebld(&root, &c, -1, kDoubleOff), &c);
  EXPECT_EQ(L(&a), &c);
}

TEST_F(Lookup, ManyKeysStayBalancedAndListInOrder) {
  // Sized once and never grown, because the tree links the records in place and a reallocation
  // would break it.
  std::vector<rec> rs(5000);
  std::mt19937 gen(11);
  std::vector<uint32_t> keys(rs.size());
  for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint32_t>(i * 3 + 1);
  std::shuffle(keys.begin(), keys.end(), gen);
  void* root = nullptr;
  for (size_t i = 0; i < rs.size(); ++i) {
    rs[i] = make(keys[i], static_cast<int32_t>(i));
    ASSERT_EQ(ztrebld(&root, &rs[i], 4, kKeyOff), &rs[i]);
  }
  int h = check(static_cast<rec*>(root));
  EXPECT_LE(h, 18);  // 1.44 log2(5000) ~ 17.7
  // Turns the tree into a list chained through the left links with the right ones null, so check()
  // no longer applies after this.
  rec* head = static_cast<rec*>(ztrelst(&root));
  EXPECT_EQ(root, head);
  size_t n = 0;
  uint32_t expect = 1;
  for (rec* r = head; r != nullptr; r = L(r), ++n, expect += 3) {
    EXPECT_EQ(key_of(r), expect);
    EXPECT_EQ(R(r), nullptr);
  }
  EXPECT_EQ(n, rs.size());
  void* empty = nullptr;
  EXPECT_EQ(ztrelst(&empty), nullptr);
}

int g_cleanups[4];
int g_order = 0;
// Writes its turn into the slot, so the slots show the order in which the clean-ups ran.
void cleanup(void* slot) { *static_cast<int*>(slot) = ++g_order; }

TEST_F(Lookup, TreeEntriesOwnDataAndRunCleanUpsNewestFirst) {
  void* e = nullptr;
  ASSERT_EQ(xytrcrt("UsingLibname", 12, 1024, qen::host::task(), &e), 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(qen::host::trees::entry_name(e), "UsingLibname");
  auto* data = static_cast<unsigned char*>(qen::host::trees::entry_data(e));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(std::all_of(data, data + 1024, [](unsigned char c) { return c == 0; }));
  // The counter is a global, so it is reset before the clean-ups are numbered from 1.
  g_order = 0;
  EXPECT_EQ(qen::host::trees::entry_on_delete(e, &cleanup, &g_cleanups[0]), 0);
  EXPECT_EQ(qen::host::trees::entry_on_delete(e, &cleanup, &g_cleanups[1]), 0);
  EXPECT_EQ(xytrdel(e), 0);
  EXPECT_EQ(g_cleanups[1], 1);
  EXPECT_EQ(g_cleanups[0], 2);
  // The deleted handle must still be told apart from a live one, both by a second delete and by
  // entry_data.
  EXPECT_EQ(xytrdel(e), qen::kTreeBadHandle);
  EXPECT_EQ(qen::host::trees::entry_data(e), nullptr);
  EXPECT_EQ(xytrcrt("x", -1, 0, nullptr, &e), qen::kTreeBadRequest);
}

}  // namespace
