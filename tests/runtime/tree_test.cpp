// The intrusive balanced tree: rotations, duplicates, double keys and comparators.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "runtime/ztree.h"

namespace {

// The link comes first, so a node's address is also its link's address; height relies on it. The
// nodes belong to the tests and the tree just links them, so they must outlive its use.
struct node {
  ztree_link link;
  double dkey;
  char key[4];
};

// Recounts the heights from the bottom up and checks each balance against right minus left, which
// may be -1, 0 or 1. An empty subtree counts 0.
int32_t height(void* p) {
  if (!p) return 0;
  auto* n = static_cast<ztree_link*>(p);
  int32_t l = height(n->left), r = height(n->right);
  EXPECT_EQ(n->balance, r - l);
  EXPECT_LE(std::abs(r - l), 1);
  return 1 + (l > r ? l : r);
}

// Returns the new node, or the node already in the tree with an equal 4-byte key.
void* insert(void** root, node& n) { return ztrebdf(root, &n, 4, offsetof(node, key), nullptr); }

node make(const char* k) {
  node n{};
  std::memcpy(n.key, k, 4);
  return n;
}

class BalancedTree : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
};

TEST_F(BalancedTree, SingleRotation) {
  node a = make("0001"), b = make("0002"), c = make("0003");
  void* root = nullptr;
  insert(&root, a);
  insert(&root, b);
  insert(&root, c);
  EXPECT_EQ(root, &b);
  EXPECT_EQ(b.link.left, &a);
  EXPECT_EQ(b.link.right, &c);
  EXPECT_EQ(a.link.balance, 0);
  EXPECT_EQ(b.link.balance, 0);
  EXPECT_EQ(c.link.balance, 0);
}

// Key 2 falls to the right of 1, which is left of 3. One rotation would leave the bend in place,
// so the lowest node rises over both.
TEST_F(BalancedTree, DoubleRotation) {
  node a = make("0003"), b = make("0001"), c = make("0002");
  void* root = nullptr;
  insert(&root, a);
  insert(&root, b);
  insert(&root, c);
  EXPECT_EQ(root, &c);
  EXPECT_EQ(c.link.left, &b);
  EXPECT_EQ(c.link.right, &a);
  height(root);
}

TEST_F(BalancedTree, DuplicatesAndFind) {
  node a = make("abcd"), b = make("abce"), dup = make("abcd");
  void* root = nullptr;
  EXPECT_EQ(insert(&root, a), &a);
  EXPECT_EQ(insert(&root, b), &b);
  // A marker that is compared but not followed; linking the node would have overwritten it.
  dup.link.left = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(insert(&root, dup), &a);
  EXPECT_EQ(dup.link.left, reinterpret_cast<void*>(0x1));   // not linked
  node key = make("abce");
  EXPECT_EQ(ztrefdf(&root, &key, 4, offsetof(node, key), nullptr), &b);
  node none = make("zzzz");
  EXPECT_EQ(ztrefdf(&root, &none, 4, offsetof(node, key), nullptr), nullptr);
}

TEST_F(BalancedTree, ManyKeysStayBalanced) {
  std::vector<node> nodes(500);
  void* root = nullptr;
  for (int i = 0; i < 500; ++i) {
    // 7919 shares no factor with 500, so the remainders do not repeat: 0, 419, 338 and so on.
    int k = (i * 7919) % 500;   // a permutation
    nodes[i].dkey = k;
    EXPECT_EQ(ztrebdf(&root, &nodes[i], -1, offsetof(node, dkey), nullptr), &nodes[i]);
  }
  int32_t h = height(root);
  // A balanced tree 13 levels high needs at least 609 nodes, so 500 reach 12 at most and the limit
  // leaves one level to spare.
  EXPECT_LE(h, 13);
  for (int k = 0; k < 500; ++k) {
    node key{};
    key.dkey = k;
    auto* found = static_cast<node*>(ztrefdf(&root, &key, -1, offsetof(node, dkey), nullptr));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->dkey, k);
  }
}

// The two zeros differ in their sign bit, so comparing bytes would link both nodes; getting a back
// shows a comparison by value.
TEST_F(BalancedTree, NegativeZeroEqualsZero) {
  node a{}, b{};
  a.dkey = 0.0;
  b.dkey = -0.0;
  void* root = nullptr;
  ztrebdf(&root, &a, -1, offsetof(node, dkey), nullptr);
  EXPECT_EQ(ztrebdf(&root, &b, -1, offsetof(node, dkey), nullptr), &a);
}

int32_t reverse(const void* r, const void* t, int32_t, int32_t) {
  double x = static_cast<const node*>(r)->dkey, y = static_cast<const node*>(t)->dkey;
  return x > y ? -1 : x < y ? 1 : 0;
}

// Under the reverse order ascending keys lean left, so one rotation puts b on top with the larger
// c on its left.
TEST_F(BalancedTree, Comparator) {
  node a{}, b{}, c{};
  a.dkey = 1;
  b.dkey = 2;
  c.dkey = 3;
  void* root = nullptr;
  ztrebdf(&root, &a, 0, 0, &reverse);
  ztrebdf(&root, &b, 0, 0, &reverse);
  ztrebdf(&root, &c, 0, 0, &reverse);
  EXPECT_EQ(root, &b);
  EXPECT_EQ(b.link.left, &c);
  EXPECT_EQ(ztrecc("ab", "ac", 2, 0), -1);
}

// A comparator that answers differently the second time it is asked about the same
// pair makes the balance walk meet an equal key: reported, nothing returned.
int g_calls = 0;
int32_t fickle(const void* r, const void* t, int32_t, int32_t) {
  ++g_calls;
  double x = static_cast<const node*>(r)->dkey, y = static_cast<const node*>(t)->dkey;
  if (g_calls > 3) return 0;
  return x < y ? -1 : 1;
}

std::vector<std::string> g_log;
void capture(void*, std::string_view line) { g_log.emplace_back(line); }

TEST_F(BalancedTree, InconsistentComparatorIsReported) {
  node a{}, b{}, c{};
  a.dkey = 1;
  b.dkey = 2;
  c.dkey = 3;
  void* root = nullptr;
  ztrebdf(&root, &a, 0, 0, &fickle);
  ztrebdf(&root, &b, 0, 0, &fickle);
  // The count restarts so that the three consistent answers all go to inserting c: two on the way
  // down past a and b, one more in the walk after it. The next answer, 0, claims an equal key.
  g_calls = 0;
  g_log.clear();
  qen::host::set_log_sink(&capture, nullptr);
  EXPECT_EQ(ztrebdf(&root, &c, 0, 0, &fickle), nullptr);
  qen::host::set_log_sink(nullptr, nullptr);
  bool found = false;
  for (const auto& l : g_log) found = found || l.find("ztrebld: invalid compare") != std::string::npos;
  EXPECT_TRUE(found);
}

}  // namespace
