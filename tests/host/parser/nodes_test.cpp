// Node storage of module 37 through its slots: continuation blocks, the extra pointer after
// the last child, freeing, copying and compacting.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/abi/m037_nodes.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/nodes.h"
#include "records/sql_node.h"

namespace {

class Nodes : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
  sql_node* with_children(int n) {
    sql_node* p = sqlaloc(nullptr, NK_OBJ);
    for (int i = 0; i < n; ++i) {
      sql_node* c = sqlaloc(nullptr, NK_LITN);
      as_litn(c)->value = i;
      sqlset(nullptr, p, -1, c);
    }
    return p;
  }
  static double value(const sql_node* p, int i) { return as_litn(qen::host::nodes::get(p, i))->value; }
};

TEST_F(Nodes, AllocatedNodesAreZeroedApartFromTheKind) {
  sql_node* n = sqlaloc(nullptr, NK_SLCT);
  sql_node zero{};
  zero.kind = NK_SLCT;
  EXPECT_EQ(std::memcmp(n, &zero, sizeof zero), 0);
  sqlfree(nullptr, &n);
  EXPECT_EQ(n, nullptr);
}

TEST_F(Nodes, FifteenChildrenKeepTheExtraPointerInTheContinuationWord) {
  sql_node* p = with_children(15);
  EXPECT_EQ(p->count, 15);
  EXPECT_EQ(p->continuation, nullptr);
  EXPECT_EQ(qen::host::nodes::get(p, 15), nullptr);
  // The extra pointer after child 14 is the continuation word; appending moves it on.
  auto* marker = reinterpret_cast<sql_node*>(static_cast<uintptr_t>(0x1000));
  p->continuation = marker;
  sql_node* c = sqlaloc(nullptr, NK_LITN);
  as_litn(c)->value = 15;
  sqlset(nullptr, p, -1, c);
  ASSERT_NE(p->continuation, marker);
  ASSERT_NE(p->continuation, nullptr);
  EXPECT_EQ(p->count, 16);
  EXPECT_EQ(p->continuation->child[0], c);         // child 15 in slot 0 of block 1
  EXPECT_EQ(p->continuation->child[1], marker);    // the extra pointer in slot 1
  p->continuation->child[1] = nullptr;
  sqlfret(nullptr, &p);
}

TEST_F(Nodes, TheExtraPointerFollowsTheLastChild) {
  auto* marker = reinterpret_cast<sql_node*>(static_cast<uintptr_t>(0x2000));
  sql_node* p = with_children(14);
  p->child[14] = marker;  // after child 13
  sql_node* c = sqlaloc(nullptr, NK_NAME);
  sqlset(nullptr, p, -1, c);
  EXPECT_EQ(p->child[14], c);
  EXPECT_EQ(p->continuation, marker);  // a full block: the continuation word
  // Compacting 30 children with gaps down to 15 brings it back to the continuation word.
  sql_node* q = with_children(30);
  q->continuation->continuation = marker;
  for (int i = 15; i < 30; ++i) {
    sql_node* x = qen::host::nodes::get(q, i);
    sqlfree(nullptr, &x);
    sqlset(nullptr, q, i, nullptr);
  }
  sqlcln(nullptr, q);
  EXPECT_EQ(q->count, 15);
  EXPECT_EQ(q->continuation, marker);
  q->continuation = nullptr;
  p->continuation = nullptr;
  sqlfret(nullptr, &p);
  sqlfret(nullptr, &q);
}

// Growing a list through append with the block it returned, or through set at the
// count, gives the same chain at every length across block boundaries, the extra
// pointer following the last child all the way.
TEST_F(Nodes, AppendingThroughTheLastBlockMatchesSetAndCarriesTheExtraPointer) {
  auto* marker = reinterpret_cast<sql_node*>(static_cast<uintptr_t>(0x2000));
  for (int n : {1, 14, 15, 16, 29, 30, 31, 46, 100}) {
    sql_node* a = sqlaloc(nullptr, NK_OBJ);
    sql_node* b = sqlaloc(nullptr, NK_OBJ);
    a->child[0] = marker;
    b->child[0] = marker;
    sql_node* last = nullptr;
    for (int i = 0; i < n; ++i) {
      sql_node* x = sqlaloc(nullptr, NK_LITN);
      as_litn(x)->value = i;
      last = qen::host::nodes::append(nullptr, a, last, x);
      sql_node* y = sqlaloc(nullptr, NK_LITN);
      as_litn(y)->value = i;
      sqlset(nullptr, b, -1, y);
    }
    ASSERT_EQ(a->count, n);
    ASSERT_EQ(b->count, n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(value(a, i), i) << n;
      EXPECT_EQ(value(b, i), i) << n;
    }
    for (sql_node* p : {a, b}) {
      // The word after the last child: in its block, or a full block's continuation word.
      sql_node* block = p;
      for (int k = 0; k < (n - 1) / 15; ++k) block = block->continuation;
      sql_node** extra = n % 15 != 0 ? &block->child[n % 15] : &block->continuation;
      EXPECT_EQ(*extra, marker) << n;
      *extra = nullptr;
    }
    sqlfret(nullptr, &a);
    sqlfret(nullptr, &b);
  }
}

