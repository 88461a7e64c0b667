// Buffer binding: collapsing sums and products, parent links and work records, and the
// row and offset every column reference of a one-table and a two-table plan receives.
#include "records/qxst.h"
#include "driver/sqxinterp.h"
#include "planner/sqlbbnd.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::on_sqwget;
using planner_test::on_sqlsetx;
using planner_test::on_sqlgetx;
// The driver's tree services, which this test's module reaches through its stubs.

class Binding : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    hook(477, 40, reinterpret_cast<void*>(&on_sqlsetx));
    hook(477, 29, reinterpret_cast<void*>(&on_sqlgetx));
  }
  // Each call makes a fresh node, so several references can share one symbol. Row and offset
  // belong to the node, which lets a test check every reference on its own.
  sql_node* sym(sql_symbol* s, int16_t type = -8) {
    sql_node* n = sqlaloc(gcb, NK_SYM);
    as_sym(n)->symbol = s;
    n->type = type;
    return n;
  }
  // The name must fit the symbol's name array. Every symbol gets its own number, even when two
  // share a name.
  sql_symbol* symbol(const char* name) {
    auto* s = static_cast<sql_symbol*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(sql_symbol)));
    std::memset(s, 0, sizeof *s);
    s->kind = SYMK_V;
    s->name_length = static_cast<uint16_t>(std::strlen(name));
    std::memcpy(s->name, name, s->name_length);
    s->number = ++numbers;
    return s;
  }
  // A step record hung on the node, producing the given symbols at 8-byte offsets.
  QxSt* step(sql_node* n, std::vector<sql_symbol*> produced) {
    auto* st = static_cast<QxSt*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(QxSt)));
    std::memset(st, 0, sizeof *st);
    std::memcpy(st->tag, "QxSt", 4);
    st->gcb = gcb;
    // A step node keeps its step record in link, the field where an expression node keeps its
    // parent. Passes that set parents must therefore leave the link of such a node alone.
    n->link = st;
    // With no produced symbols the array stays null and the count 0, both from the memset above.
    if (!produced.empty()) {
      st->produced = static_cast<step_column*>(
          qen::host::pool_alloc(gcb->stmt_pool, sizeof(step_column) * produced.size()));
      std::memset(st->produced, 0, sizeof(step_column) * produced.size());
      for (size_t i = 0; i < produced.size(); ++i) {
        st->produced[i].symbol = produced[i];
        // For step(scan, {y, x}) this puts y at offset 0 and x at offset 8; the binding tests
        // expect these numbers back in the column references.
        st->produced[i].offset = static_cast<int32_t>(8 * i);
        st->produced[i].length = 8;
        st->produced[i].type = 1;
      }
      st->produced_count = static_cast<int32_t>(produced.size());
    }
    return st;
  }
  int32_t numbers = 0;
};

TEST_F(Binding, CollapseSumsAndProducts) {
  sql_node* a = litn(1);
  sql_node* b = litn(2);
  sql_node* c = litn(3);
  sql_node* d = litn(4);
  // 1 + (2 + (3 + 4)): both inner sums dissolve into the outer one, which ends with four terms in
  // their original order.
  sql_node* sum = node(NK_AADD, {a, node(NK_AADD, {b, node(NK_AADD, {c, d})})});
  collapse(gcb, sum);
  ASSERT_EQ(sum->count, 4);
  EXPECT_EQ(sum->child[0], a);
  EXPECT_EQ(sum->child[1], b);
  EXPECT_EQ(sum->child[2], c);
  EXPECT_EQ(sum->child[3], d);
  // A term that moves up must also point to its new parent, because the inner sum it came from is
  // no longer in the tree.
  EXPECT_EQ(c->link, sum);

  // Here nested products stand on both sides, so operands are spliced in from the first child as
  // well as from the last.
  sql_node* product = node(NK_AMUL, {node(NK_AMUL, {litn(1), litn(2)}), node(NK_AMUL, {litn(3), litn(4)})});
  collapse(gcb, product);
  EXPECT_EQ(product->count, 4);

  // Subtraction cannot be flattened: 1 - (2 - 3) is 2, while 1 - 2 - 3 is -4.
  sql_node* inner = node(NK_ASUB, {litn(2), litn(3)});
  sql_node* difference = node(NK_ASUB, {litn(1), inner});
  collapse(gcb, difference);  // not a sum: untouched
  EXPECT_EQ(difference->count, 2);
  EXPECT_EQ(difference->child[1], inner);

  // A sum mixed with a product keeps the product as one term.
  sql_node* mixed = node(NK_AADD, {litn(1), node(NK_AMUL, {litn(2), litn(3)})});
  collapse(gcb, mixed);
  ASSERT_EQ(mixed->count, 2);
  EXPECT_EQ(mixed->child[1]->kind, NK_AMUL);
}

