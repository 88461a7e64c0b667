// Plan building on hand-built step trees: the produced row of a step (shared places of
// modified columns, alignment, widths, pass-through extras), its computed columns and
// work area, the operator of every kind, the statement step, sorts inserted for set
// operations, joins and grouped summaries, the remerge note, empty-result folding, the
// second walk, and the installers called only when every part succeeded.
#include <string>
#include <utility>

#include "records/qxst.h"
#include "host/abi/m203_dataset.h"
#include "planner/sqlbbnd.h"
#include "planner/sqlbld.h"
#include "records/join_keys.h"
#include "semantic/rslv_later.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::on_sqwget;
using planner_test::on_sqlsetx;
using planner_test::on_sqlgetx;
using planner_test::on_sqxstep;
// Constants: literals, and calculated items defined by one.
int32_t on_sqlcexp(sql_node* n) {
  while (n != nullptr && n->kind == NK_SYM && as_sym(n)->symbol != nullptr && as_sym(n)->symbol->kind == SYMK_A)
    n = static_cast<sql_node*>(as_sym(n)->symbol->owner);
  return n != nullptr && (n->kind == NK_LITN || n->kind == NK_LITC) ? 1 : 0;
}
const char* on_sqlcode(SQLGCB*, int32_t kind) {
  switch (kind) {
    case NK_VIEW: return "VIEW";
    case NK_ILVW: return "ILVW";
    case NK_SLCT: return "SLCT";
    case NK_SELU: return "SELU";
    case NK_FCAT: return "FCAT";
    default: return "?";
  }
}

// Every installer position has its own installer, which records its position.
std::vector<int>* g_installed = nullptr;
template <int I>
void installer(sql_node*) {
  g_installed->push_back(I);
}
template <int... I>
void fill_installers(SQLGCB* gcb, std::integer_sequence<int, I...>) {
  ((gcb->op_installers[I] = &installer<I>), ...);
}

class PlanSteps : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    hook(477, 40, reinterpret_cast<void*>(&on_sqlsetx));
    hook(477, 29, reinterpret_cast<void*>(&on_sqlgetx));
    hook(477, 20, reinterpret_cast<void*>(&on_sqxstep));
    hook(477, 22, reinterpret_cast<void*>(&on_sqlcexp));
    hook(53, 4, reinterpret_cast<void*>(&on_sqlcode));
    g_installed = &installed;
    fill_installers(gcb, std::make_integer_sequence<int, kOpInstallers>{});
  }
  sql_symbol* symbol(uint16_t kind, const char* name, uint16_t type, uint16_t length, int32_t table = 0) {
    sql_symbol* s = planner_test::make_symbol(gcb, kind, name, type, length);
    s->number = ++numbers;
    if (table > 0) xowxtgs(&s->tags, table);
    return s;
  }
  sql_symbol* col(const char* name, int32_t table, uint16_t type = 1) { return symbol(SYMK_V, name, type, 8, table); }
  // A modified column standing for `column`.
  sql_symbol* modified(const char* name, sql_symbol* column) {
    sql_symbol* m = symbol(SYMK_M, name, column->type, column->length);
    m->word3 = sym(column);
    return m;
  }
  sql_node* sym(sql_symbol* s) {
    sql_node* n = sqlaloc(gcb, NK_SYM);
    as_sym(n)->symbol = s;
    n->type = static_cast<int16_t>(s->type == 2 ? s->length : -8);
    n->tags = s->tags;
    return n;
  }
  sql_node* list(std::vector<sql_symbol*> symbols) {
    sql_node* l = node(NK_OBJ);
    for (sql_symbol* s : symbols) sqlset(gcb, l, -1, sym(s));
    return l;
  }
  sql_node* tabl(int32_t number) {
    sql_node* t = sqlaloc(gcb, NK_TABL);
    xowxtgs(&t->tags, number);
    return t;
  }
  sql_node* scan(std::vector<sql_symbol*> symbols, int32_t table, sql_node* where = nullptr) {
    sql_node* s = node(NK_SRC, {list(std::move(symbols)), tabl(table)});
    if (where != nullptr) sqlset(gcb, s, 2, where);
    s->tags = tags_of({table});
    return s;
  }
  // A step of `kind` over `input` (a step, or a FROM list) producing `symbols`.
  sql_node* step(uint16_t kind, std::vector<sql_symbol*> symbols, sql_node* input, sql_node* where = nullptr) {
    sql_node* s = node(kind, {list(std::move(symbols)), input});
    if (where != nullptr) sqlset(gcb, s, 2, where);
    if (input != nullptr) s->tags = input->tags;
    return s;
  }
  sql_node* from(sql_node* left, sql_node* right) {
    sql_node* f = node(NK_FROM, {left, right});
    f->tags = left->tags;
    xowxtgu(&f->tags, &right->tags);
    return f;
  }
  // A set-operation column: an A symbol defined by a SWIT of the two operands.
  sql_symbol* setop_column(sql_node* left, sql_node* right) {
    sql_symbol* x = symbol(SYMK_A, "x", 1, 8);
    x->owner = node(NK_SWIT, {left, right});
    return x;
  }
  std::string op(sql_node* n) { return qx_step(n) != nullptr ? std::string(qx_step(n)->name, strnlen(qx_step(n)->name, 8)) : "-"; }
  int32_t plan(sql_node* query) { return sqlbld_query(gcb, node(NK_SSEL, {query})); }
  // A missing value: the top 16 bits of the double all ones.
  sql_node* litn_missing() {
    sql_node* n = litn(0);
    const uint64_t bits = 0xFFFF000000002E00ull;
    std::memcpy(&as_litn(n)->value, &bits, 8);
    return n;
  }
  // A set operation computing its column from the SWIT that defines it, as the data-flow
  // pass leaves it.
  sql_node* setop(uint16_t kind, sql_symbol* column, sql_node* inputs) {
    sql_node* s = step(kind, {column}, inputs);
    sqlset(gcb, s, 6, node(NK_OBJE, {node(NK_ASGN, {sym(column), static_cast<sql_node*>(column->owner)})}));
    return s;
  }
  // A summary step computing its statistics.
  sql_node* summary(std::vector<sql_symbol*> symbols, std::vector<sql_symbol*> statistics, sql_node* input,
                    sql_node* where = nullptr) {
    std::vector<sql_symbol*> all = symbols;
    all.insert(all.end(), statistics.begin(), statistics.end());
    sql_node* s = step(NK_AGGR, all, input, where);
    if (!statistics.empty()) sqlset(gcb, s, 8, list(statistics));
    return s;
  }

  std::vector<int> installed;
  int32_t numbers = 0;
};