TEST_F(Nodes, ChildrenBeyondThirtyChainBlocksAndCopyDeeply) {
  sql_node* p = with_children(31);
  EXPECT_EQ(p->count, 31);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(value(p, i), i);
  ASSERT_NE(p->continuation, nullptr);
  ASSERT_NE(p->continuation->continuation, nullptr);
  EXPECT_EQ(as_litn(p->continuation->continuation->child[0])->value, 30);
  sql_node* q = sqlcpy(nullptr, p);
  EXPECT_EQ(q->count, 31);
  for (int i = 0; i < 31; ++i) {
    EXPECT_EQ(value(q, i), i);
    EXPECT_NE(qen::host::nodes::get(q, i), qen::host::nodes::get(p, i));
  }
  sqlfret(nullptr, &p);
  sqlfret(nullptr, &q);
  EXPECT_EQ(q, nullptr);
}

TEST_F(Nodes, SettingPastTheCountLeavesEmptySlots) {
  sql_node* p = sqlaloc(nullptr, NK_SLCT);
  sql_node* c = sqlaloc(nullptr, NK_INTO);
  sqlset(nullptr, p, 11, c);
  EXPECT_EQ(p->count, 12);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(qen::host::nodes::get(p, i), nullptr);
  EXPECT_EQ(qen::host::nodes::get(p, 11), c);
  sqlfret(nullptr, &p);
}

TEST_F(Nodes, CompactingClosesGapsInOrderAndDropsSurplusBlocks) {
  sql_node* p = with_children(20);
  for (int i = 0; i < 20; ++i)
    if (i % 2 == 1) {
      sql_node* c = qen::host::nodes::get(p, i);
      sqlfree(nullptr, &c);
      sqlset(nullptr, p, i, nullptr);
    }
  sqlcln(nullptr, p);
  EXPECT_EQ(p->count, 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(value(p, i), 2 * i);
  sqlfret(nullptr, &p);
}

TEST_F(Nodes, LeavesNeverHaveChildren) {
  sql_node* leaf = sqlaloc(nullptr, NK_NAME);
  leaf->count = 5;  // whatever its count word holds
  sql_node* child = sqlaloc(nullptr, NK_NAME);
  sqlset(nullptr, leaf, 0, child);  // refused
  EXPECT_EQ(qen::host::nodes::get(leaf, 0), nullptr);
  sqlfree(nullptr, &leaf);  // frees no children
  // A kind-0 node is a holder: it keeps children.
  sql_node* holder = sqlaloc(nullptr, NK_NULL);
  sqlset(nullptr, holder, 0, child);
  EXPECT_EQ(qen::host::nodes::get(holder, 0), child);
  EXPECT_EQ(node_child(holder, 0), child);
  sqlfret(nullptr, &holder);
}

TEST_F(Nodes, TextLeavesOwnLongTextsAndCopiesTakeTheirOwn) {
  sql_node* a = sqlaloc(nullptr, NK_LITC);
  ASSERT_EQ(sqlstxt(nullptr, a, "short", 5), 0);
  EXPECT_TRUE(leaf_text_inline(a));
  sql_node* b = sqlcpy(nullptr, a);
  EXPECT_TRUE(leaf_text_inline(b));  // re-pointed at its own inline text
  EXPECT_EQ(std::string(leaf_text_of(b), leaf_text_length(b)), "short");
  std::string longer(200, 'x');
  ASSERT_EQ(sqlstxt(nullptr, a, longer.data(), 200), 0);
  EXPECT_FALSE(leaf_text_inline(a));
  sql_node* c = sqlcpy(nullptr, a);
  EXPECT_NE(leaf_text_of(c), leaf_text_of(a));
  EXPECT_EQ(std::string(leaf_text_of(c), leaf_text_length(c)), longer);
  // A byte copy shares the text but does not own it: freeing both frees it once.
  sql_node* d = sqlaloc(nullptr, NK_LITC);
  sql_node keep = *d;
  std::memcpy(d, a, sizeof(sql_node));
  sqlfree(nullptr, &d);  // does not free a's text
  EXPECT_EQ(std::string(leaf_text_of(a), 3), "xxx");
  (void)keep;
  sqlfree(nullptr, &a);
  sqlfree(nullptr, &b);
  sqlfree(nullptr, &c);
}

}  // namespace

// Children of long lists read in the orders the passes read them: forward, backward, two
// lists in turn while one grows, and a list freed and made again at the same address. The
// remembered block of each list must never answer for another list or an older chain.
TEST_F(Nodes, LongListsReadInAnyOrderGiveEveryChild) {
  sql_node* a = with_children(100);
  sql_node* b = with_children(70);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(value(a, i), i);
  for (int i = 99; i >= 0; --i) ASSERT_EQ(value(a, i), i);
  for (int i = 0; i < 200; ++i) {
    // Moving items from one list to the end of another, as conditions are moved.
    ASSERT_EQ(value(a, i % 100), i % 100);
    ASSERT_EQ(value(b, i % 70), i % 70);
    sql_node* c = sqlaloc(nullptr, NK_LITN);
    as_litn(c)->value = 70 + i;
    sqlset(nullptr, b, -1, c);
  }
  for (int i = 0; i < b->count; ++i) ASSERT_EQ(value(b, i), i);
  sql_node* old = a;
  sqlfret(nullptr, &a);
  for (int round = 0; round < 3; ++round) {
    sql_node* again = with_children(100 - 10 * round);
    for (int i = 0; i < again->count; ++i) ASSERT_EQ(value(again, i), i) << round << (again == old ? " same" : "");
    for (int i = again->count - 1; i >= 0; --i) ASSERT_EQ(value(again, i), i);
    sqlfret(nullptr, &again);
  }
  sqlfret(nullptr, &b);
}
