// Node copies and deep copies: inline texts, deep and wide trees (children in continuation
// blocks), the saved statement tree that shares no node with the original, the constant
// test and the summary-statistics table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "driver/sqxdrv.h"
#include "driver/sqxnode.h"
#include "host/abi/m037_nodes.h"
#include "host/kernel/kernel.h"

namespace {

// Builds statement trees through one zeroed SQLGCB per test, copies or classifies them, and
// compares the results with the originals. The node, number and text helpers allocate from that
// shared gcb, so a tree is usable only between SetUp and TearDown. Copy tests judge a result in
// two ways: expect_same checks kinds and leaf values, while collect gathers node addresses so that
// two trees can be shown to be disjoint. Both helpers keep their own work list instead of
// recursing, because the trees here reach thousands of levels.
class TreeCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    gcb = static_cast<SQLGCB*>(std::calloc(1, sizeof(SQLGCB)));
    // Six bytes including the trailing blank are copied, without a terminator, before sqlinit
    // first sees the block.
    std::memcpy(gcb->tag, "ESDCB ", 6);
    gcb->source_track = &scanner;
    sqlinit(gcb);
    sqlsti(gcb);
  }
  void TearDown() override {
    // Both calls still take gcb, so they come before the free, in the reverse order of sqlsti and
    // sqlinit.
    sqlstt(gcb);
    sqlterm(gcb);
    std::free(gcb);
  }
  sql_node* node(int32_t kind) { return sqlaloc(gcb, kind); }
  sql_node* number(double v) {
    sql_node* n = node(K_LITN);
    as_litn(n)->value = v;
    return n;
  }
  sql_node* text(const char* t) {
    sql_node* n = node(K_LITC);
    sqlstxt(gcb, n, t, static_cast<int32_t>(std::strlen(t)));
    return n;
  }
  // Every node of a tree, continuation blocks included.
  void collect(sql_node* root, std::set<const void*>* out) {
    std::vector<sql_node*> todo{root};
    while (!todo.empty()) {
      sql_node* n = todo.back();
      todo.pop_back();
      if (n == nullptr) continue;
      out->insert(n);
      if (is_leaf(n)) continue;
      // The continuation word leads to a child block only above 15 children; at exactly 15 it can
      // hold the extra pointer that sqlsetx stores.
      for (sql_node* b = n->continuation; b != nullptr && n->count > 15; b = b->continuation) {
        out->insert(b);
        if (b->continuation == nullptr) break;
      }
      for (int32_t i = 0; i < n->count; ++i) todo.push_back(sqwget(n, i));
    }
  }
  // Same shape and leaf values.
  void expect_same(sql_node* a, sql_node* b) {
    std::vector<std::pair<sql_node*, sql_node*>> todo{{a, b}};
    while (!todo.empty()) {
      auto [x, y] = todo.back();
      todo.pop_back();
      // A null child must face a null child, so holes in a wide node have to survive the copy at
      // the same index.
      ASSERT_EQ(x == nullptr, y == nullptr);
      if (x == nullptr) continue;
      ASSERT_EQ(x->kind, y->kind);
      if (x->kind == K_LITN) {
        EXPECT_EQ(node_number(x), node_number(y));
      }
      if (x->kind == K_LITC) {
        // Texts are compared by length and bytes, since an inline text has a different address in
        // each node.
        EXPECT_EQ(std::string(node_text_pointer(x), node_text_length(x)),
                  std::string(node_text_pointer(y), node_text_length(y)));
      }
      if (is_leaf(x)) continue;
      for (int32_t i = 0; i < x->count; ++i) todo.push_back({sqwget(x, i), sqwget(y, i)});
    }
  }
  SQLGCB* gcb = nullptr;
  int scanner = 0;
};

TEST_F(TreeCopy, NodeCopyRepointsInlineText) {
  sql_node* a = text("short");
  ASSERT_TRUE(leaf_text_inline(a));
  sql_node* b = node(0);
  sqlcopo(a, b);
  // The pointer must lead into b itself; a plain byte copy would leave it aimed at the inline text
  // of a.
  EXPECT_EQ(node_text_pointer(b), as_text(b)->inline_text);
  EXPECT_EQ(std::string(node_text_pointer(b), 5), "short");
  // A text outside the node stays shared.
  std::string long_text(200, 'x');
  sql_node* c = text(long_text.c_str());
  ASSERT_FALSE(leaf_text_inline(c));
  sql_node* d = node(0);
  sqlcopo(c, d);
  EXPECT_EQ(node_text_pointer(d), node_text_pointer(c));
}

