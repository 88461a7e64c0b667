// The data-flow rewrite and plan building of a one-table SELECT: the filter over the
// table scan, the scan's column demand, the calculated items placed before or after
// the WHERE, the steps' rows and bindings, and the installers called last.
#include <string>

#include "records/qxst.h"
#include "planner/sqlbbnd.h"
#include "planner/sqlbld.h"
#include "planner/sqlcarg.h"
#include "planner/sqldfl.h"
#include "semantic/rslv_later.h"
#include "pushdown/sqlphvs.h"
#include "records/view_assoc.h"
#include "records/sqlgcb.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::on_sqwget;
using planner_test::on_sqlsetx;
using planner_test::on_sqlgetx;
using planner_test::on_sqxstep;
// Literals are the only constants these trees hold.
int32_t on_sqlcexp(sql_node* n) { return n != nullptr && (n->kind == NK_LITN || n->kind == NK_LITC) ? 1 : 0; }
std::vector<std::string>* g_installed = nullptr;
void install(sql_node* node) { g_installed->emplace_back(qx_step(node)->name, 4); }

class PlanBuild : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    hook(477, 40, reinterpret_cast<void*>(&on_sqlsetx));
    hook(477, 29, reinterpret_cast<void*>(&on_sqlgetx));
    hook(477, 20, reinterpret_cast<void*>(&on_sqxstep));
    hook(477, 22, reinterpret_cast<void*>(&on_sqlcexp));
    g_installed = &installed;
    for (int i = 0; i < kOpInstallers; ++i) gcb->op_installers[i] = &install;
    gcb->opts.long_list_threshold = 200;  // as procedure initialisation sets it
  }
  sql_symbol* symbol(uint16_t kind, const char* name, uint16_t type, uint16_t length) {
    return planner_test::make_symbol(gcb, kind, name, type, length);
  }
  sql_node* sym(sql_symbol* s) {
    sql_node* n = sqlaloc(gcb, NK_SYM);
    as_sym(n)->symbol = s;
    n->type = static_cast<int16_t>(s->type == 2 ? s->length : -8);
    return n;
  }
  std::vector<std::string> installed;
};

TEST_F(PlanBuild, OneTableSelectWithWhereAndCalculatedColumns) {
  // SELECT b, a + 1 AS d, CALCULATED d * 2 AS e FROM t WHERE CALCULATED d > 2 (c unused).
  sql_symbol* a = symbol(SYMK_V, "a", 1, 8);
  sql_symbol* b = symbol(SYMK_V, "b", 2, 8);
  sql_symbol* d = symbol(SYMK_A, "d", 1, 8);
  sql_symbol* e = symbol(SYMK_A, "e", 1, 8);
  sql_node* d_def = node(NK_ASGN, {sym(d), node(NK_AADD, {sym(a), litn(1)})});
  sql_node* e_def = node(NK_ASGN, {sym(e), node(NK_AMUL, {sym(d), litn(2)})});
  sql_node* d_expr = d_def->child[1];
  sql_node* e_expr = e_def->child[1];
  d->owner = d_expr;
  e->owner = e_expr;
  sql_node* where_d = sym(d);
  sql_node* block = node(NK_SLCT, {node(NK_OBJ, {sym(b), d_def, e_def}), sqlaloc(gcb, NK_TABL),
                                   node(NK_CGT, {where_d, litn(2)})});
  sql_node* stmt = node(NK_SSEL, {block});
  gcb->current_stmt = stmt;

  ASSERT_EQ(sqldfl_query(gcb, block), 1);
  EXPECT_EQ(block->kind, NK_FIL);
  sql_node* scan = block->child[1];
  ASSERT_EQ(scan->kind, NK_SRC);
  EXPECT_EQ(scan->child[1]->kind, NK_TABL);
  // Column demand: b and a, in first-use order.
  ASSERT_EQ(scan->child[0]->count, 2);
  EXPECT_EQ(as_sym(scan->child[0]->child[0])->symbol, b);
  EXPECT_EQ(as_sym(scan->child[0]->child[1])->symbol, a);
  // d is used by the WHERE: evaluated before it; e after.
  ASSERT_NE(block->child[5], nullptr);
  EXPECT_EQ(block->child[5]->child[0]->child[1], d_expr);
  ASSERT_NE(block->child[6], nullptr);
  EXPECT_EQ(block->child[6]->child[0]->child[1], e_expr);
  EXPECT_EQ(block->child[0]->child[1]->kind, NK_SYM);

  ASSERT_EQ(sqlbld_query(gcb, stmt), 1);
  QxSt* result = qx_step(stmt);
  QxSt* fil = qx_step(block);
  QxSt* src = qx_step(scan);
  EXPECT_EQ(std::string(result->name, 8), std::string("sqxslct\0", 8));
  EXPECT_EQ(fil->parent, result);
  EXPECT_EQ(src->parent, fil);
  // The scan's row: b (8 characters) then a on an 8-byte boundary.
  ASSERT_EQ(src->produced_count, 2);
  EXPECT_EQ(src->produced[1].offset, 8);
  EXPECT_EQ(src->row_length, 16);
  // The filter's work area holds d then e; its row takes b from the scan and d, e from it.
  ASSERT_EQ(fil->computed_count, 2);
  EXPECT_EQ(fil->computed[1].symbol, e);
  EXPECT_NE(fil->rows[0], nullptr);
  ASSERT_EQ(fil->produced_count, 3);
  EXPECT_EQ(fil->produced[0].source_row, 1);
  EXPECT_EQ(fil->produced[1].source_row, 0);
  EXPECT_EQ(fil->produced[2].source_offset, fil->computed[1].offset);
  EXPECT_EQ(as_sym(where_d)->row, 0);
  EXPECT_EQ(as_sym(d_expr->child[0])->row, 1);
  EXPECT_EQ(as_sym(d_expr->child[0])->offset, 8);
  EXPECT_EQ(installed.size(), 3u);
  EXPECT_EQ(record.count(286), 0);
}

