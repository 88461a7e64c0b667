// Installed WHEREs and CHECK conditions: a program bound to record columns (and its flat
// form), the stored form of a CHECK condition, and its text for the constraint listings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqwnew.h"
#include "tests/host/sqlsvc/tree_builders.h"

namespace {

using namespace tb;
namespace svc = qen::host::sqlsvc;

// Columns A (numeric at 0), B (character, 4 bytes at 8) and C (numeric kept in its 4
// high-order bytes at 12).
int32_t resolve(void*, const node* leaf, svc::where_column* out) {
  const std::string n(as_name(leaf)->name, static_cast<size_t>(as_name(leaf)->length));
  if (n == "A") *out = {0, 8, 1};
  else if (n == "B") *out = {8, 4, 2};
  else if (n == "C") *out = {12, 4, 1};
  else return -1;
  return 0;
}

struct row_image {
  uint8_t bytes[12];
  row_image(double a, const char* b) {
    std::memcpy(bytes, &a, 8);
    std::memset(bytes + 8, ' ', 4);
    std::memcpy(bytes + 8, b, std::strlen(b));
  }
};

class Conditions : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
};

TEST_F(Conditions, ProgramOutlivesTheCallersTree) {
  node* cond = op(NK_LAND, {op(NK_CGT, {name("A"), num(1)}), op(NK_CEQ, {name("B"), text("ok")})});
  int32_t rc = 0;
  svc::where_program* p = svc::where_build(cond, nullptr, &resolve, &rc);
  ASSERT_NE(p, nullptr);
  drop(cond);  // the caller frees its own tree after installing
  EXPECT_EQ(svc::where_test(p, row_image(2, "ok").bytes), 1);
  EXPECT_EQ(svc::where_test(p, row_image(1, "ok").bytes), 0);
  EXPECT_EQ(svc::where_test(p, row_image(missing(), "ok").bytes), 0);
  EXPECT_EQ(svc::where_test(p, row_image(5, "no").bytes), 0);
  svc::where_free(p);

  node* unknown = op(NK_CEQ, {name("Q"), num(1)});
  EXPECT_EQ(svc::where_build(unknown, nullptr, &resolve, &rc), nullptr);
  EXPECT_LT(rc, 0);
  drop(unknown);
  EXPECT_EQ(svc::where_test(nullptr, row_image(0, "").bytes), 1);  // no WHERE: every row
}

struct record {
  uint8_t bytes[16];
  record(double a, const char* b, double c) {
    std::memcpy(bytes, &a, 8);
    std::memset(bytes + 8, ' ', 4);
    std::memcpy(bytes + 8, b, std::strlen(b));
    uint8_t wide[8];
    std::memcpy(wide, &c, 8);
    std::memcpy(bytes + 12, wide + 4, 4);
  }
};