TEST_F(Binding, ExpressionParentsAndWorkRecords) {
  sql_node* x = litc("abc");
  sql_node* conc = node(NK_CONC, {x, litc("de")});
  // The result length, 3 + 2 characters for "abc" and "de", which is expected back as the capacity
  // of the work record.
  conc->type = 5;
  sql_node* like = node(NK_LIKE, {conc, litc("a%")});
  sql_node* when = node(NK_WHEN, {like, litn(1)});
  // The first operand of the CASE is null, so the walk has to step over empty child slots.
  sql_node* root = node(NK_CASE, {nullptr, when});
  EXPECT_EQ(sqlpbex(gcb, root), 0);
  EXPECT_EQ(root->link, nullptr);
  EXPECT_EQ(when->link, root);
  EXPECT_EQ(like->link, when);
  EXPECT_EQ(x->link, conc);
  auto* tw = static_cast<text_work*>(on_sqlgetx(conc));
  ASSERT_NE(tw, nullptr);
  // For a concatenation the parent is checked in its work record, not in the node's link as for
  // the nodes above.
  EXPECT_EQ(tw->parent, like);
  EXPECT_EQ(tw->capacity, 5);
  auto* lw = static_cast<like_work*>(on_sqlgetx(like));
  ASSERT_NE(lw, nullptr);
  EXPECT_EQ(lw->literal, 1);
  // The length counts the wildcard: "a%" has two characters.
  EXPECT_EQ(lw->pattern_length, 2);
  EXPECT_NE(on_sqlgetx(root), nullptr);
}

TEST_F(Binding, OneTableSelectBindsEveryColumn) {
  // SELECT x, x * 2 FROM t WHERE y > 1: a select-result step over a table scan.
  sql_symbol* x = symbol("X");
  sql_symbol* y = symbol("Y");
  sql_node* x1 = sym(x);
  sql_node* x2 = sym(x);
  sql_node* y1 = sym(y);
  sql_node* select_list = node(NK_OBJ, {x1, node(NK_AMUL, {x2, litn(2)})});
  sql_node* scan = node(NK_SRC, {node(NK_OBJ, {sym(x), sym(y)}), sqlaloc(gcb, NK_TABL)});
  sql_node* where = node(NK_CGT, {y1, litn(1)});
  sql_node* top = node(NK_SLCT, {select_list, scan, where});
  QxSt* top_step = step(top, {});
  // The scan produces y before x, the reverse of its select list. The offsets expected below, 8
  // for x and 0 for y, thus show that binding follows the produced columns and not the list order.
  QxSt* scan_step = step(scan, {y, x});
  gcb->current_stmt = top;
  EXPECT_EQ(sqlpbuf(gcb), 0);
  EXPECT_EQ(top_step->step_number, 1);
  EXPECT_EQ(scan_step->step_number, 2);
  // Steps are numbered from the top down, and the top step also records the highest number beneath
  // it, here that of the scan.
  EXPECT_EQ(top_step->last_step_number, 2);
  EXPECT_EQ(scan_step->parent, top_step);
  EXPECT_EQ(scan_step->plan_node, scan);
  // Row 1 stands for the step's first input. Both references to x get the same place, although x2
  // sits inside the product.
  EXPECT_EQ(as_sym(x1)->row, 1);
  EXPECT_EQ(as_sym(x1)->offset, 8);
  EXPECT_EQ(as_sym(x2)->offset, 8);
  EXPECT_EQ(as_sym(y1)->row, 1);
  EXPECT_EQ(as_sym(y1)->offset, 0);
  EXPECT_EQ(as_sym(y1)->type_code, 1);
  EXPECT_EQ(y1->link, where);
  EXPECT_EQ(record.count(286), 0);
}