// Reshaped queries: the kinds of a step chain, outermost first, following child 1 (and
// member `side` of a FROM list).
std::string chain(sql_node* n) {
  std::string out;
  while (n != nullptr) {
    out += std::string(n->kind == NK_SRC ? "SRC" : n->kind == NK_FIL ? "FIL" : n->kind == NK_JOIN ? "JOIN"
                       : n->kind == NK_UNIQ ? "UNIQ" : n->kind == NK_SORT ? "SORT" : n->kind == NK_UALL ? "UALL"
                       : n->kind == NK_OTRJ ? "OTRJ" : n->kind == NK_XCPT ? "XCPT" : "?");
    sql_node* in = n->count > 1 ? n->child[1] : nullptr;
    if (in != nullptr && in->kind == NK_FROM) {
      out += "(";
      for (int32_t i = 0; i < in->count; ++i) out += (i ? "," : "") + chain(in->child[i]);
      return out + ")";
    }
    if (in == nullptr || !kind_in(in->kind, NK_STLO, NK_STHI)) return out;
    out += ">";
    n = in;
  }
  return out;
}

const char* on_sqlcode(SQLGCB*, int32_t kind) { return kind == NK_SUBC ? "SUBC" : "AGGR"; }

class PlanShapes : public PlanBuild {
 protected:
  void SetUp() override {
    PlanBuild::SetUp();
    hook(53, 4, reinterpret_cast<void*>(&on_sqlcode));
  }
  sql_node* tabl(int32_t number) {
    sql_node* t = sqlaloc(gcb, NK_TABL);
    xowxtgs(&t->tags, number);
    return t;
  }
  sql_symbol* col(const char* name, int32_t table, uint16_t type = 1) {
    sql_symbol* s = symbol(SYMK_V, name, type, 8);
    xowxtgs(&s->tags, table);
    return s;
  }
  std::vector<sql_symbol*> listed(sql_node* step) {
    std::vector<sql_symbol*> out;
    for (int32_t i = 0; step->child[0] != nullptr && i < step->child[0]->count; ++i)
      out.push_back(as_sym(step->child[0]->child[i])->symbol);
    return out;
  }
  std::string op(sql_node* n) { return std::string(qx_step(n)->name, strnlen(qx_step(n)->name, 8)); }
};

