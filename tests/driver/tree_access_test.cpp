// Child access through continuation blocks and the extra pointer after the last child.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/sqxdrv.h"
#include "driver/sqxnode.h"

namespace {

// A node with `count` children, each a distinct leaf, with the continuation blocks the
// children need.
struct built {
  std::vector<std::unique_ptr<sql_node>> nodes;
  sql_node* root = nullptr;
  std::vector<sql_node*> kids;
};

built make(int32_t count) {
  built b;
  auto fresh = [&]() {
    b.nodes.push_back(std::make_unique<sql_node>());
    std::memset(static_cast<void*>(b.nodes.back().get()), 0, sizeof(sql_node));
    return b.nodes.back().get();
  };
  b.root = fresh();
  b.root->kind = 150;
  b.root->count = count;
  sql_node* block = b.root;
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0 && i % 15 == 0) {
      block->continuation = fresh();
      block = block->continuation;
    }
    sql_node* leaf = fresh();
    leaf->kind = K_LITN;
    block->child[i % 15] = leaf;
    b.kids.push_back(leaf);
  }
  return b;
}

TEST(TreeAccess, ChildrenThroughContinuationBlocks) {
  for (int32_t count : {0, 1, 14, 15, 16, 29, 30, 31, 46}) {
    built b = make(count);
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(sqwget(b.root, i), b.kids[static_cast<size_t>(i)]) << count << " " << i;
    EXPECT_EQ(sqwget(b.root, count), nullptr);
    EXPECT_EQ(sqwget(b.root, -1), nullptr);
  }
  built b = make(16);
  EXPECT_EQ(sqwget(b.root, 15), b.root->continuation->child[0]);
}

TEST(TreeAccess, ExtraPointerAfterTheLastChild) {
  int marker = 0;
  const struct {
    int32_t count;
    int32_t block;  // which block holds the pointer
    int32_t slot;   // its child slot, or 15 for the block's continuation word
  } cases[] = {{0, 0, 0}, {3, 0, 3}, {14, 0, 14}, {15, 0, 15}, {16, 1, 1}, {29, 1, 14}, {30, 1, 15}, {31, 2, 1}};
  for (const auto& c : cases) {
    built b = make(c.count);
    if (c.count == 30) b.root->continuation->continuation = nullptr;
    // Blocks that the extra pointer alone needs are there already for counts past 30.
    EXPECT_EQ(sqlsetx(b.root, &marker), &marker);
    sql_node* block = b.root;
    for (int32_t k = 0; k < c.block; ++k) block = block->continuation;
    void* stored = c.slot == 15 ? static_cast<void*>(block->continuation) : static_cast<void*>(block->child[c.slot]);
    EXPECT_EQ(stored, &marker) << c.count;
    EXPECT_EQ(sqlgetx(b.root), &marker) << c.count;
    // The children are untouched.
    for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(sqwget(b.root, i), b.kids[static_cast<size_t>(i)]);
  }
}

}  // namespace
