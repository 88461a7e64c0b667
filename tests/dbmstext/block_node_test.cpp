// The temporary query node of one query block: what it holds while the block is written
// (a copy of the select list's columns with their marks, the other parts lent), the marks
// set on it again through the planner's services, and taking it apart so that the steps
// it was made from are left as they were.
#include <cstring>

#include "dbmstext/block_node.h"
#include "dbmstext/txt2.h"
#include "host/abi/m037_nodes.h"
#include "tests/dbmstext/dbmstext_support.h"

namespace {

using dbmstext_test::mark_calls;
using dbmstext_test::TextTest;

using BlockNode = TextTest;

TEST_F(BlockNode, HoldsTheBlocksPartsAndIsTakenApartLeavingTheStepsAsTheyWere) {
  sql_symbol* a = symbol(SYMK_A, "a", 1);
  sql_symbol* m = symbol(SYMK_M, "m", 2);
  sql_node* marked = sym(m, dbtext::kSymExpressionMark);
  sql_node* plain = sym(a);
  sql_node* computed = make(NK_AADD, {make(NK_LITN, {}), make(NK_LITN, {})});
  sql_node* list = make(NK_OBJ, {marked, computed, plain});
  sql_node* early = make(NK_ASGN, {sym(a), make(NK_LITN, {})});
  sql_node* object = make(NK_ASGN, {sym(m), make(NK_LITN, {})});
  sql_node* src = make(NK_SRC, {make(NK_OBJ, {}), make(NK_TABL, {})});
  sql_node* owner = make(NK_SORT, {list, src, nullptr, make(NK_ORDR, {}), nullptr, make(NK_ERLY, {early})});
  sql_node* uniq = make(NK_UNIQ, {make(NK_OBJ, {}), src, nullptr, nullptr, nullptr, nullptr, make(NK_OBJE, {object})});
  sql_node* first = make(NK_CEQ, {});
  sql_node* second = make(NK_CLT, {});
  sql_node* group_by = make(NK_GRP, {});
  sql_node* having = make(NK_CGT, {});

  // The conditions: none, one (the node is the condition itself), or several (the holder).
  const struct {
    int32_t conditions;
  } cases[] = {{0}, {1}, {2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conditions);
    sql_node* holder = make(NK_LAND, {});
    if (c.conditions >= 1) sqlset(gcb, holder, -1, first);
    if (c.conditions >= 2) sqlset(gcb, holder, -1, second);
    as_sym(marked)->flags = dbtext::kSymExpressionMark;
    mark_calls().clear();

    dbtext::block_parts parts;
    parts.list_owner = owner;
    parts.from = src;
    parts.conditions = holder;
    parts.group_by = group_by;
    parts.having = having;
    parts.lenders[0] = owner;
    parts.lenders[1] = uniq;
    sql_node* node = dbtext::make_block_node(gcb, parts);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->kind, NK_SLCT);
    // The columns are the block's own copies, with the marks they had; other items are lent.
    sql_node* copy = dbtext::kid(node, dbtext::BLOCK_LIST);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, list);
    ASSERT_EQ(dbtext::kid_count(copy), 3);
    EXPECT_NE(dbtext::kid(copy, 0), marked);
    EXPECT_EQ(as_sym(dbtext::kid(copy, 0))->symbol, m);
    EXPECT_EQ(as_sym(dbtext::kid(copy, 0))->flags & dbtext::kSymExpressionMark, dbtext::kSymExpressionMark);
    EXPECT_EQ(dbtext::kid(copy, 1), computed);
    EXPECT_NE(dbtext::kid(copy, 2), plain);
    EXPECT_EQ(as_sym(dbtext::kid(copy, 2))->symbol, a);
    // The owner's list gives its marks up to the copy.
    ASSERT_EQ(mark_calls().size(), 1u);
    EXPECT_EQ(mark_calls()[0].service, 'r');
    EXPECT_EQ(mark_calls()[0].node, owner);
    EXPECT_EQ(as_sym(marked)->flags & dbtext::kSymExpressionMark, 0u);
    EXPECT_EQ(dbtext::kid(node, dbtext::BLOCK_FROM), src);
    sql_node* where = dbtext::kid(node, dbtext::BLOCK_WHERE);
    sql_node* expected = c.conditions == 0 ? nullptr : c.conditions == 1 ? first : holder;
    EXPECT_EQ(where, expected);
    EXPECT_EQ(dbtext::kid(node, dbtext::BLOCK_GROUP_BY), group_by);
    EXPECT_EQ(dbtext::kid(node, dbtext::BLOCK_HAVING), having);
    // Both lenders' evaluation lists are seen through the node.
    ASSERT_NE(dbtext::kid(node, 5), nullptr);
    EXPECT_EQ(dbtext::kid(dbtext::kid(node, 5), 0), early);
    ASSERT_NE(dbtext::kid(node, 6), nullptr);
    EXPECT_EQ(dbtext::kid(dbtext::kid(node, 6), 0), object);

