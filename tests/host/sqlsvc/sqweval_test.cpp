// The evaluator: a table of expressions over literals, missing values and record
// columns, the result node of sqweval and its unwinding on an error.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cmath>
#include <functional>
#include <string>

#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqweval.h"
#include "host/sqlsvc/sqwnew.h"
#include "tests/host/sqlsvc/tree_builders.h"

namespace {

using namespace tb;
using qen::host::sqlsvc::eval_input;
using qen::host::sqlsvc::eval_result;
using qen::host::sqlsvc::where_column;

// A record of three columns: X numeric 8 bytes at 0, S short numeric (4 bytes) at 8,
// C character 5 bytes at 12.
struct record {
  uint8_t bytes[17] = {};
  record(double x, double s, const char* c) {
    std::memcpy(bytes, &x, 8);
    // The short column keeps bytes 4 to 7 of the double, the high-order ones on a little-endian
    // machine. A value survives unchanged only if its low 4 bytes are zero, as those of -3.0 are.
    uint8_t d[8];
    std::memcpy(d, &s, 8);
    std::memcpy(bytes + 8, d + 4, 4);  // the high-order bytes of the double
    // Blanks first, then the text over them: ab is stored with three trailing blanks. The text
    // must be at most 5 characters, which is all the room left in the record.
    std::memset(bytes + 12, ' ', 5);
    std::memcpy(bytes + 12, c, std::strlen(c));
  }
};

// S reports length 4 with the numeric code 1, which marks it as a shortened double. An unlisted
// name returns -1, which the failure test relies on with Q.
int32_t columns(void*, const node* leaf, where_column* out) {
  int32_t len = 0;
  const char* n = qen::host::sqlsvc::name_text(leaf, &len);
  const std::string s(n, static_cast<size_t>(len));
  if (s == "X") *out = {0, 8, 1};
  else if (s == "S") *out = {8, 4, 1};
  else if (s == "C") *out = {12, 5, 2};
  else return -1;
  return 0;
}

// The record may be left out for trees of literals alone; a column then has no bytes to read and
// evaluation must fail.
eval_result run(node* tree, const record* rec = nullptr) {
  eval_input in{tree, rec ? rec->bytes : nullptr, &columns, nullptr, qen::host::global()->std_missing};
  return qen::host::sqlsvc::evaluate(in);
}

class Evaluate : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
};

