// The expression interpreter over hand-built trees: arithmetic with missing values,
// comparisons in both modes, short circuits, IN lists, BETWEEN, LIKE, CASE, COALESCE,
// the string operators and calls of the host's function library.
#include "tests/driver/interp_support.h"

namespace {

using interp_test::InterpFixture;
using interp_test::special_missing;

// Evaluates small trees, built by hand, and checks both the return code and the value left behind.
// A condition returns 0 when true and 2 when false, while its value is 1 or 0; failures return a
// negative code and usually leave a numbered message that the test counts in record. Column leaves
// read the fixture's row buffer, so a test can change a row between two evaluations of one tree.
// Tests that switch gcb->opts.compare_mode share that setting with the expressions that follow, so
// the order of the lines matters. Later fixtures cover the step-level entries and the value dumps.
class Interp : public InterpFixture {};

TEST_F(Interp, ArithmeticWithMissingValues) {
  const double m = standard_missing();
  struct Case {
    int32_t kind;
    double a, b;
    double expected;  // NaN-free: missing is checked through is_missing
    bool missing;
  } cases[] = {
      {NK_AADD, 2, 3, 5, false},  {NK_ASUB, 2, 3, -1, false}, {NK_AMUL, 2, 3, 6, false},
      {NK_ADIV, 3, 2, 1.5, false}, {NK_ADIV, 3, 0, 0, true},  {NK_AADD, m, 3, 0, true},
      {NK_AMUL, 2, m, 0, true},   {NK_APOW, 2, 3, 8, false}, {NK_APOW, m, 2, 0, true},
  };
  for (const Case& c : cases) {
    // The last argument of op is the result's length: negative for a number, here 8 bytes, and
    // positive for a text.
    const double v = number(op(c.kind, {num(c.a), num(c.b)}, -8));
    if (c.missing) EXPECT_TRUE(is_missing(v)) << c.kind;
    else EXPECT_DOUBLE_EQ(v, c.expected) << c.kind;
  }
  // 2 ** 3 ** 2 is 2 ** 9.
  EXPECT_DOUBLE_EQ(number(op(NK_APOW, {num(2), num(3), num(2)}, -8)), 512);
  EXPECT_DOUBLE_EQ(number(op(NK_ANEG, {num(4)}, -8)), -4);
  EXPECT_TRUE(is_missing(number(op(NK_ANEG, {num(m)}, -8))));
  // A numeric leaf stored in 4 bytes (its high-order bytes) is widened.
  double seven = 7;
  // On a little-endian machine the high-order half of a double is its last four bytes, hence the +
  // 4. The low half of 7.0 is all zero, so widening gives back exactly 7 and the sum is 8.
  std::memcpy(row + 40, reinterpret_cast<char*>(&seven) + 4, 4);
  sql_node* narrow = node(NK_SYM, -4);
  as_sym(narrow)->offset = 40;
  as_sym(narrow)->length = 4;
  as_sym(narrow)->type_code = 1;
  EXPECT_DOUBLE_EQ(number(op(NK_AADD, {narrow, num(1)}, -8)), 8);
}

// In mode 0 a missing value sorts below the numbers and equals itself, so . < 1 and . = . hold. In
// mode 1 the same comparisons are false, and so is . <> 1: a missing operand does not make "not
// equal" true.
TEST_F(Interp, ComparisonsInBothModes) {
  const double m = standard_missing();
  struct Case {
    int32_t kind;
    double a, b;
    int32_t qen, ansi;  // expected truth
  } cases[] = {
      {NK_CLT, m, 1, 1, 0}, {NK_CGE, m, 1, 0, 0}, {NK_CEQ, m, m, 1, 0}, {NK_CNE, m, 1, 1, 0},
      {NK_CEQ, 2, 2, 1, 1}, {NK_CLE, 2, 3, 1, 1}, {NK_CGT, 2, 3, 0, 0}, {NK_CNE, 2, 3, 1, 1},
      // ._ < . < .A in missing-aware order
      {NK_CLT, special_missing(0xFF), m, 1, 0}, {NK_CGT, special_missing(0xFD), m, 1, 0},
  };
  for (int32_t mode : {0, 1}) {
    gcb->opts.compare_mode = mode;
    for (const Case& c : cases) {
      const int32_t want = mode == 0 ? c.qen : c.ansi;
      const int32_t rc = eval(op(c.kind, {num(c.a), num(c.b)}, -8));
      EXPECT_EQ(rc, want ? 0 : 2) << "mode " << mode << " kind " << c.kind << " " << c.a << " " << c.b;
      EXPECT_EQ(result.number, want) << "mode " << mode << " kind " << c.kind;
    }
  }
  gcb->opts.compare_mode = 0;
  // Character comparisons pad the shorter text with blanks.
  EXPECT_EQ(eval(op(NK_CEQ, {charcol(0, "AB", 5), str("AB")})), 0);
  EXPECT_EQ(eval(op(NK_CLT, {str("AB"), str("AC")})), 0);
}

// (1,1) < (1,2) ties on the first pair and is true by the second. (2,0) < (1,9) is false because 2
// > 1 already decides it, although 0 < 9.
TEST_F(Interp, RowValueComparisonIsDecidedByTheFirstUnequalPair) {
  sql_node* left = op(NK_CMPS, {numcol(0, 1), numcol(8, 1)});
  sql_node* right = op(NK_CMPS, {num(1), num(2)});
  EXPECT_EQ(eval(op(NK_CLT, {left, right})), 0);
  // Four column and constant values went in, but the comparison must leave a single cell for
  // whatever encloses it.
  EXPECT_EQ(used, 1);
  sql_node* l2 = op(NK_CMPS, {numcol(16, 2), numcol(24, 0)});
  sql_node* r2 = op(NK_CMPS, {num(1), num(9)});
  EXPECT_EQ(eval(op(NK_CLT, {l2, r2})), 2);
}

TEST_F(Interp, TruncatedComparisons) {
  // Only the shorter length counts: "abc" is cut to "ab" and compares equal.
  EXPECT_EQ(eval(op(NK_CTEQ, {str("abc"), str("ab")})), 0);
  EXPECT_EQ(eval(op(NK_CTEQ, {str("abc"), str("abd")})), 2);
  // An empty text is not compared over zero characters, which would make it equal to "a"; it sorts
  // below it.
  EXPECT_EQ(eval(op(NK_CTLT, {str(""), str("a")})), 0);
  EXPECT_EQ(eval(op(NK_CTEQ, {str("  "), str("")})), 0);
  // Truncated comparison is for texts only. A number on one side fails with message 208 rather
  // than being converted.
  EXPECT_EQ(eval(op(NK_CTEQ, {str("abc"), num(1)})), QX_ERROR);
  EXPECT_EQ(record.count(208), 1);
}

TEST_F(Interp, ShortCircuitsNeverEvaluateTheDecidedOperand) {
  // 1 OR (1/0 > 0): the division would be missing and compare false; a leaf of an
  // unknown kind makes any evaluation of the second operand fail loudly.
  sql_node* poison = node(NK_STAR);
  EXPECT_EQ(eval(op(NK_LOR, {num(1), op(NK_CGT, {poison, num(0)})})), 0);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(eval(op(NK_LAND, {num(0), op(NK_CGT, {node(NK_STAR), num(0)})})), 2);
  // The two decided conditions above held an unknown leaf each, so a count of 0 shows that neither
  // leaf was visited.
  EXPECT_EQ(record.count(542), 0);
  EXPECT_EQ(eval(op(NK_LAND, {num(1), num(2), num(3)})), 0);
  // A blank text counts as false, just like 0, so this OR finds no true operand.
  EXPECT_EQ(eval(op(NK_LOR, {num(0), str("  "), num(0)})), 2);
  EXPECT_EQ(eval(op(NK_LNOT, {num(0)})), 0);
  // An unknown leaf reports 375/542.
  EXPECT_EQ(eval(op(NK_LAND, {num(1), node(NK_STAR)})), QX_INTERNAL);
  EXPECT_EQ(record.count(542), 1);
}

// The range cases probe the ends of 1 to 5. NK_RANB takes in 5, NK_RANL leaves out the upper end,
// NK_RANH leaves out the lower end, and NK_RANN is tried with 3, inside both.
TEST_F(Interp, InListsAndRanges) {
  auto set = [&](std::initializer_list<sql_node*> items) { return op(NK_SET, items); };
  auto range = [&](int32_t kind, sql_node* lo, sql_node* hi) { return op(kind, {lo, hi}); };
  struct Case {
    double x;
    int32_t kind;  // element kind for the range, 0 for plain list
    int32_t expected;
  } cases[] = {{3, 0, 1}, {4, 0, 0}, {5, NK_RANB, 1}, {5, NK_RANL, 0}, {1, NK_RANH, 0}, {3, NK_RANN, 1}};
  for (const Case& c : cases) {
    sql_node* list = c.kind == 0 ? set({num(1), num(3), num(7)}) : set({range(c.kind, num(1), num(5))});
    EXPECT_EQ(number(op(NK_IN, {num(c.x), list})), c.expected) << c.x << " " << c.kind;
  }
  EXPECT_EQ(number(op(NK_NIN, {num(4), set({num(1), num(3)})})), 1);
  EXPECT_EQ(number(op(NK_IN, {charcol(0, "B", 3), set({str("A"), str("B")})})), 1);
  EXPECT_EQ(number(op(NK_IN, {str("C"), set({range(NK_RANB, str("A"), str("D"))})})), 1);
  // A missing value is in a list that holds the missing value, in missing-aware mode only.
  const double m = standard_missing();
  EXPECT_EQ(number(op(NK_IN, {num(m), set({num(m)})})), 1);
  gcb->opts.compare_mode = 1;
  EXPECT_EQ(number(op(NK_IN, {num(m), set({num(m)})})), 0);
  gcb->opts.compare_mode = 0;
  // A list element must not be a computed expression: 1 + 2 is refused as an internal error with
  // message 544, even though its value would be plain to compute.
  EXPECT_EQ(eval(op(NK_IN, {num(1), set({op(NK_AADD, {num(1), num(2)})})})), QX_INTERNAL);
  EXPECT_EQ(record.count(544), 1);
}

// The bounds may come in either order: 3 lies between 5 and 1 just as between 1 and 5, and 6 lies
// outside both ways.
TEST_F(Interp, BetweenIsSymmetric) {
  EXPECT_EQ(eval(op(NK_BETW, {num(3), num(5), num(1)})), 0);
  EXPECT_EQ(eval(op(NK_BETW, {num(3), num(1), num(5)})), 0);
  EXPECT_EQ(eval(op(NK_BETW, {num(6), num(5), num(1)})), 2);
  EXPECT_EQ(eval(op(NK_NBTW, {num(6), num(5), num(1)})), 0);
  EXPECT_EQ(eval(op(NK_BETW, {str("b"), str("c"), str("a")})), 0);
  gcb->opts.compare_mode = 1;
  EXPECT_EQ(eval(op(NK_BETW, {num(standard_missing()), num(1), num(5)})), 2);
}

// An escaped % stands for itself, so 'a!%b' matches "a%b" but not "axb". The escape must be one
// character and may not precede an ordinary one such as b; those two cases fail and account for
// one message each of 410 and 411.
TEST_F(Interp, Like) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* escape;  // null: none
    int32_t rc;
  } cases[] = {
      {"abc", "a%", nullptr, 0}, {"abc", "a_c", nullptr, 0}, {"abc", "b%", nullptr, 2},
      {"a%b", "a!%b", "!", 0},   {"axb", "a!%b", "!", 2},    {"ab", "a!b", "!", QX_ERROR},
      {"ab", "a%", "!!", QX_ERROR},
  };
  for (const Case& c : cases) {
    sql_node* like = c.escape ? op(NK_LIKE, {str(c.text), str(c.pattern), str(c.escape)})
                              : op(NK_LIKE, {str(c.text), str(c.pattern)});
    EXPECT_EQ(eval(like), c.rc) << c.text << " " << c.pattern;
  }
  EXPECT_EQ(record.count(410), 1);
  EXPECT_EQ(record.count(411), 1);
  EXPECT_EQ(eval(op(NK_NLKE, {str("abc"), str("b%")})), 0);
  // A pattern from a column changes from row to row.
  sql_node* pattern = charcol(0, "x%", 4);
  sql_node* like = op(NK_LIKE, {str("xyz"), pattern});
  EXPECT_EQ(eval(like), 0);
  // The same tree is evaluated again after the row changes. A pattern prepared for the first row
  // and kept would still match here, so a pattern from a column has to be read anew for each
  // evaluation.
  std::memcpy(row, "y%  ", 4);
  EXPECT_EQ(eval(like), 2);
}

