// The resumable tree walk: visit orders over small trees, continuation blocks, rewrites
// during a walk, nested and abandoned walks, and a very deep tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "records/sqlgcb.h"
#include "host/kernel/kernel.h"
#include "records/sql_node.h"
#include "semantic/sqltrav.h"

namespace {

// Owns a zeroed control block with its own traversal stack, and every node made by a test. The
// nodes come from calloc and not from a pool, so they are released one by one at the end.
class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    gcb_ = static_cast<SQLGCB*>(std::calloc(1, sizeof(SQLGCB)));
    gcb_->proc_pool = qen::host::pool_create(0, 1024, 258);
    tstack& ts = gcb_->ts;
    ts.capacity = 30;
    // An empty stack is -1, not 0; the zero left by calloc would read as one entry in use. The
    // capacity above must agree with the length of the three arrays below.
    ts.top = -1;
    ts.node = static_cast<sql_node**>(qen::host::pool_alloc(gcb_->proc_pool, 30 * sizeof(sql_node*)));
    ts.block = static_cast<sql_node**>(qen::host::pool_alloc(gcb_->proc_pool, 30 * sizeof(sql_node*)));
    ts.next = static_cast<int32_t*>(qen::host::pool_alloc(gcb_->proc_pool, 30 * sizeof(int32_t)));
  }
  void TearDown() override {
    // Nodes are freed from a flat list that includes the continuation blocks, so no tree has to be
    // followed, however deep it is or however a test has rewired it.
    for (sql_node* n : nodes_) std::free(n);
    qen::host::pool_delete(gcb_->proc_pool);
    std::free(gcb_);
  }

  // A node with `scratch` as its label for the visit log.
  sql_node* make(uint16_t kind, int16_t label, std::vector<sql_node*> children = {}) {
    sql_node* n = alloc(kind);
    n->scratch = label;
    n->count = static_cast<int32_t>(children.size());
    sql_node* block = n;
    for (size_t i = 0; i < children.size(); ++i) {
      if (i > 0 && i % 15 == 0) {
        block->continuation = alloc(0);
        block = block->continuation;
      }
      block->child[i % 15] = children[i];
    }
    return n;
  }
  sql_node* alloc(uint16_t kind) {
    auto* n = static_cast<sql_node*>(std::calloc(1, sizeof(sql_node)));
    n->kind = kind;
    nodes_.push_back(n);
    return n;
  }
  sql_node* leaf(int16_t label) { return make(NK_LITN, label); }

  // Logs a walk as text: a plain label for a visit before the children, a trailing ^ for one after
  // them, and |i for a visit between children, i being the next slot.
  std::string walk(sql_node* root, int32_t bits) {
    std::string out;
    // A negative mode starts a new walk; sqltrav then overwrites it with the kind of each visit,
    // which is why the loop reads rq.mode after every call.
    trav_request rq{gcb_, root, -bits, 0};
    while (sql_node* n = sqltrav(&rq)) {
      if (!out.empty()) out += ' ';
      out += std::to_string(n->scratch);
      if (rq.mode == TRAV_POST) out += "^";
      if (rq.mode == 7) out += "|" + std::to_string(rq.index);
    }
    return out;
  }

  SQLGCB* gcb_ = nullptr;
  std::vector<sql_node*> nodes_;
};

constexpr uint16_t kExpr = 280;  // AADD
constexpr uint16_t kStep = 150;  // SLCT

TEST_F(Walk, VisitOrdersByMode) {
  // Null slots give no visit of their own. In mode 7 a between-visit follows a visited child that
  // has another slot after it, even a null one: 1|2 appears before the empty last slot. After the
  // null in node 3 there is none, so 5 follows 3|1 directly. Leaves are not visited again on the
  // way up in modes 3 and 7.
  sql_node* t = make(kExpr, 1, {leaf(2), make(kExpr, 3, {leaf(4), nullptr, leaf(5)}), nullptr});
  struct { int32_t bits; const char* order; } cases[] = {
      {1, "1 2 3 4 5"},
      {2, "2^ 4^ 5^ 3^ 1^"},
      {3, "1 2 3 4 5 3^ 1^"},
      {7, "1 2 1|1 3 4 3|1 5 3^ 1|2 1^"},
  };
  for (const auto& c : cases) EXPECT_EQ(walk(t, c.bits), c.order) << "mode " << c.bits;
  EXPECT_EQ(gcb_->ts.top, -1);
}

// A leaf gets its after-visit only when no before-visit was asked for, so bits 2 give 9^ and bits
// 3 just 9. A null root ends the walk on the first call and leaves the stack empty.
TEST_F(Walk, SingleLeafAndNullRoot) {
  sql_node* l = leaf(9);
  EXPECT_EQ(walk(l, 2), "9^");
  EXPECT_EQ(walk(l, 3), "9");
  EXPECT_EQ(walk(nullptr, 1), "");
  EXPECT_EQ(gcb_->ts.top, -1);
}

TEST_F(Walk, ThirtyOneChildrenAcrossTwoContinuationBlocks) {
  std::vector<sql_node*> kids;
  std::string expect = "100";
  for (int i = 0; i < 31; ++i) {
    kids.push_back(leaf(static_cast<int16_t>(i)));
    expect += " " + std::to_string(i);
  }
  EXPECT_EQ(walk(make(kExpr, 100, kids), 1), expect);
}