TEST_F(PlanSteps, ProducedRowLayout) {
  // A numeric column is aligned to 4 and takes 8 bytes; a character column the larger of
  // its length and its storage width.
  sql_symbol* c3 = col("c", 1, 2);
  c3->length = 3;
  sql_symbol* n = col("n", 1);
  sql_symbol* w = col("w", 1, 2);
  w->length = 2;
  w->value.declared_length = 6;
  sql_node* s = scan({c3, n, w, n}, 1);
  ASSERT_EQ(do_step(gcb, s, nullptr), 0);
  QxSt* st = qx_step(s);
  ASSERT_EQ(st->produced_count, 4);
  EXPECT_EQ(st->produced[0].length, 3);
  EXPECT_EQ(st->produced[1].offset, 4);
  EXPECT_EQ(st->produced[1].length, 8);
  EXPECT_EQ(st->produced[1].type, 1);
  EXPECT_EQ(st->produced[2].offset, 12);
  EXPECT_EQ(st->produced[2].length, 6);
  // Two items of the same table column get places of their own.
  EXPECT_EQ(st->produced[3].offset, 20);
  EXPECT_EQ(st->produced[3].shares, nullptr);
  EXPECT_EQ(st->row_length, 28);
  EXPECT_EQ(st->rows[0], nullptr);  // no computed column, no row count: no work area
  EXPECT_EQ(op(s), "sqxsrc");
}

TEST_F(PlanSteps, ModifiedColumnsOfOneTableColumnShareItsPlace) {
  sql_symbol* a = col("a", 1);
  sql_symbol* b = col("b", 1, 2);
  sql_symbol* m1 = modified("x", a);
  sql_symbol* m2 = modified("y", a);
  sql_symbol* mb = modified("z", b);
  sql_node* fil = step(NK_FIL, {a, b, m1, m2, mb}, scan({a, b}, 1));
  ASSERT_EQ(do_step(gcb, fil, nullptr), 0);
  QxSt* st = qx_step(fil);
  ASSERT_EQ(st->produced_count, 5);
  // The last earlier descriptor of the column wins: m2 shares m1's (itself a's) place.
  EXPECT_EQ(st->produced[2].shares, &st->produced[0]);
  EXPECT_EQ(st->produced[3].shares, &st->produced[2]);
  EXPECT_EQ(st->produced[3].offset, st->produced[0].offset);
  EXPECT_EQ(st->produced[4].shares, &st->produced[1]);
  EXPECT_EQ(st->produced[4].length, 8);
  EXPECT_EQ(st->produced[4].type, 2);
  EXPECT_EQ(st->row_length, 16);  // a and b only

  // A modified column with nothing before it gets its own place.
  sql_node* alone = step(NK_FIL, {modified("v", a)}, scan({a}, 1));
  ASSERT_EQ(do_step(gcb, alone, nullptr), 0);
  EXPECT_EQ(qx_step(alone)->produced[0].shares, nullptr);
  EXPECT_EQ(qx_step(alone)->row_length, 8);
}