TEST_F(TreeCopy, DeepAndWideTrees) {
  // A chain 20000 levels deep: a recursive copy would exhaust the machine stack.
  sql_node* deep = node(K_FLST);
  sql_node* at = deep;
  // Each level holds the next one in slot 0 and its own number in slot 1, so the copy must return
  // to every level for a second child.
  for (int i = 0; i < 20000; ++i) {
    sql_node* next = node(280);
    sqlset(gcb, at, 0, next);
    sqlset(gcb, at, 1, number(i));
    at = next;
  }
  sqlset(gcb, at, 0, text("bottom"));
  // A node with 47 children, some of them null, in four blocks.
  sql_node* wide = node(K_FLST);
  // Children 3, 10, 17 and so on to 45 are null. The blocks hold 15 + 15 + 15 + 2 children, which
  // puts child 46 in slot 1 of the fourth block.
  for (int i = 0; i < 47; ++i) sqlset(gcb, wide, i, i % 7 == 3 ? nullptr : number(i));
  sqlset(gcb, wide, 46, deep);

  sql_node* holder = node(150);
  // Index -1 copies the node itself, whereas an index from 0 up picks one of its children; the
  // last argument is the slot of holder that receives the copy.
  sqlcpyt(gcb, wide, -1, holder, 2);
  sql_node* copy = holder->child[2];
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 47);
  expect_same(wide, copy);
  std::set<const void*> original, copied;
  collect(wide, &original);
  collect(copy, &copied);
  for (const void* p : copied) EXPECT_EQ(original.count(p), 0u);

  // Copying child 46 (through the continuation chain) into an occupied slot replaces it.
  sqlcpyt(gcb, wide, 46, holder, 2);
  ASSERT_NE(holder->child[2], nullptr);
  EXPECT_EQ(holder->child[2]->kind, K_FLST);
  expect_same(deep, holder->child[2]);
  // A null source empties the slot.
  sqlcpyt(gcb, wide, 3, holder, 2);
  EXPECT_EQ(holder->child[2], nullptr);
}

TEST_F(TreeCopy, ConcatenationGetsItsOwnWorkRecord) {
  sql_node* conc = node(K_CONC);
  conc->type = 20;
  conc->link = reinterpret_cast<void*>(0x1234);
  sqlset(gcb, conc, 0, text("a"));
  sql_node* holder = node(150);
  sqlcpyt(gcb, conc, -1, holder, 0);
  ASSERT_NE(holder->child[0], nullptr);
  EXPECT_NE(holder->child[0]->link, nullptr);
  // A K_CONC copy needs a link that is neither null nor the one of its source; the kind 122 node
  // below has its link cleared instead.
  EXPECT_NE(holder->child[0]->link, conc->link);
  sql_node* step = node(122);
  step->link = reinterpret_cast<void*>(0x1234);
  sqlcpyt(gcb, step, -1, holder, 1);
  EXPECT_EQ(holder->child[1]->link, nullptr);
}

TEST_F(TreeCopy, SavedTreeSharesNoNode) {
  sql_node* stmt = node(K_SCRE);
  sql_node* ctbl = node(K_CTBL);
  sqlset(gcb, stmt, 0, ctbl);
  sql_node* cas = node(K_CAS);
  sqlset(gcb, ctbl, 1, cas);
  sql_node* deep = cas;
  for (int i = 0; i < 5000; ++i) {  // far past any fixed stack of 256 levels
    sql_node* next = node(150);
    sqlset(gcb, deep, 0, next);
    deep = next;
  }
  // Slot 0 is filled first, and 40 children take three blocks (15 + 15 + 10), so the saved tree
  // needs continuation blocks at its deepest node.
  for (int i = 0; i < 40; ++i) sqlset(gcb, deep, i, number(i));  // and wide at the bottom
  gcb->current_stmt = stmt;
  ASSERT_EQ(save_tree(gcb), 0);
  ASSERT_NE(gcb->saved_tree, nullptr);
  expect_same(stmt, gcb->saved_tree);
  std::set<const void*> original, copied;
  collect(stmt, &original);
  collect(gcb->saved_tree, &copied);
  // Equal sizes together with no common address mean one new node for each original, continuation
  // blocks included.
  EXPECT_EQ(original.size(), copied.size());
  for (const void* p : copied) EXPECT_EQ(original.count(p), 0u);
}