TEST_F(Walk, StepSwapTakesFromBeforeSelectList) {
  sql_node* s = make(kStep, 1, {leaf(10), leaf(11), leaf(12), leaf(13)});
  // 17 is 16 plus the before-visit bit. The 16 makes the walk take child 1 of a step ahead of
  // child 0; the remaining children keep their order.
  EXPECT_EQ(walk(s, 17), "1 11 10 12 13");
  EXPECT_EQ(walk(s, 1), "1 10 11 12 13");
}

TEST_F(Walk, HoldSkipsChildrenAndPostVisit) {
  sql_node* inner = make(kExpr, 2, {leaf(3)});
  sql_node* t = make(kExpr, 1, {inner, leaf(4)});
  std::string out;
  trav_request rq{gcb_, t, -3, 0};
  while (sql_node* n = sqltrav(&rq)) {
    out += std::to_string(n->scratch) + (rq.mode == TRAV_POST ? "^ " : " ");
    // Called right after the before-visit of node 2, so its child 3 is skipped and no 2^ follows.
    // The root still goes on to 4 and gets its own 1^.
    if (n == inner && rq.mode == TRAV_PRE) sqlhold(gcb_);
  }
  EXPECT_EQ(out, "1 2 4 1^ ");
}

// Child 14 is the last in the head block, so the next child has to come from a continuation. Once
// the parent is replaced at that moment, it must be the replacement's block, giving 215 and 216
// and not 15 and 16.
TEST_F(Walk, ReplaceAtMultipleOfFifteenReadsReplacementsContinuation) {
  std::vector<sql_node*> a, b;
  for (int i = 0; i < 17; ++i) a.push_back(leaf(static_cast<int16_t>(i)));
  for (int i = 0; i < 17; ++i) b.push_back(leaf(static_cast<int16_t>(200 + i)));
  sql_node* first = make(kExpr, 1, a);
  sql_node* second = make(kExpr, 2, b);
  std::string out;
  trav_request rq{gcb_, first, -1, 0};
  while (sql_node* n = sqltrav(&rq)) {
    out += std::to_string(n->scratch) + " ";
    if (n->scratch == 14) {
      // Back at the parent's entry: the counter says 15 children were taken.
      sql_node* parent;
      int32_t idx;
      sqlup(gcb_, &parent, &idx);
      EXPECT_EQ(parent, first);
      EXPECT_EQ(idx, 14);
      --gcb_->ts.top;  // step back to the parent entry to replace it
      sqltrst(gcb_, second);
      // Puts the leaf's entry back on top, so the walk leaves the leaf as usual before it asks the
      // replaced parent for its next child.
      ++gcb_->ts.top;
    }
  }
  EXPECT_NE(out.find("14 215 216 "), std::string::npos) << out;
}

TEST_F(Walk, NestedAndAbandonedWalksLeaveOuterIntact) {
  sql_node* other = make(kExpr, 50, {leaf(51), leaf(52)});
  sql_node* t = make(kExpr, 1, {leaf(2), leaf(3)});
  std::string out;
  trav_request rq{gcb_, t, -3, 0};
  while (sql_node* n = sqltrav(&rq)) {
    out += std::to_string(n->scratch) + (rq.mode == TRAV_POST ? "^ " : " ");
    // A complete inner walk runs on the same stack, above the outer entries, and removes what it
    // pushed; the outer walk then goes on to 3.
    if (n->scratch == 2) out += "[" + walk(other, 2) + "] ";
    if (n->scratch == 3) {
      trav_request inner{gcb_, other, -1, 0};
      sqltrav(&inner);
      sqltrav(&inner);
      // The inner walk stops after two visits with entries still on the shared stack. sqltxit
      // removes them; without it the next outer call would find the inner walk's entries on top.
      sqltxit(gcb_);
    }
  }
  EXPECT_EQ(out, "1 2 [51^ 52^ 50^] 3 1^ ");
  EXPECT_EQ(gcb_->ts.top, -1);
}

TEST_F(Walk, DeepTreeWalksWithoutRecursion) {
  // Far above the initial capacity of 30, so the stack must grow during the walk. The root is
  // level 0, which puts the leaf at level kDepth, while the visits number one more.
  constexpr int kDepth = 200000;
  sql_node* n = leaf(0);
  for (int i = 0; i < kDepth; ++i) n = make(kExpr, 1, {n});
  int visits = 0, leaf_level = -1;
  trav_request rq{gcb_, n, -1, 0};
  while (sql_node* v = sqltrav(&rq)) {
    ++visits;
    if (v->kind == NK_LITN) leaf_level = sqltlvl(gcb_);
  }
  EXPECT_EQ(visits, kDepth + 1);
  EXPECT_EQ(leaf_level, kDepth);
  EXPECT_GE(gcb_->ts.capacity, kDepth);
}

TEST_F(Walk, AncestorsThroughSqlupn) {
  sql_node* l = leaf(3);
  // The null first slot puts the leaf in slot 1, so the index checked below cannot pass by being a
  // default 0.
  sql_node* mid = make(kExpr, 2, {nullptr, l});
  sql_node* t = make(kExpr, 1, {mid});
  trav_request rq{gcb_, t, -1, 0};
  while (sql_node* n = sqltrav(&rq)) {
    if (n != l) continue;
    sql_node* a;
    int32_t idx;
    sqlupn(gcb_, 1, &a, &idx);
    EXPECT_EQ(a, mid);
    EXPECT_EQ(idx, 1);
    sqlupn(gcb_, 2, &a, &idx);
    EXPECT_EQ(a, t);
    // The leaf has two ancestors, so the third step goes past the root and must report null and -1
    // rather than read below the stack.
    sqlupn(gcb_, 3, &a, &idx);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(sqltlvl(gcb_), 2);
  }
}

}  // namespace