// The flat form of an installed WHERE answers every record as the tree evaluator does:
// a table of conditions, each tested against a table of records both ways, and whether
// the condition got a flat form at all.
TEST_F(Conditions, FlatFormAnswersAsTheTreeEvaluator) {
  struct Case {
    const char* what;
    node* condition;
    bool flat;
  };
  const Case cases[] = {
      {"A > 1 and B = 'ok'", op(NK_LAND, {op(NK_CGT, {name("A"), num(1)}), op(NK_CEQ, {name("B"), text("ok")})}),
       true},
      {"A < 1", op(NK_CLT, {name("A"), num(1)}), true},
      {"A = .", op(NK_CEQ, {name("A"), num(missing())}), true},
      {"A >= .A", op(NK_CGE, {name("A"), num(special('A'))}), true},
      {"not (A >= 2) or B ne 'no'",
       op(NK_LOR, {op(NK_LNOT, {op(NK_CGE, {name("A"), num(2)})}), op(NK_CNE, {name("B"), text("no")})}), true},
      {"B = 'ok  ' (blank padded)", op(NK_CEQ, {name("B"), text("ok  ")}), true},
      {"'n' < B", op(NK_CLT, {text("n"), name("B")}), true},
      {"B <= ''", op(NK_CLE, {name("B"), text("")}), true},
      {"A = B (never)", op(NK_CEQ, {name("A"), name("B")}), true},
      {"A ne B (never)", op(NK_CNE, {name("A"), name("B")}), true},
      {"C = 1.5, a short column", op(NK_CEQ, {name("C"), num(1.5)}), true},
      {"C < A", op(NK_CLT, {name("C"), name("A")}), true},
      {"(A > 0 or A < -1) and not (B = 'no') and C ne 0",
       op(NK_LAND, {op(NK_LOR, {op(NK_CGT, {name("A"), num(0)}), op(NK_CLT, {name("A"), num(-1)})}),
                    op(NK_LNOT, {op(NK_CEQ, {name("B"), text("no")})}), op(NK_CNE, {name("C"), num(0)})}),
       true},
      {"A + 1 > 2 (arithmetic: a tree)", op(NK_CGT, {op(NK_AADD, {name("A"), num(1)}), num(2)}), false},
      {"A > 1 and A between 0 and 5",
       op(NK_LAND, {op(NK_CGT, {name("A"), num(1)}), op(NK_BETW, {name("A"), num(0), num(5)})}), true},
      {"A between 2 and -1 (bounds reversed)", op(NK_BETW, {name("A"), num(2), num(-1)}), true},
      {"A not between -1 and 2", op(NK_NBTW, {name("A"), num(-1), num(2)}), true},
      {"A between . and 1 (a missing bound)", op(NK_BETW, {name("A"), num(missing()), num(1)}), true},
      {"A between .A and . (special missing values)", op(NK_BETW, {name("A"), num(special('A')), num(missing())}),
       true},
      {"C between 1.5 and 1.5, a short column", op(NK_BETW, {name("C"), num(1.5), num(1.5)}), true},
      {"B between 'ok' and 'p'", op(NK_BETW, {name("B"), text("ok"), text("p")}), true},
      {"B not between 'p' and 'n' (bounds reversed)", op(NK_NBTW, {name("B"), text("p"), text("n")}), true},
      {"A between 'a' and 'z' (never)", op(NK_BETW, {name("A"), text("a"), text("z")}), true},
      {"A not between 'a' and 'z' (always)", op(NK_NBTW, {name("A"), text("a"), text("z")}), true},
      {"A between 0 and 'z' (bounds of two kinds: a tree)", op(NK_BETW, {name("A"), num(0), text("z")}), false},
      {"A between C and 5 (a column bound: a tree)", op(NK_BETW, {name("A"), name("C"), num(5)}), false},
      {"not (A between 0 and 5) or B = 'no'",
       op(NK_LOR, {op(NK_LNOT, {op(NK_BETW, {name("A"), num(0), num(5)})}), op(NK_CEQ, {name("B"), text("no")})}),
       true},
  };
  const record records[] = {
      {2, "ok", 1.5}, {1, "ok", 0}, {missing(), "ok", 1.5}, {special('A'), "no", 2}, {-5, "no", missing()},
      {0, "", -1.5},  {3, "p", 1.5}, {-1, "okay", 0},
  };
  for (const Case& c : cases) {
    int32_t rc = 0;
    svc::where_program* p = svc::where_build(c.condition, nullptr, &resolve, &rc);
    ASSERT_NE(p, nullptr) << c.what;
    EXPECT_EQ(svc::where_is_flat(p), c.flat) << c.what;
    for (const record& r : records) {
      const svc::eval_input in{c.condition, r.bytes, &resolve, nullptr, qen::host::global()->std_missing};
      const svc::eval_result tree = svc::evaluate(in);
      ASSERT_EQ(tree.rc, 0) << c.what;
      EXPECT_EQ(svc::where_test(p, r.bytes), tree.truth ? 1 : 0)
          << c.what << " for A=" << *reinterpret_cast<const double*>(r.bytes) << " B='"
          << std::string(reinterpret_cast<const char*>(r.bytes + 8), 4) << "'";
    }
    svc::where_free(p);
    drop(c.condition);
  }
}

