// The tree rewriting routines: AND-ing into slots, orienting and swapping operands,
// temporary items, column and function references and back, unlinking steps, moving
// chain operands into a list, and the tag sets after a rewrite.
#include "tests/semantic/tree_support.h"

#include "records/qxst.h"
#include "host/abi/m038_functions.h"
#include "records/join_keys.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltagn.h"
#include "semantic/sqltrav.h"

namespace {

using tree_test::TreeTest;

class Rewrite : public TreeTest {
 protected:
  sql_node* cond(double v) { return node(NK_CEQ, {litn(v), litn(v)}); }
  // A call list of an F symbol of the given class and result type.
  sql_node* call(const char* fn, uint32_t fclass, int32_t type, std::vector<sql_node*> args) {
    sql_node* name = name_leaf(NK_FNAM, fn);
    sqlsymf(gcb, name, type, nullptr, nullptr, fclass);
    std::vector<sql_node*> children{name};
    children.insert(children.end(), args.begin(), args.end());
    sql_node* c = node(NK_FLST, children);
    c->type = static_cast<int16_t>(type);
    return c;
  }
};

TEST_F(Rewrite, AndIntoEmptySlotKeepsTheConditionItself) {
  sql_node* step = node(NK_SLCT, {nullptr, nullptr, nullptr});
  sql_node* c = cond(1);
  xowxtgs(&c->tags, 3);
  sqlmand(gcb, c, -1, step, 2);
  EXPECT_EQ(node_child(step, 2), c);
  EXPECT_EQ(tag_text(step->tags), "3");
  // A slot emptied to kind 0 counts as empty too.
  sql_node* emptied = sqlaloc(gcb, 0);
  sqlset(gcb, step, 1, emptied);
  sql_node* d = cond(2);
  sqlmand(gcb, d, -1, step, 1);
  EXPECT_EQ(node_child(step, 1), d);
}

TEST_F(Rewrite, AndOfALandFlattensIntoOneLand) {
  sql_node* a = cond(1);
  sql_node* b = cond(2);
  sql_node* c = cond(3);
  sql_node* x = cond(4);
  xowxtgs(&a->tags, 1);
  xowxtgs(&c->tags, 5);
  xowxtgs(&x->tags, 2);
  sql_node* land = node(NK_LAND, {a, b, c});
  sql_node* source = node(NK_OBJ, {land});
  sql_node* target = node(NK_SLCT, {nullptr, nullptr, x});
  sqlmand(gcb, source, 0, target, 2);
  sql_node* w = node_child(target, 2);
  ASSERT_EQ(w->kind, NK_LAND);
  ASSERT_EQ(w->count, 4);
  EXPECT_EQ(w->child[0], x);
  EXPECT_EQ(w->child[1], a);
  EXPECT_EQ(w->child[3], c);
  EXPECT_EQ(tag_text(w->tags), "1 2 5");
  EXPECT_EQ(node_child(source, 0), nullptr);  // the source slot is emptied
  // Into a LAND already there: appended.
  sqlmand(gcb, cond(5), -1, target, 2);
  EXPECT_EQ(node_child(target, 2), w);
  EXPECT_EQ(w->count, 5);
  // Nothing to move: nothing changes.
  sqlmand(gcb, nullptr, -1, target, 2);
  sqlmand(gcb, sqlaloc(gcb, 0), -1, target, 2);
  EXPECT_EQ(w->count, 5);
}

TEST_F(Rewrite, TagSetsAfterAndingFollowTheNewTree) {
  ds_ref* t1 = table(1);
  ds_ref* t2 = table(2);
  sql_node* step = node(NK_SLCT, {node(NK_OBJ, {column("A", 1, t1)}), nullptr,
                                  node(NK_CEQ, {column("A", 1, t1), litn(1)})});
  gcb->current_stmt = node(NK_SSEL, {step});
  sqltagn(gcb, 0);
  EXPECT_EQ(tag_text(step->tags), "1");
  sqlmand(gcb, node(NK_CGT, {column("B", 2, t2), litn(0)}), -1, step, 2);
  sqltagn(gcb, 0);
  EXPECT_EQ(tag_text(node_child(step, 2)->tags), "1 2");
  EXPECT_EQ(tag_text(gcb->current_stmt->tags), "1 2");
}

TEST_F(Rewrite, OrientAndSwap) {
  ds_ref* t1 = table(1);
  ds_ref* t2 = table(2);
  sql_node* cmp = node(NK_CEQ, {column("X", 1, t2), column("Y", 1, t1)});
  sql_node* on_x = cmp->child[0];
  tagset_bits left = tags_of({1});
  sqlmako(gcb, cmp, &left);
  EXPECT_EQ(cmp->child[1], on_x);
  sqlmako(gcb, cmp, &left);  // already oriented
  EXPECT_EQ(cmp->child[1], on_x);

  sql_node* in1 = node(NK_SRC, {nullptr, sqlaloc(gcb, NK_TABL)});
  sql_node* in2 = node(NK_SRC, {nullptr, sqlaloc(gcb, NK_TABL)});
  in1->tags = tags_of({1});
  in2->tags = tags_of({2});
  sql_node* c2 = node(NK_CEQ, {column("P", 2, t1), column("Q", 2, t2)});
  sql_node* join = node(NK_JOIN, {in1, in2, nullptr, node(NK_LAND, {cmp, c2})});
  sql_symbol** lk[1] = {};
  sql_symbol** rk[1] = {};
  join_keys keys{lk, rk, nullptr, 1, 1, 1, 2, nullptr};
  sqlswap(gcb, &keys, join);
  EXPECT_EQ(join->child[0], in2);
  EXPECT_EQ(join->child[1], in1);
  EXPECT_EQ(keys.left_input, 2);
  EXPECT_EQ(keys.right_input, 1);
  EXPECT_EQ(keys.left_keys, rk);
  EXPECT_EQ(tag_text(cmp->child[0]->tags), "2");
  EXPECT_EQ(tag_text(c2->child[0]->tags), "2");
}

// Orienting turns the comparison with its operands: x (of table 2) < y (of table 1)
// oriented toward table 1 must read y > x. A node that is no comparison keeps its order.
TEST_F(Rewrite, OrientingMirrorsTheComparison) {
  struct row {
    uint16_t kind, oriented;
  };
  const row cases[] = {
      {NK_CEQ, NK_CEQ},   {NK_CNE, NK_CNE},   {NK_CLT, NK_CGT},   {NK_CLE, NK_CGE},   {NK_CGT, NK_CLT},
      {NK_CGE, NK_CLE},   {NK_CTEQ, NK_CTEQ}, {NK_CTNE, NK_CTNE}, {NK_CTLT, NK_CTGT}, {NK_CTLE, NK_CTGE},
      {NK_CTGT, NK_CTLT}, {NK_CTGE, NK_CTLE},
  };
  ds_ref* t1 = table(1);
  ds_ref* t2 = table(2);
  const tagset_bits left = tags_of({1});
  for (const row& c : cases) {
    sql_node* x = column("X", 1, t2);
    sql_node* y = column("Y", 1, t1);
    sql_node* cmp = node(c.kind, {x, y});
    sqlmako(gcb, cmp, &left);
    EXPECT_EQ(cmp->kind, c.oriented) << c.kind;
    EXPECT_EQ(cmp->child[0], y) << c.kind;
    EXPECT_EQ(cmp->child[1], x) << c.kind;
    sqlmako(gcb, cmp, &left);  // already oriented: nothing turns back
    EXPECT_EQ(cmp->kind, c.oriented) << c.kind;
  }
  for (uint16_t kind : {NK_ASUB, NK_LIKE, NK_ADIV}) {
    sql_node* x = column("X", 1, t2);
    sql_node* y = column("Y", 1, t1);
    sql_node* n = node(kind, {x, y});
    sqlmako(gcb, n, &left);
    EXPECT_EQ(n->kind, kind);
    EXPECT_EQ(n->child[0], x) << kind;
  }
}

TEST_F(Rewrite, TemporaryItems) {
  sql_node* e = litn(7);
  sql_node* parent = node(NK_OBJ, {nullptr});
  sql_node* s = sqltmx(gcb, e, nullptr, 0, parent, 0);
  ASSERT_EQ(s->kind, NK_SYM);
  EXPECT_EQ(node_child(parent, 0), s);
  EXPECT_EQ(as_sym(s)->flags & 0x4, 0x4u);
  sql_symbol* a = as_sym(s)->symbol;
  EXPECT_EQ(a->kind, SYMK_A);
  EXPECT_EQ(std::string(a->name, a->name_length), "#TEMA001");
  EXPECT_EQ(a->number, 1);
  EXPECT_EQ(a->owner, e);

  sql_node* e2 = litc("abc");
  sql_node* s2 = sqltmxa(gcb, e2, "KEEP", 4, parent, 1);
  sql_node* asgn = node_child(parent, 1);
  ASSERT_EQ(asgn->kind, NK_ASGN);
  EXPECT_EQ(asgn->count, 2);
  EXPECT_EQ(asgn->child[0], s2);
  EXPECT_EQ(asgn->child[1], e2);
  EXPECT_EQ(std::string(as_sym(s2)->symbol->name, 4), "KEEP");
  EXPECT_EQ(as_sym(s2)->symbol->number, 2);
  EXPECT_EQ(s2->type, 3);
}

TEST_F(Rewrite, ColumnReferenceToName) {
  ds_ref* t3 = table(3);
  sql_node* v = column("AMOUNT", 4, t3);
  sql_symbol* col = as_sym(v)->symbol;
  sqws2w(gcb, v);
  EXPECT_EQ(v->kind, NK_NAME);
  EXPECT_EQ(v->type, -8);
  EXPECT_EQ(std::string(as_name(v)->name, as_name(v)->length), "AMOUNT");
  EXPECT_EQ(as_name(v)->number, 4);
  EXPECT_EQ(tag_text(v->tags), "3");
  // An M symbol names the column it stands for.
  sql_node* m = sqlaloc(gcb, 0);
  sql_node* colref = column("AMOUNT", 4, t3);
  sqlsymm(gcb, name_leaf(NK_ANAM, "TOTAL", 1), colref, m, nullptr, 0, nullptr, nullptr, nullptr, 0);
  sqws2w(gcb, m);
  EXPECT_EQ(std::string(as_name(m)->name, as_name(m)->length), "AMOUNT");
  EXPECT_EQ(as_name(m)->word2, col->word1);
  // Any other symbol leaves the node cleared.
  sql_node* other = sqlaloc(gcb, 0);
  sqlsymn(gcb);
  sqlsyms(gcb, other, nullptr, nullptr);
  sqws2w(gcb, other);
  EXPECT_EQ(other->kind, 0);
}

TEST_F(Rewrite, FunctionCallsToFunctionNodesAndBack) {
  ds_ref* t1 = table(1);
  // An ordinary function: a descriptor with the argument codes and value buffers.
  sql_node* c = call("ABS", FCLASS_NUM, -8, {column("X", 1, t1), litn(2), litc("ab"), column("S", 2, t1, 5)});
  ASSERT_EQ(sqwf2w(gcb, c), 0);
  sql_node* f = c->child[0];
  ASSERT_EQ(f->kind, NK_FUNC);
  EXPECT_EQ(std::string(as_name(f)->name, as_name(f)->length), "ABS");
  qen::fn_args* args = as_func(f)->arguments;
  ASSERT_NE(args, nullptr);
  EXPECT_EQ(args->count, 5);
  EXPECT_EQ(args->one, 1);
  EXPECT_EQ(args->seventy_two, 72);
  const uint8_t codes[] = {1, 5, 6, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(args->slot[i + 1].code, codes[i]) << i;
  auto* text = static_cast<qen::fn_text*>(args->slot[4].value);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->capacity, 5);
  EXPECT_NE(args->slot[1].value, nullptr);
  EXPECT_EQ(sqwf2w(gcb, c), 0);  // already a function node

  // PUT builds no descriptor and takes the option instead.
  sql_node* p = call("PUT", FCLASS_PUTN, 10, {column("X", 1, t1)});
  sql_symbol* ps = as_sym(p->child[0])->symbol;
  ASSERT_EQ(sqwf2w(gcb, p), 0);
  EXPECT_EQ(ps->word1, nullptr);
  EXPECT_EQ(as_func(p->child[0])->arguments, nullptr);
  EXPECT_EQ(as_func(p->child[0])->format_word, 8);

  // Not a function symbol.
  sql_node* bad = node(NK_FLST, {column("X", 1, t1)});
  EXPECT_EQ(sqwf2w(gcb, bad), 1);
  EXPECT_EQ(record.debug, std::vector<std::string>{"sqwf2w: t not SQL_FUNC"});
  EXPECT_EQ(sqldsfn(gcb, bad), 1);

  // Back to a SYM of a new F symbol with the node's descriptor.
  f->tags = tags_of({1});
  sqwf2s(gcb, f);
  ASSERT_EQ(f->kind, NK_SYM);
  sql_symbol* back = as_sym(f)->symbol;
  EXPECT_EQ(back->kind, SYMK_F);
  EXPECT_EQ(back->word1, args);
  EXPECT_EQ(f->type, -8);
  EXPECT_EQ(tag_text(f->tags), "1");
  EXPECT_NE(back->word3, nullptr);  // the host's handle of ABS
  sqwf2s(gcb, litn(1));
  EXPECT_EQ(record.debug.back(), "sqwf2s: t not SQL_FUNC");
}

TEST_F(Rewrite, UnlinkStep) {
  QxSt a{}, b{}, c{};
  a.older = &b;
  b.older = &c;
  gcb->step_chain = &a;
  sql_node* nb = sqlaloc(gcb, NK_SRC);
  nb->link = &b;
  sqldlnk(gcb, nb);
  EXPECT_EQ(a.older, &c);
  sql_node* na = sqlaloc(gcb, NK_SRC);
  na->link = &a;
  sqldlnk(gcb, na);
  EXPECT_EQ(gcb->step_chain, &c);
  sqldlnk(gcb, na);  // absent: nothing changes
  EXPECT_EQ(gcb->step_chain, &c);
}

TEST_F(Rewrite, OperandsOfAChainIntoAList) {
  sql_node* a = cond(1);
  sql_node* b = cond(2);
  sql_node* c = cond(3);
  sql_node* root = node(NK_LAND, {a, node(NK_LAND, {b, c})});
  sql_node* out = node(NK_OBJ);
  sqlinfx(gcb, root, NK_LAND, out);
  ASSERT_EQ(out->count, 3);
  EXPECT_EQ(out->child[0], a);
  EXPECT_EQ(out->child[1], b);
  EXPECT_EQ(out->child[2], c);
  EXPECT_EQ(root->child[0], nullptr);
}

// A walk resumed after the node it returned was rewritten goes on with the new node.
TEST_F(Rewrite, WalkResumesAfterRewrite) {
  ds_ref* t1 = table(1);
  sql_node* v = column("V", 1, t1);
  sql_node* e = node(NK_AADD, {v, litn(1)});
  std::vector<uint16_t> kinds;
  for (tree_walk w(gcb, e, TRAV_PRE); sql_node* n = w.next();) {
    kinds.push_back(n->kind);
    if (n->kind == NK_SYM) sqws2w(gcb, n);
  }
  EXPECT_EQ(kinds, (std::vector<uint16_t>{NK_AADD, NK_SYM, NK_LITN}));
  EXPECT_EQ(e->child[0]->kind, NK_NAME);
}

}  // namespace