    dbtext::free_block_node(gcb, &node);
    EXPECT_EQ(node, nullptr);
    // Everything lent is where it was.
    ASSERT_EQ(dbtext::kid_count(list), 3);
    EXPECT_EQ(dbtext::kid(list, 0), marked);
    EXPECT_EQ(dbtext::kid(list, 1), computed);
    EXPECT_EQ(dbtext::kid(list, 2), plain);
    EXPECT_EQ(dbtext::kid_count(computed), 2);
    EXPECT_EQ(dbtext::kid(owner, 1), src);
    EXPECT_EQ(dbtext::kid(dbtext::kid(owner, 5), 0), early);
    EXPECT_EQ(dbtext::kid(dbtext::kid(uniq, 6), 0), object);
    EXPECT_EQ(dbtext::kid_count(holder), c.conditions);
    EXPECT_EQ(early->kind, NK_ASGN);
  }
  // A step without evaluation lists lends none; an owner without a select list gives none.
  dbtext::block_parts bare;
  bare.from = src;
  sql_node* node = dbtext::make_block_node(gcb, bare);
  EXPECT_EQ(dbtext::kid(node, dbtext::BLOCK_LIST), nullptr);
  EXPECT_EQ(dbtext::kid(node, 5), nullptr);
  dbtext::free_block_node(gcb, &node);
  EXPECT_EQ(node, nullptr);
}

TEST_F(BlockNode, MarksAreSetAgainWithTheOrderByHungOnTheNodeForTheAliasLinks) {
  sql_node* order_by = make(NK_ORDR, {});
  dbtext::block_parts parts;
  parts.list_owner = make(NK_FIL, {make(NK_OBJ, {}), make(NK_SRC, {})});
  parts.from = dbtext::kid(parts.list_owner, 1);
  sql_node* node = dbtext::make_block_node(gcb, parts);
  const int32_t children = dbtext::kid_count(node);
  mark_calls().clear();
  EXPECT_EQ(dbtext::mark_block_node(gcb, node, order_by), 0);
  ASSERT_EQ(mark_calls().size(), 3u);
  EXPECT_EQ(mark_calls()[0].service, 'e');
  EXPECT_EQ(mark_calls()[0].node, node);
  EXPECT_EQ(mark_calls()[0].children, children);
  EXPECT_EQ(mark_calls()[1].service, 'c');
  EXPECT_EQ(mark_calls()[1].children, children + 1);
  EXPECT_EQ(mark_calls()[2].service, 'v');
  EXPECT_EQ(mark_calls()[2].children, children + 1);
  // Taken off again.
  EXPECT_EQ(dbtext::kid_count(node), children);
  // Without an ORDER BY nothing is hung on the node; when the expression marks cannot be
  // set (out of memory) the links are not touched and the code comes back.
  mark_calls().clear();
  EXPECT_EQ(dbtext::mark_block_node(gcb, node, nullptr), 0);
  EXPECT_EQ(mark_calls()[1].children, children);
  mark_calls().clear();
  dbmstext_test::sqlsexp_answer() = static_cast<int32_t>(0x80000803u);
  EXPECT_EQ(dbtext::mark_block_node(gcb, node, order_by), static_cast<int32_t>(0x80000803u));
  EXPECT_EQ(mark_calls().size(), 1u);
  dbtext::free_block_node(gcb, &node);
}

}  // namespace