TEST_F(Interp, CaseAndCoalesce) {
  const double m = standard_missing();
  // CASE WHEN x > 5 THEN 1 WHEN x > 2 THEN 2 ELSE 3 END
  auto searched = [&](double x) {
    // A searched CASE has a null first child where a simple CASE has its operand, and ELSE is a
    // WHEN whose condition is null. With x = 3, 3 > 5 fails and 3 > 2 holds, giving 2.
    return op(NK_CASE, {nullptr, op(NK_WHEN, {op(NK_CGT, {num(x), num(5)}), num(1)}),
                        op(NK_WHEN, {op(NK_CGT, {num(x), num(2)}), num(2)}), op(NK_WHEN, {nullptr, num(3)})},
              -8);
  };
  EXPECT_EQ(number(searched(9)), 1);
  EXPECT_EQ(number(searched(3)), 2);
  EXPECT_EQ(number(searched(0)), 3);
  // CASE x WHEN 1 THEN 'one' WHEN 2 THEN 'two' END, without ELSE.
  auto simple = [&](double x) {
    return op(NK_CASE, {num(x), op(NK_WHEN, {num(1), str("one")}), op(NK_WHEN, {num(2), str("two")})}, 3);
  };
  EXPECT_EQ(text(simple(2)), "two");
  // With no branch taken and no ELSE, a character CASE gives an empty text; the numeric one below
  // gives missing.
  EXPECT_EQ(text(simple(7)), "");
  sql_node* numeric_no_else = op(NK_CASE, {num(5), op(NK_WHEN, {num(1), num(10)})}, -8);
  EXPECT_TRUE(is_missing(number(numeric_no_else)));
  // CASE inside an expression leaves exactly one cell.
  EXPECT_EQ(number(op(NK_AADD, {num(100), searched(3)}, -8)), 102);

  EXPECT_EQ(number(op(NK_FCOA, {num(m), num(m), num(3)}, -8)), 3);
  EXPECT_TRUE(is_missing(number(op(NK_FCOA, {num(m), num(m)}, -8))));
  EXPECT_EQ(number(op(NK_FCOA, {num(4), node(NK_STAR)}, -8)), 4);  // later arguments untouched
  // COALESCE passes over a blank text as it does a missing number.
  EXPECT_EQ(text(op(NK_FCOA, {str(" "), str("x")}, 1)), "x");
}