TEST_F(PlanShapes, OuterJoinKeepsItsStepAndMovesTheJoinTag) {
  sql_symbol* a1 = col("a", 1);
  sql_symbol* a2 = col("a", 2);
  sql_node* tag = sqlaloc(gcb, NK_JTAG);
  // Sizes: the first table's exact count, the second's estimate.
  sql_node* t1 = tabl(1);
  sql_node* t2 = tabl(2);
  as_tabl(t1)->ref = table(1);
  as_tabl(t1)->ref->row_count = 1000;
  as_tabl(t2)->ref = table(2);
  as_tabl(t2)->ref->row_count = -1;
  as_tabl(t2)->ref->row_estimate = 50;
  sql_node* otrj = node(NK_OTRJ, {nullptr, node(NK_FROM, {t1, t2}), node(NK_CEQ, {sym(a1), sym(a2)}), tag});
  sql_node* block = node(NK_SLCT, {node(NK_OBJ, {sym(a1)}), otrj});
  sql_node* stmt = node(NK_SSEL, {block});
  ASSERT_EQ(sqldfl_query(gcb, block), 1);
  // The block's filter adds nothing: the outer join takes its place and its select list.
  EXPECT_EQ(chain(block), "OTRJ(SRC,SRC)");
  EXPECT_EQ(block->child[3], nullptr);
  EXPECT_EQ(block->child[4], tag);
  EXPECT_EQ(listed(block), (std::vector<sql_symbol*>{a1}));
  EXPECT_EQ(listed(block->child[1]->child[1]), (std::vector<sql_symbol*>{a2}));
  ASSERT_EQ(sqlbld_query(gcb, stmt), 1);
  EXPECT_EQ(op(block), "sqxjsl");
  EXPECT_EQ(qx_step(block->child[1]->child[0])->est_rows, 1000.0);
  EXPECT_EQ(qx_step(block->child[1]->child[1])->est_rows, 50.0);
  EXPECT_DOUBLE_EQ(qx_step(block)->est_rows, 5000.0);  // its ON condition keeps a tenth
}

TEST_F(PlanShapes, OrderByAnUnselectedColumn) {
  struct Case {
    bool distinct;
    const char* shape;
    int32_t message;
    uint32_t status;
  };
  for (const Case& c : {Case{false, "SORT>SRC", 98, 0}, Case{true, "SORT>UNIQ>SRC", 124, SQ_NOTE}}) {
    SCOPED_TRACE(c.shape);
    record.messages.clear();
    gcb->status_flags = 0;
    sql_symbol* a = col("a", 1);
    sql_symbol* b = col("b", 1, 2);
    sql_node* block = node(c.distinct ? NK_SELU : NK_SLCT, {node(NK_OBJ, {sym(b)}), tabl(1)});
    xowxtgs(&block->tags, 1);  // as the tag-set pass leaves them
    sql_node* sort = node(NK_SORT, {node(NK_OBJ), block, nullptr, node(NK_ORDR, {node(NK_ASC, {sym(a)})})});
    gcb->current_stmt = node(NK_SSEL, {sort});
    sqldfr(gcb);
    EXPECT_EQ(chain(sort), c.shape);
    EXPECT_EQ(record.count(c.message), 1);
    EXPECT_EQ(gcb->status_flags, c.status);
    // The sort shows the selected column; its input also delivers the key.
    EXPECT_EQ(listed(sort), (std::vector<sql_symbol*>{b}));
    EXPECT_EQ(listed(sort->child[1]), (std::vector<sql_symbol*>{b, a}));
  }
}