TEST_F(TreeCopy, ConstantTest) {
  sql_node* sum = node(280);
  sqlset(gcb, sum, 0, number(1));
  sqlset(gcb, sum, 1, number(2));
  EXPECT_EQ(sqlcexp(sum), 1);
  sql_node* with_column = node(280);
  sqlset(gcb, with_column, 0, number(1));
  sqlset(gcb, with_column, 1, node(K_SYM));  // a SYM without an alias symbol is a column
  EXPECT_EQ(sqlcexp(with_column), 0);
  // Having no operands does not decide the result alone: kind 221 counts as constant, an empty
  // K_FLST does not.
  EXPECT_EQ(sqlcexp(node(221)), 1);  // an operator without operands
  EXPECT_EQ(sqlcexp(node(K_FLST)), 0);

  sql_symbol alias{};
  alias.kind = SYMK_A;
  // The symbol leads to the constant sum built above, so the test has to follow the owner to
  // answer 1.
  alias.owner = sum;
  sql_node* sym = node(K_SYM);
  as_sym(sym)->symbol = &alias;
  EXPECT_EQ(sqlcexp(sym), 1);
  EXPECT_EQ(walk_syma(sym), sum);

  // Here constant operands are not enough: the two must also be equal. 1 and 1.0 match, "A"
  // matches "A   " because trailing blanks do not count, and a column operand gives 0.
  auto swit = [&](sql_node* a, sql_node* b) {
    sql_node* s = node(K_SWIT);
    sqlset(gcb, s, 0, a);
    sqlset(gcb, s, 1, b);
    return sqlcexp(s);
  };
  EXPECT_EQ(swit(number(1), number(1.0)), 1);
  EXPECT_EQ(swit(number(1), number(2)), 0);
  EXPECT_EQ(swit(text("A"), text("A   ")), 1);
  EXPECT_EQ(swit(text("A"), text("B")), 0);
  EXPECT_EQ(swit(number(1), node(K_SYM)), 0);
}

TEST_F(TreeCopy, SummaryStatistics) {
  // Slot 0 holds the function name and slot 1 the argument; a third child makes it a call with two
  // arguments, which is no summary statistic even for MEAN.
  auto call = [&](const char* name, sql_node* argument, sql_node* third = nullptr) {
    sql_node* f = node(K_FLST);
    sql_node* n = node(K_FUNC);
    leaf_set_name(n, name, static_cast<int32_t>(std::strlen(name)));
    sqlset(gcb, f, 0, n);
    sqlset(gcb, f, 1, argument);
    if (third) sqlset(gcb, f, 2, third);
    return f;
  };
  EXPECT_EQ(sqlstat(call("COUNT", node(K_STAR))), 0);
  EXPECT_EQ(sqlstat(call("COUNT", number(1))), 257);
  // The code is built from two bytes: 1539 is 6 * 256 + 3 and AVG gives 5 * 256 + 3 = 1283, so the
  // two names differ in the high byte and share the low one.
  EXPECT_EQ(sqlstat(call("MEAN", number(1))), 1539);
  EXPECT_EQ(sqlstat(call("AVG", number(1))), (5 << 8) | 3);
  EXPECT_EQ(sqlstat(call("SUMWGT", number(1))), (19 << 8) | 16);
  EXPECT_EQ(sqlstat(call("MEAN", number(1), number(2))), -1);
  EXPECT_EQ(sqlstat(call("SQRT", number(1))), -1);
  EXPECT_EQ(sqlstat(node(K_FLST)), -1);
  ASSERT_NE(sqlstnm(1539), nullptr);
  // Names in the table are blank padded to eight characters, so exactly eight bytes are compared.
  EXPECT_EQ(std::string(sqlstnm(1539)->name, 8), "MEAN    ");
  EXPECT_EQ(std::string(sqlstnm(1283)->name, 8), "AVG     ");
  EXPECT_EQ(sqlstnm(99), nullptr);
  EXPECT_EQ(sqlstss(1539), 224);
  EXPECT_EQ(sqlstss(0), 1);
}

}  // namespace