TEST_F(Binding, JoinInputsAndMissingColumns) {
  sql_symbol* a = symbol("A");
  sql_symbol* b = symbol("B");
  sql_symbol* c = symbol("C");
  sql_node* left = node(NK_SRC, {node(NK_OBJ), sqlaloc(gcb, NK_TABL)});
  sql_node* right = node(NK_SRC, {node(NK_OBJ), sqlaloc(gcb, NK_TABL)});
  // Both inputs deliver their column at offset 0, so only the row, 1 for left and 2 for right,
  // tells A and B apart.
  step(left, {a});
  step(right, {b});
  sql_node* ra = sym(a);
  sql_node* rb = sym(b);
  sql_node* rc = sym(c);
  sql_node* join = node(NK_JOIN, {node(NK_OBJ, {ra, rb}), node(NK_FROM, {left, right}), node(NK_CEQ, {rc, litn(1)})});
  QxSt* js = step(join, {});
  // C is the join's own computed column.
  js->computed = static_cast<step_column*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(step_column)));
  std::memset(js->computed, 0, sizeof(step_column));
  js->computed->symbol = c;
  js->computed->offset = 16;
  js->computed->length = 8;
  js->computed->type = 1;
  js->computed_count = 1;
  gcb->current_stmt = join;
  EXPECT_EQ(sqlpbuf(gcb), 0);
  EXPECT_EQ(as_sym(ra)->row, 1);
  EXPECT_EQ(as_sym(rb)->row, 2);
  // Row 0 means the step's own computed columns rather than an input, and the offset 16 comes from
  // the computed entry set up above.
  EXPECT_EQ(as_sym(rc)->row, 0);
  EXPECT_EQ(as_sym(rc)->offset, 16);

  // A column no input delivers is reported, and binding goes on.
  sql_node* lost = sym(symbol("LOST"));
  // This reference follows the lost one in the select list, so its row of 1 below proves that
  // binding did not stop at the error.
  sql_node* found = sym(a);
  sql_node* top = node(NK_SLCT, {node(NK_OBJ, {lost, found}), node(NK_SRC, {node(NK_OBJ), sqlaloc(gcb, NK_TABL)})});
  step(top, {});
  step(top->child[1], {a});
  gcb->current_stmt = top;
  EXPECT_NE(sqlpbuf(gcb), 0);
  EXPECT_EQ(record.count(286), 1);
  EXPECT_EQ(as_sym(found)->row, 1);
}