// Unlike the comparison operators, MIN and MAX rank missing below numbers in both modes: MIN(., 5)
// is missing and MAX(., 5) is 5.
TEST_F(Interp, MinMaxIgnoreModes) {
  const double m = standard_missing();
  for (int32_t mode : {0, 1}) {
    gcb->opts.compare_mode = mode;
    EXPECT_TRUE(is_missing(number(op(NK_MIN, {num(m), num(5)}, -8))));
    EXPECT_EQ(number(op(NK_MAX, {num(m), num(5)}, -8)), 5);
    EXPECT_EQ(number(op(NK_MIN, {num(2), num(5)}, -8)), 2);
  }
}

TEST_F(Interp, StringOperators) {
  struct Case {
    const char* text;
    // A start before the text uses up part of the length: start 0 with length 3 covers positions 0
    // to 2, of which only 1 and 2 exist, giving "ab". Start -5 with length 3 ends at -3 and gives
    // an empty text. A length running past the end is cut, so "abc" from 2 for 10 gives "bc".
    double start, length;  // length < -100: not given
    const char* expected;
  } substr[] = {
      {"abcdef", 0, 3, "ab"}, {"abc", 5, -1000, ""}, {"abcdef", 2, 3, "bcd"},
      {"abcdef", 4, -1000, "def"}, {"abc", 2, 10, "bc"}, {"abc", -5, 3, ""}, {"abc", 2, 0, ""},
  };
  for (const Case& c : substr) {
    sql_node* n = c.length < -100 ? op(NK_FSUB, {str(c.text), num(c.start)}, 10)
                                  : op(NK_FSUB, {str(c.text), num(c.start), num(c.length)}, 10);
    EXPECT_EQ(text(n), c.expected) << c.text << " " << c.start << " " << c.length;
  }
  // A missing start is not an error, unlike the negative length next, which ends with -6 and
  // message 205.
  EXPECT_EQ(text(op(NK_FSUB, {str("abc"), num(standard_missing())}, 3)), "");
  EXPECT_EQ(eval(op(NK_FSUB, {str("abc"), num(2), num(-1)}, 3)), -6);
  EXPECT_EQ(record.count(205), 1);
  // 3e9 does not fit a signed 32-bit integer, whose largest value is 2147483647, so the start is
  // refused with message 204 before it can be used as a position.
  EXPECT_EQ(eval(op(NK_FSUB, {str("abc"), num(3e9)}, 3)), -6);
  EXPECT_EQ(record.count(204), 1);

  EXPECT_EQ(text(op(NK_TRL, {str("  ab  ")}, 6)), "  ab");
  EXPECT_EQ(text(op(NK_LEAD, {str("  ab  ")}, 6)), "ab  ");
  EXPECT_EQ(text(op(NK_BOTH, {str("xxabxx"), str("x")}, 6)), "ab");
  // An empty trim character makes the whole result empty; it does not mean "trim nothing". More
  // than one character is refused below with -6 and message 207.
  EXPECT_EQ(text(op(NK_BOTH, {str("ab"), str("")}, 2)), "");
  EXPECT_EQ(eval(op(NK_BOTH, {str("ab"), str("xy")}, 2)), -6);
  EXPECT_EQ(record.count(207), 1);

  // Concatenation is cut at the declared length.
  EXPECT_EQ(text(op(NK_CONC, {str("abc"), charcol(0, "de", 3)}, 6)), "abcde ");
  EXPECT_EQ(text(op(NK_CONC, {str("abc"), str("def")}, 4)), "abcd");
  EXPECT_EQ(number(op(NK_CONT, {str("abcdef"), str("cd")})), 1);
  EXPECT_EQ(number(op(NK_NCON, {str("abcdef"), str("x")})), 1);
  // The null test treats an all-blank text as null, matching the numeric missing value in the next
  // line.
  EXPECT_EQ(number(op(NK_ISNL, {str("   ")})), 1);
  EXPECT_EQ(number(op(NK_NTNL, {num(standard_missing())})), 0);
}