TEST_F(PlanSteps, PassThroughCharacterColumnsTakeTheirDescriptionsWidth) {
  struct Case {
    const char* what;
    uint16_t kind;
    uint16_t type;
    uint8_t flag;
    int32_t width;
    uint16_t expected;
  };
  const Case cases[] = {
      {"one more byte", SYMK_E, 2, 0x1, 5, 6},
      {"wider description", SYMK_E, 2, 0, 9, 9},
      {"both", SYMK_E, 2, 0x1, 7, 8},
      {"numeric", SYMK_E, 1, 0x1, 12, 8},
      {"not an E symbol", SYMK_V, 2, 0x1, 9, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qen::ds::var_desc d{};
    d.flag_byte = c.flag;
    d.length = c.width;
    sql_symbol* e = symbol(c.kind, "e", c.type, c.type == 2 ? 5 : 8);
    e->word1 = &d;
    sql_node* extr = node(NK_EXTR, {list({e}), litc("select e from x")});
    ASSERT_EQ(do_step(gcb, extr, nullptr), 0);
    EXPECT_EQ(qx_step(extr)->produced[0].length, c.expected);
    EXPECT_EQ(op(extr), "sqxextr");
    // The same column on any other step takes the symbol's length alone.
    sql_node* fil = step(NK_FIL, {e}, extr);
    ASSERT_EQ(do_step(gcb, fil, nullptr), 0);
    EXPECT_EQ(qx_step(fil)->produced[0].length, c.type == 2 ? 5 : 8);
  }
}

TEST_F(PlanSteps, ComputedColumnsAndTheWorkArea) {
  sql_symbol* a = col("a", 1);
  sql_symbol* c5 = symbol(SYMK_A, "c5", 2, 3);
  sql_symbol* n6 = symbol(SYMK_A, "n6", 1, 8);
  sql_symbol* n7 = symbol(SYMK_A, "n7", 1, 8);
  sql_symbol* s8 = symbol(SYMK_A, "s8", 2, 2);
  sql_node* fil = step(NK_FIL, {a}, scan({a}, 1));
  sqlset(gcb, fil, 5, node(NK_ERLY, {node(NK_ASGN, {sym(c5), litc("abc")})}));
  sqlset(gcb, fil, 6, node(NK_OBJE, {node(NK_ASGN, {sym(n6), litn(1)})}));
  sqlset(gcb, fil, 7, node(NK_OBJ, {node(NK_ASGN, {sym(n7), litn(2)})}));  // not a computed list
  sqlset(gcb, fil, 8, node(NK_OBJ, {sym(s8)}));
  ASSERT_EQ(do_step(gcb, fil, nullptr), 0);
  QxSt* st = qx_step(fil);
  ASSERT_EQ(st->computed_count, 3);
  EXPECT_EQ(st->computed[0].symbol, c5);
  EXPECT_EQ(st->computed[1].symbol, n6);
  EXPECT_EQ(st->computed[1].offset, 4);  // numeric aligned to 4 after 3 bytes
  EXPECT_EQ(st->computed[1].source_offset, 4);
  EXPECT_EQ(st->computed[2].symbol, s8);
  EXPECT_EQ(st->computed[2].offset, 12);
  EXPECT_NE(st->rows[0], nullptr);

  // Only the row count symbol among the produced columns: a 1-byte work area.
  sql_node* counting = step(NK_FIL, {symbol(SYMK_N, "#COUNT", 2, 1)}, scan({a}, 1));
  ASSERT_EQ(do_step(gcb, counting, nullptr), 0);
  EXPECT_EQ(qx_step(counting)->computed_count, 0);
  EXPECT_NE(qx_step(counting)->rows[0], nullptr);

  // An item that is neither an assignment nor a column: 309, and the step fails.
  sql_node* bad = step(NK_FIL, {a}, scan({a}, 1));
  sqlset(gcb, bad, 6, node(NK_OBJE, {litn(3), node(NK_ASGN, {sym(n7), litn(2)})}));
  EXPECT_EQ(do_step(gcb, bad, nullptr), -1);
  EXPECT_EQ(record.count(309), 1);
  EXPECT_EQ(qx_step(bad)->computed_count, 1);
}

TEST_F(PlanSteps, OperatorOfEveryKind) {
  struct Case {
    uint16_t kind;
    const char* name;
    int installer;
  };
  const Case cases[] = {
      {NK_SRC, "sqxsrc", QXI_SRC},    {NK_FIL, "sqxfil", QXI_FIL},     {NK_UNIQ, "sqxuniq", QXI_UNIQ},
      {NK_SORT, "sqxsort", QXI_SORT}, {NK_STJ, "sqxstj", QXI_STJ},     {NK_SOB, "sqxsob", QXI_SOB},
      {NK_EMTY, "sqxemty", QXI_EMTY}, {NK_REPS, "sqxreps", QXI_REPS},  {NK_EXTR, "sqxextr", QXI_EXTR},
      {NK_UALL, "sqxuall", QXI_UALL}, {NK_XCPT, "sqxxcpt", QXI_XALL},  {NK_XALL, "sqxxall", QXI_XALL},
      {NK_NSCT, "sqxnsct", QXI_NALL}, {NK_NALL, "sqxnall", QXI_NALL},  {NK_OTRU, "sqxotru", QXI_OTRU},
      {NK_JOIN, "sqxjsl", QXI_JSL},   {NK_OTRJ, "sqxjsl", QXI_JSL},
  };
  sql_symbol* a = col("a", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installed.clear();
    gcb->step_chain = nullptr;
    sql_node* left = scan({a}, 1);
    sql_node* input = kind_in(c.kind, NK_SETL, NK_SETH) || c.kind == NK_JOIN || c.kind == NK_OTRJ
                          ? from(left, scan({a}, 1))
                          : c.kind == NK_SRC || c.kind == NK_EXTR || c.kind == NK_SOB ? tabl(1) : left;
    sql_node* s = step(c.kind, {a}, input);
    ASSERT_EQ(plan(s), 1);
    EXPECT_EQ(op(s), c.name);
    // The installer called for the step is the one of its operator's position.
    EXPECT_EQ(qx_step(s)->installer, gcb->op_installers[c.installer]);
  }
}

TEST_F(PlanSteps, KindsWithoutAnOperatorFailThePlan) {
  sql_symbol* a = col("a", 1);
  for (uint16_t kind : {NK_VIEW, NK_ILVW, NK_SLCT, NK_SELU, NK_FCAT}) {
    SCOPED_TRACE(kind);
    record.messages.clear();
    installed.clear();
    gcb->step_chain = nullptr;
    sql_node* s = step(kind, {a}, scan({a}, 1));
    EXPECT_EQ(do_step(gcb, s, nullptr), -1);
    EXPECT_EQ(record.count(288), 1);
    // Inside a statement: the walks still run, nothing is installed.
    sql_node* top = step(NK_FIL, {a}, step(kind, {a}, scan({a}, 1)));
    EXPECT_EQ(plan(top), -1);
    EXPECT_EQ(qx_step(top->child[1]->child[1])->step_number, 3);
    EXPECT_TRUE(installed.empty());
  }
}

TEST_F(PlanSteps, StatementStep) {
  sql_symbol* a = col("a", 1);
  // A query whose only step is a table scan with a WHERE of host-evaluated names.
  sql_node* where = node(NK_CGT, {name_leaf(NK_NAME, "a"), litn(1)});
  sql_node* s = scan({a}, 1, where);
  sql_node* stmt = node(NK_SSEL, {s});
  ASSERT_EQ(sqlbld_query(gcb, stmt), 1);
  EXPECT_EQ(op(stmt), "sqxslct");
  EXPECT_EQ(qx_step(s)->parent, qx_step(stmt));
  EXPECT_EQ(qx_step(s)->step_number, 1);
  EXPECT_EQ(record.count(286), 0);
  EXPECT_EQ((std::vector<int>{QXI_SLCT, QXI_SRC}), installed);  // newest step first

  // A record already on the statement is the CREATE TABLE AS target.
  int target = 0;
  sql_node* ctas = node(NK_SSEL, {scan({a}, 1)});
  ctas->link = &target;
  ASSERT_EQ(do_select(gcb, ctas), 0);
  EXPECT_EQ(op(ctas), "sqxcrta");
  EXPECT_EQ(qx_step(ctas)->op_state, &target);
  EXPECT_EQ(qx_step(ctas)->installer, gcb->op_installers[QXI_CRTA]);
}

TEST_F(PlanSteps, AColumnNoInputDeliversStopsEveryInstaller) {
  sql_symbol* a = col("a", 1);
  sql_symbol* lost = col("lost", 2);
  sql_node* s = scan({a}, 1);
  sql_node* fil = step(NK_FIL, {a, lost}, s);
  EXPECT_EQ(plan(fil), -1);
  EXPECT_EQ(record.count(286), 2);  // the select item's leaf, and the produced column
  EXPECT_TRUE(installed.empty());
  // Every step was still planned and numbered.
  EXPECT_EQ(op(fil), "sqxfil");
  EXPECT_EQ(qx_step(s)->step_number, 2);
}

TEST_F(PlanSteps, IntersectAndExceptSortTheirInputs) {
  struct Case {
    uint16_t kind;
    uint32_t flag;
    uint16_t sort;
  };
  for (const Case& c : {Case{NK_NSCT, 0x80, NK_UNIQ}, Case{NK_NALL, 0, NK_SORT}, Case{NK_XCPT, 0x20, NK_UNIQ},
                        Case{NK_XALL, 0, NK_SORT}}) {
    SCOPED_TRACE(c.kind);
    sql_symbol* a1 = col("a", 1);
    sql_symbol* a2 = col("a", 2);
    sql_node* s = setop(c.kind, setop_column(sym(a1), sym(a2)), from(scan({a1}, 1), scan({a2}, 2)));
    ASSERT_EQ(plan(s), 1);
    EXPECT_EQ(qx_step(s)->planner_flags & 0xA0, c.flag);
    for (int side = 0; side < 2; ++side) {
      sql_node* sorted = s->child[1]->child[side];
      ASSERT_EQ(sorted->kind, c.sort);
      EXPECT_EQ(qx_step(sorted)->planner_flags & 0x100, c.sort == NK_UNIQ ? 0x100u : 0u);
      EXPECT_EQ(sorted->child[1]->kind, NK_SRC);
      sql_node* key = sorted->child[3]->child[0];
      EXPECT_EQ(key->kind, NK_ASC);
      EXPECT_EQ(key->flags & kAscConstantKey, 0u);
      EXPECT_EQ(as_sym(key->child[0])->symbol, side == 0 ? a1 : a2);
      EXPECT_EQ(qx_step(sorted)->est_reduction, 1.0);
    }
  }
}

TEST_F(PlanSteps, ConstantKeys) {
  // Every key constant: a duplicate elimination is still needed, a plain sort is not; a
  // REPS input is told one row per key will do.
  struct Case {
    uint16_t kind;
    bool reps_input;
    const char* left_shape;
  };
  for (const Case& c : {Case{NK_XCPT, false, "UNIQ"}, Case{NK_XALL, false, "SRC"}, Case{NK_XCPT, true, "REPS"}}) {
    SCOPED_TRACE(c.left_shape);
    sql_symbol* k1 = symbol(SYMK_A, "k", 1, 8);
    k1->owner = litn(1);
    sql_symbol* k2 = symbol(SYMK_A, "k", 1, 8);
    k2->owner = litn(2);
    sql_node* left = c.reps_input ? step(NK_REPS, {k1}, scan({k1}, 1)) : scan({k1}, 1);
    sql_node* s = setop(c.kind, setop_column(sym(k1), sym(k2)), from(left, scan({k2}, 2)));
    ASSERT_EQ(plan(s), 1);
    sql_node* got = s->child[1]->child[0];
    EXPECT_EQ(got->kind, c.reps_input ? NK_REPS : c.kind == NK_XCPT ? NK_UNIQ : NK_SRC);
    if (got->kind == NK_UNIQ) {
      EXPECT_EQ(got->child[3]->child[0]->flags & kAscConstantKey, kAscConstantKey);
    }
    EXPECT_EQ(qx_step(left)->planner_flags & 0x200, c.reps_input ? 0x200u : 0u);
  }
}

TEST_F(PlanSteps, NestedUnionEliminatesDuplicatesOnce) {
  sql_symbol* a1 = col("a", 1);
  sql_symbol* a2 = col("a", 2);
  sql_symbol* a3 = col("a", 3);
  sql_symbol* x = setop_column(sym(a1), sym(a2));
  sql_node* inner = setop(NK_UNIO, x, from(scan({a1}, 1), scan({a2}, 2)));
  sql_node* outer = setop(NK_UNIO, setop_column(sym(x), sym(a3)), from(inner, scan({a3}, 3)));
  ASSERT_EQ(plan(outer), 1);
  EXPECT_EQ(outer->kind, NK_UNIQ);
  sql_node* moved = outer->child[1];
  EXPECT_EQ(moved->kind, NK_UALL);
  EXPECT_EQ(qx_step(moved)->plan_node, moved);
  EXPECT_EQ(inner->kind, NK_UALL);
  EXPECT_EQ(moved->child[1]->child[0], inner);  // no UNIQ of its own
  EXPECT_EQ(op(inner), "sqxuall");
  // The UNIQ reads a copy of the union's select list and carries its inputs' tag set.
  EXPECT_NE(outer->child[0], moved->child[0]);
  EXPECT_EQ(as_sym(outer->child[0]->child[0])->symbol, as_sym(moved->child[0]->child[0])->symbol);
  EXPECT_TRUE(xowxtge(&outer->tags, &moved->child[1]->tags));
  EXPECT_EQ(qx_step(outer)->produced_count, 1);
  // It eliminates duplicates over its whole select list.
  ASSERT_NE(outer->child[3], nullptr);
  ASSERT_EQ(outer->child[3]->count, 1);
  EXPECT_EQ(outer->child[3]->child[0]->kind, NK_ASC);
  EXPECT_EQ(as_sym(outer->child[3]->child[0]->child[0])->symbol, as_sym(outer->child[0]->child[0])->symbol);
}

TEST_F(PlanSteps, SortWithoutKeysTakesItsSelectList) {
  // Where the keyless step stands decides whether it is marked: past filters, a set
  // operation, join or ungrouped summary leaves it unmarked.
  struct Case {
    const char* what;
    uint16_t above;
    bool marked;
  };
  for (const Case& c : {Case{"statement", 0, true}, Case{"except", NK_XALL, false}, Case{"join", NK_JOIN, false},
                        Case{"union all", NK_UALL, true}}) {
    SCOPED_TRACE(c.what);
    sql_symbol* a = col("a", 1);
    sql_symbol* b = col("b", 1, 2);
    sql_node* uniq = step(NK_UNIQ, {a, b}, scan({a, b}, 1));
    sql_node* fil = step(NK_FIL, {a, b}, uniq);
    sql_node* top = c.above == 0 ? fil : step(c.above, {a, b}, from(fil, scan({a, b}, 1)));
    ASSERT_EQ(plan(top), 1);
    ASSERT_NE(uniq->child[3], nullptr);
    EXPECT_EQ(uniq->child[3]->count, 2);
    EXPECT_EQ(as_sym(uniq->child[3]->child[1]->child[0])->symbol, b);
    EXPECT_EQ((qx_step(uniq)->planner_flags & kPlanMarkedSort) != 0, c.marked);
  }
}

TEST_F(PlanSteps, SummarySteps) {
  sql_symbol* a = col("a", 1);
  sql_symbol* g = symbol(SYMK_G, "G1", 1, 8);
  g->owner = a;
  // Grouped: the summary over a sort of its input by the GROUP BY items.
  sql_node* grouped = summary({a}, {g}, scan({a}, 1));
  sqlset(gcb, grouped, 3, node(NK_GRP, {sym(a), litn(1)}));
  ASSERT_EQ(plan(grouped), 1);
  EXPECT_EQ(op(grouped), "sqxsumg");
  EXPECT_EQ(qx_step(grouped)->planner_flags & 0x13, 0x12u);
  sql_node* sort = grouped->child[1];
  ASSERT_EQ(sort->kind, NK_SORT);
  ASSERT_EQ(sort->child[3]->count, 1);  // the constant item makes no key
  EXPECT_EQ(as_sym(sort->child[3]->child[0]->child[0])->symbol, a);
  EXPECT_EQ(record.count(285), 0);

  // Ungrouped: no sort; a select list of detail columns needs the remerge, noted once
  // for the statement however many steps need it.
  sql_node* left = step(NK_AGGR, {a}, scan({a}, 1));
  sql_node* right = step(NK_AGGR, {a}, scan({a}, 1));
  sql_node* both = step(NK_UALL, {a}, from(left, right));
  ASSERT_EQ(plan(both), 1);
  EXPECT_EQ(op(left), "sqxsumn");
  EXPECT_EQ(qx_step(left)->planner_flags & 0x13, 0x1u);
  EXPECT_EQ(qx_step(right)->planner_flags & 0x1, 0x1u);
  EXPECT_EQ(left->child[1]->kind, NK_SRC);
  EXPECT_EQ(record.count(285), 1);
}

TEST_F(PlanSteps, JoinKeysSortTheirSide) {
  sql_symbol* a1 = col("a", 1);
  sql_symbol* a2 = col("a", 2);
  sql_node* l = sym(a1);
  sql_node* r = sym(a2);
  sql_node* join = step(NK_JOIN, {a1, a2}, from(scan({a1}, 1), scan({a2}, 2)));
  sqlset(gcb, join, 3, node(NK_CEQ, {l, r}));
  ASSERT_EQ(plan(join), 1);
  join_keys keys{};
  sql_symbol** left_key = &as_sym(l)->symbol;
  sql_symbol** right_key = &as_sym(r)->symbol;
  keys.left_keys = &left_key;
  keys.right_keys = &right_key;
  keys.key_count = 1;
  qx_step(join)->keys = &keys;
  as_sym(r)->offset = 24;
  ASSERT_EQ(ins_sort_or_uniq(gcb, join, 1, 0, nullptr), 0);
  sql_node* sort = join->child[1]->child[1];
  ASSERT_EQ(sort->kind, NK_SORT);
  sql_node* key = sort->child[3]->child[0]->child[0];
  EXPECT_EQ(as_sym(key)->symbol, a2);
  EXPECT_EQ(as_sym(key)->offset, 24);  // the key leaf's binding fields come along
  EXPECT_EQ(op(sort), "sqxsort");

  // Another kind cannot be sorted this way.
  EXPECT_EQ(ins_sort_or_uniq(gcb, scan({a1}, 1), 0, 0, nullptr), -1);
  EXPECT_EQ(record.count(326), 1);
}

TEST_F(PlanSteps, EmptyResultFolding) {
  sql_symbol* a = col("a", 1);
  sql_symbol* b = col("b", 2);
  sql_symbol* g = symbol(SYMK_G, "G1", 1, 8);
  g->owner = a;
  // WHERE 0 empties the scan, then the sort above it and the join with it.
  sql_node* s = scan({a}, 1);
  sql_node* fil = step(NK_FIL, {a}, s, litn(0));
  sql_node* sort = step(NK_SORT, {a}, fil);
  sqlset(gcb, sort, 3, node(NK_ORDR, {node(NK_ASC, {sym(a)})}));
  sql_node* join = step(NK_JOIN, {a, b}, from(sort, scan({b}, 2)));
  ASSERT_EQ(plan(join), 1);
  EXPECT_EQ(join->kind, NK_EMTY);
  EXPECT_EQ(op(join), "sqxemty");
  EXPECT_EQ(join->count, 2);
  EXPECT_EQ(join->child[1], nullptr);
  EXPECT_EQ(join->child[0]->count, 2);  // the select list stays
  EXPECT_EQ(qx_step(join)->produced_count, 2);
  // Only the steps still in the plan are installed.
  EXPECT_EQ(qx_step(s)->plan_node, nullptr);
  EXPECT_EQ(qx_step(fil)->plan_node, nullptr);
  EXPECT_EQ((std::vector<int>{QXI_SLCT, QXI_EMTY}), installed);

  // An ungrouped summary over an empty input, or with a false WHERE, still returns its
  // row; a grouped one with a false WHERE (here a missing value) returns none.
  struct Case {
    bool grouped;
    bool false_where;
    uint16_t kind;
  };
  for (const Case& c : {Case{false, false, NK_AGGR}, Case{false, true, NK_AGGR}, Case{true, true, NK_EMTY}}) {
    SCOPED_TRACE(c.grouped);
    sql_node* aggr = summary({}, {g}, step(NK_FIL, {a}, scan({a}, 1), litn(0)), c.false_where ? litn_missing() : nullptr);
    if (c.grouped) sqlset(gcb, aggr, 3, node(NK_GRP, {sym(a)}));
    ASSERT_EQ(plan(aggr), 1);
    EXPECT_EQ(aggr->kind, c.kind);
  }
}

TEST_F(PlanSteps, EmptyInputsOfSetOperationsAndJoins) {
  // Which inputs are empty (left, right) and whether the step becomes EMTY.
  struct Case {
    uint16_t kind;
    bool left, right, folds;
  };
  const Case cases[] = {
      {NK_UALL, true, false, false}, {NK_UALL, true, true, true},   {NK_XALL, true, false, true},
      {NK_XALL, false, true, false}, {NK_NALL, false, true, true},  {NK_JOIN, false, true, true},
      {NK_OTRU, false, true, false}, {NK_OTRJ, true, false, false}, {NK_OTRJ, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + (c.left ? " left" : "") + (c.right ? " right" : ""));
    sql_symbol* a1 = col("a", 1);
    sql_symbol* a2 = col("a", 2);
    sql_node* l = step(NK_FIL, {a1}, scan({a1}, 1), c.left ? litn(0) : nullptr);
    sql_node* r = step(NK_FIL, {a2}, scan({a2}, 2), c.right ? litn(0) : nullptr);
    sql_node* s = step(c.kind, {a1}, from(l, r));
    ASSERT_EQ(plan(s), 1);
    EXPECT_EQ(s->kind == NK_EMTY, c.folds);
  }

  // A one-sided outer join with a false ON is empty when its preserved side is.
  for (bool preserved_empty : {false, true}) {
    SCOPED_TRACE(preserved_empty);
    sql_symbol* a1 = col("a", 1);
    sql_symbol* a2 = col("a", 2);
    sql_node* l = step(NK_FIL, {a1}, scan({a1}, 1), preserved_empty ? litn(0) : nullptr);
    sql_node* r = step(NK_FIL, {a2}, scan({a2}, 2), litn(0));
    sql_node* tag = sqlaloc(gcb, NK_JTAG);
    tag->tags = tags_of({1});
    sql_node* otrj = step(NK_OTRJ, {a1, a2}, from(l, r), litn(0));
    sqlset(gcb, otrj, 4, tag);
    sql_node* stmt = node(NK_SSEL, {otrj});
    gcb->current_stmt = stmt;
    ASSERT_EQ(do_step(gcb, otrj, nullptr), 0);
    qx_step(otrj)->join_kind = 1;
    for (sql_node* n : {l->child[1], l, r->child[1], r}) do_step(gcb, n, nullptr);
    look_for_pfwcs(gcb);
    EXPECT_EQ(otrj->kind == NK_EMTY, preserved_empty);
    gcb->current_stmt = nullptr;
  }
}

TEST_F(PlanSteps, SecondWalkLinksStepsToTheirControlBlockAndSubquery) {
  sql_symbol* a = col("a", 1);
  sql_symbol* b = col("b", 2);
  sql_node* inner = scan({b}, 2);
  sql_node* item = node(NK_SUBC, {inner});
  sql_node* fil = step(NK_FIL, {a}, scan({a}, 1), node(NK_CEQ, {sym(a), item}));
  // The subquery item's own step makes it the enclosing one.
  QxSt* sub = on_sqxstep(gcb, item);
  sub->plan_node = nullptr;
  sql_node* reps = step(NK_REPS, {a}, fil);
  sql_node* counted = scan({b}, 2);
  sqlset(gcb, reps, 3, node(NK_FROM, {counted}));
  ASSERT_EQ(plan(reps), 1);
  EXPECT_EQ(qx_step(inner)->enclosing_subq, sub);
  EXPECT_EQ(qx_step(fil)->enclosing_subq, nullptr);
  EXPECT_EQ(qx_step(reps)->gcb, gcb);
  // Only the row counts of a REPS step's tables are used.
  EXPECT_EQ(counted->child[0]->kind, NK_OBJ);
  EXPECT_EQ(counted->child[0]->count, 0);
}

TEST_F(PlanSteps, AStatementHandedWholeToTheDatabaseIsNotPlanned) {
  sql_symbol* a = col("a", 1);
  sql_node* s = scan({a}, 1);
  gcb->current_stmt = node(NK_SSEL, {s});
  gcb->text_state.flags |= TS_HANDED_WHOLE;
  EXPECT_EQ(sqlplan(gcb), 0);
  EXPECT_EQ(gcb->step_chain, nullptr);
  EXPECT_EQ(s->link, nullptr);
  gcb->current_stmt = nullptr;
}

TEST_F(PlanSteps, SimplifiedAnd) {
  sql_node* c = node(NK_CEQ, {litn(1), litn(1)});
  EXPECT_EQ(simp_and(gcb, node(NK_LAND)), nullptr);
  EXPECT_EQ(simp_and(gcb, node(NK_LAND, {nullptr, c})), c);
  sql_node* two = node(NK_LAND, {c, litn(1)});
  EXPECT_EQ(simp_and(gcb, two), two);
  EXPECT_EQ(simp_and(gcb, c), c);
}

}  // namespace