TEST_F(PlanShapes, SetOperations) {
  // (t1 UNION t2) UNION t3: only the outer union removes duplicates.
  auto operand = [&](sql_symbol* s, int32_t t) { return node(NK_SLCT, {node(NK_OBJ, {sym(s)}), tabl(t)}); };
  auto column = [&](sql_symbol* target, sql_symbol* l, sql_symbol* r) {
    return node(NK_OBJ, {node(NK_ASGN, {sym(target), node(NK_SWIT, {sym(l), sym(r)})})});
  };
  sql_symbol* a1 = col("a", 1);
  sql_symbol* a2 = col("a", 2);
  sql_symbol* a3 = col("a", 3);
  sql_symbol* x = symbol(SYMK_A, "a", 1, 8);
  sql_symbol* y = symbol(SYMK_A, "a", 1, 8);
  sql_node* inner = node(NK_UNIO, {column(x, a1, a2), node(NK_FROM, {operand(a1, 1), operand(a2, 2)})});
  sql_node* top = node(NK_UNIO, {column(y, x, a3), node(NK_FROM, {inner, operand(a3, 3)})});
  x->owner = inner->child[0]->child[0]->child[1];  // a set-operation column is defined by its SWIT
  y->owner = top->child[0]->child[0]->child[1];
  sql_node* stmt = node(NK_SSEL, {top});
  ASSERT_EQ(sqldfl_query(gcb, top), 1);
  EXPECT_EQ(top->child[0]->child[0]->kind, NK_SYM);  // the definition moved to slot 6
  EXPECT_EQ(top->child[6]->kind, NK_OBJE);
  ASSERT_EQ(sqlbld_query(gcb, stmt), 1);
  EXPECT_EQ(chain(top), "UNIQ>UALL(UALL(SRC,SRC),SRC)");
  EXPECT_EQ(op(top), "sqxuniq");
  EXPECT_EQ(op(top->child[1]), "sqxuall");
  EXPECT_EQ(op(inner), "sqxuall");
}

TEST_F(PlanShapes, ExceptSortsBothInputsWithoutDuplicates) {
  sql_symbol* a1 = col("a", 1);
  sql_symbol* a2 = col("a", 2);
  sql_symbol* x = symbol(SYMK_A, "a", 1, 8);
  sql_node* swit = node(NK_SWIT, {sym(a1), sym(a2)});
  x->owner = swit;  // a set-operation column is defined by its SWIT
  sql_node* xcpt = node(NK_XCPT, {node(NK_OBJ, {node(NK_ASGN, {sym(x), swit})}),
                                  node(NK_FROM, {node(NK_SLCT, {node(NK_OBJ, {sym(a1)}), tabl(1)}),
                                                 node(NK_SLCT, {node(NK_OBJ, {sym(a2)}), tabl(2)})})});
  sql_node* stmt = node(NK_SSEL, {xcpt});
  ASSERT_EQ(sqldfl_query(gcb, xcpt), 1);
  ASSERT_EQ(sqlbld_query(gcb, stmt), 1);
  EXPECT_EQ(chain(xcpt), "XCPT(UNIQ>SRC,UNIQ>SRC)");
  EXPECT_EQ(qx_step(xcpt)->planner_flags & 0x20, 0x20u);
  for (int side = 0; side < 2; ++side) {
    sql_node* uniq = xcpt->child[1]->child[side];
    EXPECT_EQ(qx_step(uniq)->planner_flags & 0x100, 0x100u);
    EXPECT_EQ(as_sym(uniq->child[3]->child[0]->child[0])->symbol, side == 0 ? a1 : a2);
    EXPECT_EQ(qx_step(uniq)->est_rows, qx_step(uniq->child[1])->est_rows);
  }
}

TEST_F(PlanShapes, InlineViewOfOneTableMergesWithItsScan) {
  sql_symbol* b = col("b", 1, 2);
  sql_node* inner = node(NK_SLCT, {node(NK_OBJ, {sym(b)}), tabl(1)});
  sql_node* view = node(NK_ILVW, {node(NK_OBJ, {sym(b)}), inner});
  int marker = 0;
  view->extra = &marker;
  view_association assoc{};
  assoc.kind = NK_ILVW;
  assoc.node = view;
  assoc.name.alias_length = 1;
  assoc.name.alias[0] = 'V';
  gcb->view_list_head = &assoc;
  sql_node* block = node(NK_SLCT, {node(NK_OBJ, {sym(b)}), view});
  view->flags |= 0x80;
  ASSERT_EQ(sqldfl_query(gcb, block), 1);
  // The query, the view and the view's own block all merge with the scan; the query's
  // top step carries the association, without the extra word a top step gives up.
  EXPECT_EQ(chain(block), "SRC");
  EXPECT_EQ(block->flags & 0x80, 0x80u);
  EXPECT_EQ(block->extra, nullptr);
  EXPECT_EQ(assoc.node, block);
  EXPECT_EQ(assoc.skip, 0);
  gcb->view_list_head = nullptr;
}