TEST_F(Interp, HostFunctions) {
  EXPECT_EQ(text(call("UPCASE", FCLASS_CHAR, 5, {charcol(0, "abc", 5)})), "ABC  ");
  EXPECT_EQ(number(call("ABS", FCLASS_NUM, 8, {num(-3)})), 3);
  EXPECT_EQ(number(op(NK_AADD, {call("LENGTH", FCLASS_NUM, 8, {str("abcd")}), num(1)}, -8)), 5);
  // A note the function gives is reported once per function.
  sql_node* root = call("SQRT", FCLASS_NUM, 8, {num(-1)});
  EXPECT_TRUE(is_missing(number(root)));
  EXPECT_TRUE(is_missing(number(root)));
  // The root was evaluated twice, so a report for each evaluation would give 2. The check allows
  // either message number, and also none.
  EXPECT_LE(record.count(531) + record.count(533), 1);
}

TEST_F(Interp, NullRootAndGrowingStack) {
  // A null tree is no failure: it succeeds and leaves a missing value.
  EXPECT_EQ(eval(nullptr), 0);
  EXPECT_TRUE(is_missing(result.number));
  // A deep right-nested sum needs more cells than the first stack holds.
  sql_node* e = num(1);
  // Right nesting keeps each left operand on the stack until the innermost sum is done: 40 waiting
  // ones plus the last 1 make 41 cells, and the sum is 41 as well. Growing the stack must
  // therefore preserve the cells already in use.
  for (int i = 0; i < 40; ++i) e = op(NK_AADD, {num(1), e}, -8);
  EXPECT_EQ(number(e), 41);
  EXPECT_GE(gcb->value_stack_capacity, 41);
}