TEST_F(Evaluate, TruthOfExpressions) {
  struct row {
    const char* what;
    std::function<node*()> tree;
    bool truth;
  };
  const double dot = missing();
  // The rows order ._ below . below .A below .Z, put . below -1e300, and count a missing value as
  // false. Addition, negation and min pass a missing value on, while max and coalesce skip it.
  // Powers group from the right: 3 ** 2 is 9 and 2 ** 9 is 512, where the other order gives 64.
  // BETWEEN takes its ends in either order. A substring from 0 for 2 covers positions 0 and 1, and
  // only 1 exists, giving h.
  const row rows[] = {
      {". < 1", [&] { return op(NK_CLT, {num(dot), num(1)}); }, true},
      {". < -1e300", [&] { return op(NK_CLT, {num(dot), num(-1e300)}); }, true},
      {"._ < .", [&] { return op(NK_CLT, {num(missing(0xFF)), num(dot)}); }, true},
      {". < .A", [&] { return op(NK_CLT, {num(dot), num(special('A'))}); }, true},
      {".A < .Z", [&] { return op(NK_CLT, {num(special('A')), num(special('Z'))}); }, true},
      {". = .", [&] { return op(NK_CEQ, {num(dot), num(dot)}); }, true},
      {". = .A", [&] { return op(NK_CEQ, {num(dot), num(special('A'))}); }, false},
      {"2 >= 2", [] { return op(NK_CGE, {num(2), num(2)}); }, true},
      {"2 ^= 2", [] { return op(NK_CNE, {num(2), num(2)}); }, false},
      {"'abc' = 'abc  '", [] { return op(NK_CEQ, {text("abc"), text("abc  ")}); }, true},
      {"'ab' < 'b'", [] { return op(NK_CLT, {text("ab"), text("b")}); }, true},
      {"'abc' eqt 'ab'", [] { return op(NK_CTEQ, {text("abc"), text("ab")}); }, true},
      {"'' ltt 'a'", [] { return op(NK_CTLT, {text(""), text("a")}); }, true},
      {"1 + . is missing", [&] { return op(NK_ISNL, {op(NK_AADD, {num(1), num(dot)})}); }, true},
      {"1 / 0 is missing", [] { return op(NK_ISNL, {op(NK_ADIV, {num(1), num(0)})}); }, true},
      {"- . is missing", [&] { return op(NK_ISNL, {op(NK_ANEG, {num(dot)})}); }, true},
      {"' ' is missing", [] { return op(NK_ISNL, {text(" ")}); }, true},
      {"1 is not missing", [] { return op(NK_NTNL, {num(1)}); }, true},
      {"not .", [&] { return op(NK_LNOT, {num(dot)}); }, true},
      {"0 or 'x'", [] { return op(NK_LOR, {num(0), text("x")}); }, true},
      {"1 and . ", [&] { return op(NK_LAND, {num(1), num(dot)}); }, false},
      {"and skips empty slots", [] { return op(NK_LAND, {num(1), nullptr, num(2)}); }, true},
      {"3 in (1, 2 thru 4)",
       [] { return op(NK_IN, {num(3), op(NK_SET, {num(1), op(NK_RANB, {num(2), num(4)})})}); }, true},
      {"5 in (1 thru^ 5)", [] { return op(NK_IN, {num(5), op(NK_SET, {op(NK_RANL, {num(1), num(5)})})}); }, false},
      {"5 in (1 ^thru 5)", [] { return op(NK_IN, {num(5), op(NK_SET, {op(NK_RANH, {num(1), num(5)})})}); }, true},
      {"1 in (1 ^thru^ 5)", [] { return op(NK_IN, {num(1), op(NK_SET, {op(NK_RANN, {num(1), num(5)})})}); }, false},
      {". in (1 thru 5)", [&] { return op(NK_IN, {num(dot), op(NK_SET, {op(NK_RANB, {num(1), num(5)})})}); }, false},
      {". in (., 7)", [&] { return op(NK_IN, {num(dot), op(NK_SET, {num(dot), num(7)})}); }, true},
      {"'b' not in ('a', 'c')", [] { return op(NK_NIN, {text("b"), op(NK_SET, {text("a"), text("c")})}); }, true},
      {"3 between 5 and 1", [] { return op(NK_BETW, {num(3), num(5), num(1)}); }, true},
      {"0 not between 1 and 5", [] { return op(NK_NBTW, {num(0), num(1), num(5)}); }, true},
      {". between . and 1", [&] { return op(NK_BETW, {num(dot), num(dot), num(1)}); }, true},
      {"'abcde' like 'a%e'", [] { return op(NK_LIKE, {text("abcde"), text("a%e")}); }, true},
      {"'abc' like 'a_c'", [] { return op(NK_LIKE, {text("abc  "), text("a_c")}); }, true},
      {"'abc' like 'a_'", [] { return op(NK_LIKE, {text("abc"), text("a_")}); }, false},
      {"'a%b' like 'a!%b' escape '!'", [] { return op(NK_LIKE, {text("a%b"), text("a!%b"), text("!")}); }, true},
      {"'axb' like 'a!%b' escape '!'", [] { return op(NK_LIKE, {text("axb"), text("a!%b"), text("!")}); }, false},
      {"'abc' not like '%z%'", [] { return op(NK_NLKE, {text("abc"), text("%z%")}); }, true},
      {"'hello world' contains 'lo w'", [] { return op(NK_CONT, {text("hello world"), text("lo w")}); }, true},
      {"min(1, .) is missing", [&] { return op(NK_ISNL, {op(NK_MIN, {num(1), num(dot)})}); }, true},
      {"max(1, .) = 1", [&] { return op(NK_CEQ, {op(NK_MAX, {num(1), num(dot)}), num(1)}); }, true},
      {"coalesce(., ., 3) = 3", [&] { return op(NK_CEQ, {op(NK_FCOA, {num(dot), num(dot), num(3)}), num(3)}); }, true},
      {"2 ** 3 ** 2 = 512", [] { return op(NK_CEQ, {op(NK_APOW, {num(2), num(3), num(2)}), num(512)}); }, true},
      {"'a' || 'b' = 'ab'", [] { return op(NK_CEQ, {op(NK_CONC, {text("a"), text("b")}), text("ab")}); }, true},
      {"(1, 2) < (1, 3)", [] { return op(NK_CLT, {op(NK_CMPS, {num(1), num(2)}), op(NK_CMPS, {num(1), num(3)})}); }, true},
      {"(1, 'b') in ((1, 'a'), (1, 'b'))",
       [] {
         // Composite values compare element by element: (1, 'a') agrees in the number but not in
         // the text, so the match must come from (1, 'b').
         return op(NK_IN, {op(NK_CMPS, {num(1), text("b")}),
                           op(NK_SET, {op(NK_CMPS, {num(1), text("a")}), op(NK_CMPS, {num(1), text("b")})})});
       },
       true},
      {"substr('hello', 2, 3) = 'ell'",
       [] { return op(NK_CEQ, {op(NK_FSUB, {text("hello"), num(2), num(3)}), text("ell")}); }, true},
      {"substr('hello', 0, 2) = 'h'",
       [] { return op(NK_CEQ, {op(NK_FSUB, {text("hello"), num(0), num(2)}), text("h")}); }, true},
      {"substr('hello', 4) = 'lo'", [] { return op(NK_CEQ, {op(NK_FSUB, {text("hello"), num(4)}), text("lo")}); }, true},
      {"substr('hello', 9) is blank", [] { return op(NK_ISNL, {op(NK_FSUB, {text("hello"), num(9)})}); }, true},
      {"substr('hello', .) is blank", [&] { return op(NK_ISNL, {op(NK_FSUB, {text("hello"), num(dot)})}); }, true},
      {"trim leading of '  ab ' = 'ab '",
       [] { return op(NK_CTEQ, {op(NK_LEAD, {text("  ab ")}), text("ab")}); }, true},
      {"trim both 'x' of 'xxaxx' = 'a'",
       [] { return op(NK_CEQ, {op(NK_BOTH, {text("xxaxx"), text("x")}), text("a")}); }, true},
      {"substring('hello' from 2 for 2) = 'el' as a call",
       [] {
         // In call form the FSUB node is an empty child 0 that names the function, and the
         // arguments follow as its siblings. Start 2 for 2 characters picks e and l.
         return op(NK_CEQ, {op(NK_FLST, {op(NK_FSUB, {}), text("hello"), num(2), num(2)}), text("el")});
       },
       true},
      {"upcase('ab') = 'AB'",
       [] { return op(NK_CEQ, {op(NK_FLST, {name("UPCASE", NK_FUNC), text("ab")}), text("AB")}); }, true},
      {"abs(-2) = 2", [] { return op(NK_CEQ, {op(NK_FLST, {name("ABS", NK_FUNC), num(-2)}), num(2)}); }, true},
      {"case when 1 > 2 then 'a' else 'b' end = 'b'",
       [] {
         // An empty slot 0 means there is no selector, so each WHEN carries its own condition. A
         // WHEN whose first slot is empty is the ELSE branch: 1 > 2 fails, so b is taken.
         node* c = op(NK_CASE, {nullptr, op(NK_WHEN, {op(NK_CGT, {num(1), num(2)}), text("a")}),
                                op(NK_WHEN, {nullptr, text("b")})});
         return op(NK_CEQ, {c, text("b")});
       },
       true},
      {"case 2 when 1 then 10 when 2 then 20 end = 20",
       [] {
         // With a selector in slot 0, the WHEN operands are values to compare with it: 2 differs
         // from 1 and equals 2, giving 20.
         node* c = op(NK_CASE, {num(2), op(NK_WHEN, {num(1), num(10)}), op(NK_WHEN, {num(2), num(20)})});
         return op(NK_CEQ, {c, num(20)});
       },
       true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    node* t = r.tree();
    const eval_result res = run(t);
    // The code is checked apart from the truth, so a failed evaluation can't pass for a row that
    // expects false.
    EXPECT_EQ(res.rc, 0);
    EXPECT_EQ(res.truth, r.truth);
    drop(t);
  }
}

TEST_F(Evaluate, ColumnsOfTheRecord) {
  // X + S is 2.5 - 3.0 = -0.5, so the row on the sum holds only if S is read back as less than
  // -2.5.
  const record rec(2.5, -3.0, "ab");
  struct row {
    const char* what;
    std::function<node*()> tree;
    bool truth;
  };
  const row rows[] = {
      {"X = 2.5", [] { return op(NK_CEQ, {name("X"), num(2.5)}); }, true},
      {"S = -3 (short column)", [] { return op(NK_CEQ, {name("S"), num(-3)}); }, true},
      {"C = 'ab'", [] { return op(NK_CEQ, {name("C"), text("ab")}); }, true},
      {"C like 'a%'", [] { return op(NK_LIKE, {name("C"), text("a%")}); }, true},
      {"X + S < 0", [] { return op(NK_CLT, {op(NK_AADD, {name("X"), name("S")}), num(0)}); }, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    node* t = r.tree();
    const eval_result res = run(t, &rec);
    EXPECT_EQ(res.rc, 0);
    EXPECT_EQ(res.truth, r.truth);
    drop(t);
  }
  const record none(missing(), missing(), "");
  node* t = op(NK_CLT, {name("X"), num(-1e300)});
  EXPECT_TRUE(run(t, &none).truth);  // a missing column is below every number
  drop(t);
}

TEST_F(Evaluate, FailuresAreReportedNotGuessed) {
  struct row {
    const char* what;
    std::function<node*()> tree;
  };
  // The first two rows fail on reading a column, the rest on the tree itself: SPRD is not a kind
  // the evaluator handles, a comparison takes two operands, LIKE needs text, and an escape is a
  // single character.
  const row rows[] = {
      {"a column without a record", [] { return op(NK_CEQ, {name("X"), num(1)}); }},
      {"an unknown column", [] { return op(NK_CEQ, {name("Q"), num(1)}); }},
      {"an unknown kind", [] { return op(NK_SPRD, {text("a"), text("b")}); }},
      {"a comparison of three operands", [] { return op(NK_CEQ, {num(1), num(1), num(1)}); }},
      {"text against a number", [] { return op(NK_LIKE, {num(1), text("a")}); }},
      {"an escape of two characters", [] { return op(NK_LIKE, {text("a"), text("a"), text("!!")}); }},
  };
  const record rec(1, 1, "x");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    node* t = r.tree();
    // The row is picked out by its exact description. If the two strings drift apart, X = 1 is
    // evaluated on rec, where X is 1, and no error comes back.
    const bool with_record = std::string(r.what) != "a column without a record";
    EXPECT_LT(run(t, with_record ? &rec : nullptr).rc, 0);
    drop(t);
  }
}

TEST_F(Evaluate, ServiceFillsTheResultNode) {
  node* t = op(NK_AADD, {num(40), num(2)});
  sql_node work{};
  // The return value is the truth of the result, 1 here as 42 is not zero; the value itself goes
  // into the caller's node.
  EXPECT_EQ(sqweval(t, nullptr, &work), 1);
  EXPECT_EQ(work.kind, NK_LITN);
  // Types carry the length in bytes: negative for a number, so -8 is a full double, and positive
  // for text.
  EXPECT_EQ(work.type, -8);
  EXPECT_EQ(as_litn(&work)->value, 42);
  drop(t);

  t = op(NK_CONC, {text("ab"), text("cd")});
  sql_node wc{};
  EXPECT_EQ(sqweval(t, nullptr, &wc), 1);
  EXPECT_EQ(wc.kind, NK_LITC);
  EXPECT_EQ(std::string(as_text(&wc)->text, 4), "abcd");
  // Short text is kept inside the node and text points at it, so a plain copy of the node would
  // still point into the original.
  EXPECT_EQ(as_text(&wc)->text, as_text(&wc)->inline_text);
  drop(t);

  const std::string long_text(100, 'q');
  t = op(NK_CONC, {text(long_text), text("!")});
  sql_node wl{};
  EXPECT_EQ(sqweval(t, nullptr, &wl), 1);
  // 100 characters and the exclamation mark make 101, and the type must report that full length.
  EXPECT_EQ(wl.type, 101);
  EXPECT_EQ(std::string(as_text(&wl)->text, static_cast<size_t>(as_text(&wl)->length)), long_text + "!");
  drop(t);
}

TEST_F(Evaluate, ErrorUnwindsToTheRecoveryPoint) {
  node* t = op(NK_SPRD, {text("a"), text("b")});
  qen::host_task* task = qen::host::task();
  std::jmp_buf here;
  // The jump buffer lives on this test's stack, so the old pointer is kept and put back before the
  // test returns; otherwise a later error would jump into a dead frame.
  std::jmp_buf* saved = task->recovery;
  // After longjmp a non-volatile local changed since setjmp has no defined value. t, task and
  // saved are set before setjmp and not changed after it, so they stay usable.
  volatile int unwound = 0;
  // setjmp returns 0 on the first pass and a nonzero value when the error jumps back, so the else
  // branch runs only after an unwind.
  if (setjmp(here) == 0) {
    task->recovery = &here;
    sqweval(t, nullptr, nullptr);
  } else {
    unwound = 1;
  }
  task->recovery = saved;
  EXPECT_EQ(unwound, 1);
  // Without a recovery point the answer is "does not hold".
  EXPECT_EQ(sqweval(t, nullptr, nullptr), 0);
  drop(t);
}

}  // namespace