TEST_F(Binding, CalculatedItemsAreFoundThroughTheColumnsTheyName) {
  auto alias = [&](const char* name, sql_symbol* of) {
    sql_symbol* s = symbol(name);
    s->kind = SYMK_A;
    // An alias has a node as its owner, the expression that defines it, whereas the owner of the
    // SYMK_G symbol below is the symbol x itself.
    s->owner = sym(of);
    return s;
  };
  sql_symbol* x = symbol("X");
  sql_symbol* b = alias("B", x);
  sql_symbol* c = alias("C", b);  // C = B = X
  sql_symbol* g = symbol("G");
  g->kind = SYMK_G;
  g->owner = x;
  struct Case {
    const char* what;
    std::vector<sql_symbol*> produced;
    sql_symbol* wanted;
    int found;  // index into produced, -1 none
  };
  const Case cases[] = {
      {"an item defined through the wanted item", {x, c}, b, 1},
      {"an item defined by a produced column", {g, x}, b, 1},
      {"a plain column is not found through an item", {c}, x, -1},
      {"an item defined by a statistic: its owner", {x}, alias("D", g), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    sql_node* n = node(NK_FIL, {node(NK_OBJ)});
    QxSt* st = step(n, k.produced);
    // The result points into the step's produced array, so the check compares addresses. In the
    // first case B is wanted from {X, C}: C, defined as B, wins at index 1 over X, which B itself
    // names. In the last, D leads to G and G to its owner X, at index 0.
    step_column* d = symfind(n, k.wanted);
    EXPECT_EQ(d, k.found < 0 ? nullptr : &st->produced[k.found]);
  }
}

// A scalar subquery item as an operand: collapsing the sum around it and linking parents
// leave its link (its step record) alone, and the root of each select-list expression
// loses whatever link an earlier pass left in it, so evaluation stops there.
TEST_F(Binding, SubqueryOperandsKeepTheirStepAndRootsHaveNoParent) {
  sql_node* stale = litn(99);
  sql_node* in_sum = node(NK_SUBC);
  sql_node* in_conc = node(NK_SUBC);
  QxSt* sum_step = step(in_sum, {});
  QxSt* conc_step = step(in_conc, {});
  sql_node* sum = node(NK_AADD, {in_sum, node(NK_AADD, {litn(1), litn(2)})});
  sql_node* conc = node(NK_CONC, {litc("x"), in_conc});
  conc->type = 5;
  sql_node* call = node(NK_FLST, {name_leaf(NK_NAME, "UPCASE"), litc("y")});
  sql_node* product = node(NK_AMUL, {litn(2), node(NK_SUBC)});
  step(product->child[1], {});
  // Every root starts with a leftover parent. If binding kept it, evaluation would climb from the
  // root into an unrelated node.
  for (sql_node* root : {sum, conc, call, product}) root->link = stale;
  sql_node* top = node(NK_SLCT, {node(NK_OBJ, {sum, conc, call, product}), node(NK_SRC, {node(NK_OBJ), sqlaloc(gcb, NK_TABL)})});
  step(top, {});
  step(top->child[1], {});
  gcb->current_stmt = top;
  sqlpbuf(gcb);
  // in_sum, 1 and 2: the inner sum is merged, while the subquery item stays a single term with its
  // step record.
  ASSERT_EQ(sum->count, 3);
  EXPECT_EQ(in_sum->link, sum_step);
  EXPECT_EQ(in_conc->link, conc_step);
  EXPECT_EQ(sum->child[1]->link, sum);
  auto* tw = static_cast<text_work*>(on_sqlgetx(conc));
  ASSERT_NE(tw, nullptr);
  // The work record must not take over the stale link as parent either.
  EXPECT_EQ(tw->parent, nullptr);
  EXPECT_EQ(sum->link, nullptr);
  EXPECT_EQ(call->link, nullptr);
  EXPECT_EQ(product->link, nullptr);
  EXPECT_EQ(qx_step(product->child[1])->tag[0], 'Q');
}

TEST_F(Binding, AScanWithAWhereBindsNothingInsideIt) {
  // The scan's conditions are the host's to evaluate, by name; the step above binds.
  sql_symbol* x = symbol("X");
  sql_node* inside = sym(x);
  sql_node* product = node(NK_AMUL, {node(NK_AMUL, {inside, litn(2)}), litn(3)});
  sql_node* where = node(NK_CGT, {product, node(NK_CEQ, {name_leaf(NK_NAME, "X"), litn(1)})});
  // The scan carries conditions in two places, its third and fourth children, and both contain
  // references to x.
  sql_node* scan = node(NK_SRC, {node(NK_OBJ, {sym(x)}), sqlaloc(gcb, NK_TABL), where, node(NK_CEQ, {sym(x), litn(4)})});
  sql_node* above = sym(x);
  sql_node* top = node(NK_FIL, {node(NK_OBJ, {above}), scan});
  step(top, {x});
  step(scan, {x});
  gcb->current_stmt = top;
  EXPECT_EQ(sqlpbuf(gcb), 0);
  // Row and length stay 0 although the scan itself produces x, so the reference was not bound at
  // all.
  EXPECT_EQ(as_sym(inside)->row, 0);
  EXPECT_EQ(as_sym(inside)->length, 0);
  EXPECT_EQ(product->count, 2);  // not collapsed
  // The product's own parent is not set, unlike that of the leaf below it.
  EXPECT_EQ(product->link, nullptr);
  EXPECT_EQ(inside->link, product->child[0]);  // leaves still get their parent
  EXPECT_EQ(as_sym(above)->row, 1);
  // The filter's reference is bound to the scan as its first input, with the length of 8 that
  // step() gives each produced column.
  EXPECT_EQ(as_sym(above)->length, 8);
  EXPECT_EQ(record.count(286), 0);
}

}  // namespace