int32_t g_sub_calls = 0;
int32_t sub_expression(sql_node*, int32_t) { return ++g_sub_calls, 0; }

// Runs one comparison twice, once with a row from the subquery and once without. The first call
// stops with QX_NEED_ROWS, the test plays the part of the subquery's execution, and sqxexic
// finishes the comparison.
TEST_F(Interp, SubquerySuspendsAndResumes) {
  // x = (subquery) with x = 5: the walk stops at the subquery, its step delivers a row,
  // and the comparison finishes on resume.
  sql_node* sub_plan = step_node(NK_SLCT, "SUBQ");
  QxSt* sub = qx_step(sub_plan);
  sub->m.sb_x = &sub_expression;
  static step_column column{};
  column.length = 8;
  column.type = 1;
  sub->produced = &column;
  sub->produced_count = 1;
  double answer = 5;
  sub->produced_row = &answer;
  for (double rows : {1.0, 0.0}) {
    sql_node* subc = node(NK_SUBC, -8);
    subc->link = sub;
    // The second operand starts as null and is filled in by hand, since the subquery node is built
    // separately and its step must point back to this comparison through parent_expr.
    sql_node* eq = op(NK_CEQ, {num(5), nullptr});
    eq->child[1] = subc;
    sub->parent_expr = eq;
    g_sub_calls = 0;
    EXPECT_EQ(eval(eq), QX_NEED_ROWS);
    EXPECT_EQ(g_sub_calls, 1);
    // Both steps are marked for resumption and subq_node records where the walk stopped; sqxexic
    // gets only the step, so all it needs must be kept there.
    EXPECT_EQ(step->interpreter_resume, 1);
    EXPECT_EQ(sub->interpreter_resume, 1);
    EXPECT_EQ(step->subq_node, subc);
    // Set after the suspension, as the subquery's row count is known only once it has run. On
    // resume 0 means that produced_row is not used, although it still points at 5.
    sub->est_rows = rows;
    // The subquery may use a stack of its own meanwhile.
    int32_t inner = 0;
    // Passing a separate cell count starts this evaluation apart from the suspended one, whose
    // state has to survive it.
    EXPECT_EQ(sqxexpi(step, num(1), &gcb->value_stack, &inner, 0), 0);
    const int32_t rc = sqxexic(step);
    EXPECT_EQ(rc, rows > 0 ? 0 : 2) << rows;  // no row: x = . is false
    // The subquery supplies one cell even when it delivered no row, so the comparison finds its
    // second operand in either case.
    EXPECT_EQ(step->subq_cell_count, 1);
  }
}

}  // namespace