TEST_F(Conditions, FlatFormSkipsEmptySlotsAndLeavesDeepConditionsToTheTree) {
  // An AND whose second slot is empty holds when its first operand holds.
  node* gap = op(NK_LAND, {op(NK_CGT, {name("A"), num(1)}), nullptr, op(NK_CEQ, {name("B"), text("ok")})});
  int32_t rc = 0;
  svc::where_program* p = svc::where_build(gap, nullptr, &resolve, &rc);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(svc::where_is_flat(p));
  EXPECT_EQ(svc::where_test(p, record(2, "ok", 0).bytes), 1);
  EXPECT_EQ(svc::where_test(p, record(2, "no", 0).bytes), 0);
  svc::where_free(p);
  drop(gap);

  // A NOT nested past the flat form's depth is evaluated as a tree, with the same answer.
  node* deep = op(NK_CGT, {name("A"), num(1)});
  for (int i = 0; i < 301; ++i) deep = op(NK_LNOT, {deep});
  p = svc::where_build(deep, nullptr, &resolve, &rc);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(svc::where_is_flat(p));
  EXPECT_EQ(svc::where_test(p, record(2, "", 0).bytes), 0);  // an odd number of NOTs
  EXPECT_EQ(svc::where_test(p, record(0, "", 0).bytes), 1);
  svc::where_free(p);
  drop(deep);
}

TEST_F(Conditions, CheckFormKeepsTheCondition) {
  node* cond = op(NK_IN, {name("A"), op(NK_SET, {num(1), op(NK_RANB, {num(5), num(9)})})});
  ASSERT_EQ(xowrinit(qen::host::task(), 0), 0);
  qen::sqlsvc::check_form* form = xowrcpyt(qen::host::task(), cond);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(std::memcmp(form->tag, "QCHK", 4), 0);
  drop(cond);
  int32_t rc = 0;
  node* back = svc::read_tree_clone(form->bytes, form->length, &rc);
  ASSERT_NE(back, nullptr);
  svc::where_program* p = svc::where_build(back, nullptr, &resolve, &rc);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(svc::where_test(p, row_image(7, "").bytes), 1);
  EXPECT_EQ(svc::where_test(p, row_image(3, "").bytes), 0);
  svc::where_free(p);
  drop(back);
  // A damaged form is refused, not evaluated.
  form->bytes[form->length / 2] ^= 0x5A;
  form->length -= 3;
  EXPECT_LT(sqwcond(form->bytes, form->length, nullptr, row_image(7, "").bytes), 0);
  xowrfret(qen::host::task(), &form);
  EXPECT_EQ(form, nullptr);
}

TEST_F(Conditions, CheckText) {
  struct row {
    node* cond;
    const char* text;
  };
  const row rows[] = {
      {op(NK_CGT, {name("A"), num(1.5)}), "A > 1.5"},
      {op(NK_LAND, {op(NK_CGE, {name("A"), num(0)}), op(NK_NIN, {name("B"), op(NK_SET, {text("x"), text("it's")})})}),
       "(A >= 0) and (B not in ('x', 'it''s'))"},
      {op(NK_LOR, {op(NK_ISNL, {name("A")}), op(NK_BETW, {name("A"), num(missing()), num(3)})}),
       "(A is null) or (A between . and 3)"},
      {op(NK_IN, {name("A"), op(NK_SET, {num(1), op(NK_RANL, {num(2), num(4)})})}), "A in (1, 2 thru^ 4)"},
      {op(NK_LIKE, {name("B"), text("a%")}), "B like 'a%'"},
      {op(NK_CEQ, {op(NK_FSUB, {name("B"), num(1), num(2)}), op(NK_BOTH, {name("B")})}),
       "substr(B, 1, 2) = trim(both B)"},
  };
  qen::host_pool* pool = qen::host::pool_create(0, 1024, 0);
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    int32_t word = 7;
    qen::sqlsvc::text_piece* first = nullptr;
    ASSERT_EQ(xowsay(pool, r.cond, 200, 200, &word, &first), 0);
    EXPECT_EQ(word, 0);
    std::string all;
    for (auto* p = first; p; p = p->next) all.append(p->text, static_cast<size_t>(p->length));
    EXPECT_EQ(all, r.text);
    // Narrow widths cut it into pieces that join back to the same text.
    ASSERT_EQ(xowsay(pool, r.cond, 6, 6, &word, &first), 0);
    std::string joined;
    for (auto* p = first; p; p = p->next) {
      EXPECT_LE(p->length, 6);
      joined.append(p->text, static_cast<size_t>(p->length));
    }
    EXPECT_EQ(joined, r.text);
    drop(r.cond);
  }
  qen::host::pool_delete(pool);
}

}  // namespace