TEST_F(PlanShapes, ViewAssociationsOfMergedSteps) {
  // Counting associations of kept and replaced, the replaced step's view-use flag, a free
  // input; the outputs start as the replaced step's flags.
  struct Case {
    const char* what;
    bool kept_counts, replaced_counts, replaced_view_use, input_free;
    int32_t result;
    bool kept_dropped, replaced_dropped;
    const char* replaced_goes;  // "kept", "input" or "-"
    uint32_t flags_out;
  };
  const Case cases[] = {
      {"neither", false, false, false, false, 0, false, false, "-", 0x80},
      {"both", true, true, false, false, 1, false, true, "-", 0x80},
      {"replaced, inline view over a free step", false, true, false, true, 1, false, false, "input", 0x0},
      {"replaced, input taken", false, true, false, false, 1, false, false, "kept", 0x80},
      {"kept, replaced is a view use", true, false, true, false, 1, true, false, "-", 0x180},
      {"kept", true, false, false, false, 1, false, false, "-", 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int kept_extra = 0, replaced_extra = 0, other = 0;
    sql_node* input = node(NK_SRC, {node(NK_OBJ), tabl(1)});
    if (!c.input_free) input->extra = &other;
    sql_node* kept = node(NK_FIL, {node(NK_OBJ)});
    sql_node* replaced = node(NK_FIL, {node(NK_OBJ), input});
    kept->extra = &kept_extra;
    replaced->extra = &replaced_extra;
    replaced->flags = 0x80 | (c.replaced_view_use ? 0x100 : 0);
    view_association k{}, r{};
    k.kind = r.kind = NK_ILVW;
    k.node = kept;
    r.node = replaced;
    k.name.name_length = c.kept_counts ? 1 : 0;
    r.name.alias_length = c.replaced_counts ? 1 : 0;
    k.next = &r;
    gcb->view_list_head = &k;
    uint32_t flags = 0;
    void* extra = nullptr;
    tagset_bits tags{};
    EXPECT_EQ(sqlphvs(gcb, kept, replaced, &flags, &extra, &tags), c.result);
    EXPECT_EQ(k.skip != 0, c.kept_dropped);
    EXPECT_EQ(r.skip != 0, c.replaced_dropped);
    if (std::string(c.replaced_goes) == "input") {
      EXPECT_EQ(r.node, input);
      EXPECT_EQ(input->extra, &replaced_extra);
      EXPECT_EQ(replaced->extra, nullptr);
    } else if (std::string(c.replaced_goes) == "kept") {
      EXPECT_EQ(r.node, kept);
      EXPECT_EQ(extra, &replaced_extra);
    }
    EXPECT_EQ(flags & 0x180, c.flags_out);
    gcb->view_list_head = nullptr;
  }
}

TEST_F(PlanBuild, TrailingEmptyChildrenAreDropped) {
  struct Case {
    const char* what;
    std::vector<bool> present;  // child i is a node (true) or null
    bool null_kind_last;        // the last child is a NULL-kind node
    int32_t count;
  };
  const Case cases[] = {
      {"nothing to drop", {true, true}, false, 2},
      {"trailing nulls", {true, true, false, false}, false, 2},
      {"a NULL-kind node ends it", {true, true, false, true}, true, 2},
      {"child 0 stays", {false, false}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sql_node* n = sqlaloc(gcb, NK_FIL);
    for (size_t i = 0; i < c.present.size(); ++i) {
      const bool last = i + 1 == c.present.size();
      sqlset(gcb, n, -1, c.present[i] ? sqlaloc(gcb, last && c.null_kind_last ? NK_NULL : NK_OBJ) : nullptr);
    }
    sqlcarg(n);
    EXPECT_EQ(n->count, c.count);
  }
}

TEST_F(PlanBuild, AStatementWithoutAQueryIsNotPlanned) {
  sql_node* stmt = node(NK_SSEL);
  EXPECT_EQ(sqlbld_query(gcb, stmt), 0);
  EXPECT_EQ(stmt->link, nullptr);
  EXPECT_TRUE(installed.empty());
}

}  // namespace