namespace {

class Entries : public interp_test::InterpFixture {};

TEST_F(Entries, ConditionsAndAssignments) {
  // A null condition is true, so a step without a filter accepts the row.
  EXPECT_EQ(sqxexpr(step, nullptr), 0);
  EXPECT_EQ(sqxexpr(step, op(NK_CGT, {numcol(0, 3), num(1)})), 0);
  EXPECT_EQ(sqxexpr(step, op(NK_CGT, {numcol(0, 0), num(1)})), 2);
  // The evaluator's own -6 for this negative length is turned into QX_ERROR here, so callers of
  // sqxexpr do not see -6.
  EXPECT_EQ(sqxexpr(step, op(NK_FSUB, {str("abc"), num(2), num(-1)}, 3)), QX_ERROR);
  // t = x * 2 into an 8-byte column, u = 'abc' || 'de' into a 4-byte text column.
  sql_node* t = numcol(16, 0);
  sql_node* u = charcol(24, "", 4);
  sql_node* list = op(NK_ALST, {op(NK_ASGN, {t, op(NK_AMUL, {numcol(0, 21), num(2)}, -8)}),
                                op(NK_ASGN, {u, op(NK_CONC, {str("abc"), str("de")}, 5)})});
  // One call carries out both assignments of the list. The values go straight into the row: 21 * 2
  // is stored at offset 16, and "abcde" is cut to the 4 bytes of its column at offset 24.
  EXPECT_EQ(sqxasgn(step, list), 0);
  double v = 0;
  std::memcpy(&v, row + 16, 8);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(std::string(row + 24, 4), "abcd");
}

}  // namespace

namespace {

class Dumps : public interp_test::InterpFixture {};

// Adding a text to a number gives missing, and the walk over that tree is enough to produce each
// dump message in the list at least once.
TEST_F(Dumps, ValueDumpsUnderDebugBit8) {
  gcb->opts.debug_bits = DBG_VALUES;
  EXPECT_TRUE(is_missing(number(op(NK_AADD, {num(1), str("x")}, -8))));
  gcb->opts.debug_bits = 0;
  for (int32_t m : {546, 547, 548, 549, 550, 552}) EXPECT_GE(record.count(m), 1) << m;
}

}  // namespace