namespace {

// A table whose variables are answered by stand-ins of the variable services for the
// length of one test (the real routines are put back after it).
qen::ds::var_desc g_vars[2];
qen::ds::var_list g_list{2, g_vars};

int32_t g_finds = 0;  // name lookups made through the test's variable services

int32_t fake_xvfind(qen::ds::handle*, const char* name, int32_t length, int32_t* number, int32_t) {
  ++g_finds;
  const std::string n(name, static_cast<size_t>(length));
  *number = n == "A" ? 1 : n == "B" ? 2 : 0;
  return *number ? 0 : -1;
}
int32_t fake_xvallvr(qen::ds::handle*, qen::ds::var_list** out) {
  *out = &g_list;
  return 0;
}

// A handle over one record image of the two columns.
qen::ds::handle handle_over(row_image& rec) {
  qen::ds::handle h{};
  h.record = rec.bytes;
  h.record_length = 12;
  return h;
}

class TableWhere : public ::testing::Test {
 protected:
  void* saved_find = nullptr;
  void* saved_all = nullptr;
  void SetUp() override {
    qen::host::start();
    saved_find = qen::host::lookup(xvfind_module, xvfind_slot);
    saved_all = qen::host::lookup(xvallvr_module, xvallvr_slot);
    QEN_PROVIDE(xvfind, &fake_xvfind);
    QEN_PROVIDE(xvallvr, &fake_xvallvr);
    std::memset(g_vars, 0, sizeof g_vars);
    g_vars[0].offset = 0;
    g_vars[0].length = 8;
    g_vars[0].type = 1;
    g_vars[1].offset = 8;
    g_vars[1].length = 4;
    g_vars[1].type = 2;
  }
  void TearDown() override {
    if (saved_find) qen::host::provide(xvfind_module, xvfind_slot, saved_find);
    if (saved_all) qen::host::provide(xvallvr_module, xvallvr_slot, saved_all);
  }
};

// Installed WHEREs of two tables, tested in turn, each against its own columns bound when
// it was installed: no record test looks a column up by name, and a WHERE installed
// after another was freed is the one tested.
TEST_F(TableWhere, InstalledWheresKeepTheirBoundColumns) {
  row_image r1(3, "ok"), r2(3, "ok");
  qen::ds::handle h1{}, h2{};
  h1.record = r1.bytes;
  h2.record = r2.bytes;
  h1.record_length = h2.record_length = 12;
  node* above = op(NK_CGT, {name("A"), num(2)});
  node* below = op(NK_CLT, {name("A"), num(2)});
  ASSERT_EQ(sqwnew(nullptr, &h1, above), 0);
  ASSERT_EQ(sqwnew(nullptr, &h2, below), 0);
  drop(above);
  drop(below);
  const int finds = g_finds;
  struct probe {
    double a1, a2;
    int32_t holds1, holds2;
  };
  const probe probes[] = {{3, 3, 1, 0}, {1, 1, 0, 1}, {2, 0, 0, 1}, {missing(), 5, 0, 0}};
  for (const probe& p : probes) {
    std::memcpy(r1.bytes, &p.a1, 8);
    std::memcpy(r2.bytes, &p.a2, 8);
    EXPECT_EQ(sqweval(static_cast<sql_node*>(h1.where_installed), &h1, nullptr), p.holds1) << p.a1;
    EXPECT_EQ(sqweval(static_cast<sql_node*>(h2.where_installed), &h2, nullptr), p.holds2) << p.a2;
    EXPECT_EQ(sqwcond(h1.where_installed, 0, &h1, r1.bytes), p.holds1) << p.a1;
  }
  EXPECT_EQ(g_finds, finds);
  sqwfree(h1.where_installed);
  h1.where_installed = nullptr;
  node* equal = op(NK_CEQ, {name("A"), num(7)});
  ASSERT_EQ(sqwnew(nullptr, &h1, equal), 0);
  drop(equal);
  const double seven = 7;
  std::memcpy(r1.bytes, &seven, 8);
  EXPECT_EQ(sqweval(static_cast<sql_node*>(h1.where_installed), &h1, nullptr), 1);
  sqwfree(h1.where_installed);
  sqwfree(h2.where_installed);
}

TEST_F(TableWhere, InstalledCopyIsTestedPerRecord) {
  row_image rec(3, "ok");
  qen::ds::handle h = handle_over(rec);
  node* cond = op(NK_LAND, {op(NK_CGT, {name("A"), num(1)}), op(NK_CEQ, {name("B"), text("ok")})});
  ASSERT_EQ(sqwnew(nullptr, &h, cond), 0);
  ASSERT_NE(h.where_installed, nullptr);
  EXPECT_NE(h.where_installed, cond);  // a copy: the caller frees its own tree
  EXPECT_TRUE(h.flags & qen::ds::kFlagFilter);
  drop(cond);
  auto* installed = static_cast<sql_node*>(h.where_installed);
  EXPECT_EQ(sqweval(installed, &h, nullptr), 1);
  EXPECT_EQ(sqwcond(installed, 0, &h, row_image(0, "ok").bytes), 0);
  EXPECT_EQ(sqwcond(installed, 0, &h, row_image(9, "ok").bytes), 1);
  std::memcpy(rec.bytes + 8, "no  ", 4);
  EXPECT_EQ(sqweval(installed, &h, nullptr), 0);
  sqwfree(h.where_installed);

  // A column the table does not have fails the installation, not a later read.
  qen::ds::handle h2{};
  h2.record = rec.bytes;
  node* bad = op(NK_CEQ, {name("NOPE"), num(1)});
  EXPECT_LT(sqwnew(nullptr, &h2, bad), 0);
  EXPECT_EQ(h2.where_installed, nullptr);
  EXPECT_FALSE(h2.flags & qen::ds::kFlagFilter);
  // Evaluated against a table, an error comes back as a code.
  EXPECT_LT(sqweval(bad, &h2, nullptr), 0);
  drop(bad);

  // A CHECK condition in its stored form, tested against the handle's record.
  node* check = op(NK_CLT, {name("A"), num(5)});
  qen::sqlsvc::check_form* form = xowrcpyt(qen::host::task(), check);
  drop(check);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(sqwcond(form->bytes, form->length, &h, row_image(4, "").bytes), 1);
  EXPECT_EQ(sqwcond(form->bytes, form->length, &h, row_image(6, "").bytes), 0);
  xowrfret(qen::host::task(), &form);
}

// The installed WHERE is bound to the table's columns once, by sqwnew: records tested
// afterwards look no column up by name. Another table handed the same tree is still
// answered by name, and a condition installed after sqwfree gives its own results.
TEST_F(TableWhere, InstalledWhereIsBoundOnce) {
  row_image rec(0, "");
  qen::ds::handle h = handle_over(rec);
  node* cond = op(NK_LOR, {op(NK_CGT, {name("A"), num(10)}), op(NK_CEQ, {name("B"), text("ok")})});
  ASSERT_EQ(sqwnew(nullptr, &h, cond), 0);
  drop(cond);
  auto* installed = static_cast<sql_node*>(h.where_installed);
  struct record_case {
    double a;
    const char* b;
    int32_t holds;
  } cases[] = {{11, "no", 1}, {10, "no", 0}, {-3, "ok", 1}, {missing(), "ok", 1}, {missing(), "", 0}};
  const int32_t finds = g_finds;
  for (const auto& c : cases) {
    rec = row_image(c.a, c.b);
    EXPECT_EQ(sqweval(installed, &h, nullptr), c.holds) << c.a << " " << c.b;
    EXPECT_EQ(sqwcond(installed, 0, &h, rec.bytes), c.holds) << c.a << " " << c.b;
  }
  EXPECT_EQ(g_finds, finds);

  row_image other_rec(20, "no");
  qen::ds::handle other = handle_over(other_rec);
  EXPECT_EQ(sqweval(installed, &other, nullptr), 1);
  EXPECT_GT(g_finds, finds);
  sqwfree(h.where_installed);

  node* next = op(NK_CLT, {name("A"), num(0)});
  ASSERT_EQ(sqwnew(nullptr, &h, next), 0);
  drop(next);
  rec = row_image(-1, "no");
  EXPECT_EQ(sqweval(static_cast<sql_node*>(h.where_installed), &h, nullptr), 1);
  rec = row_image(11, "ok");
  EXPECT_EQ(sqweval(static_cast<sql_node*>(h.where_installed), &h, nullptr), 0);
  sqwfree(h.where_installed);
}

}  // namespace
