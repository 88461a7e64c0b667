// Expression typing: a table of expressions with the type and length each gets, a table
// of type errors with the message each issues, literal folding of numbers and dates,
// CASE, COALESCE, concatenation limits and INSERT value checks.
#include <functional>

#include "semantic/sqltype.h"
#include "tests/semantic/typing_support.h"

namespace {

using typing_test::TypingTest;

// Types every node of the expression, children first, the way a step is typed.
struct TypeCase {
  const char* what;
  // Called inside the loop, so each expression is built after that row's reset. The lambdas
  // capture nothing and reach the node builders through the fixture passed to them.
  std::function<sql_node*(TypingTest&, ds_ref*)> build;
  // Numeric results are -8, character results are their length as a positive number, and -99 marks
  // an expression that could not be typed.
  int32_t type;
  int32_t message;  // 0: none expected
  // Kept apart from the message because the two do not always go together: CASE without ELSE
  // issues 57 and is no error.
  bool error;
};

class Typing : public TypingTest {
 protected:
  // Makes the expression the only item of a step without sources and types that step. The step is
  // returned because folding can put a new node in the item's slot, which the caller's old pointer
  // would not show.
  sql_node* typed_step(sql_node* expression) {
    sql_node* s = step(NK_SLCT, {expression}, {});
    type_step(gcb, s);
    return s;
  }
};

TEST_F(Typing, TableOfExpressionTypes) {
  const TypeCase cases[] = {
      {"number + number column", [](TypingTest& t, ds_ref* r) { return t.node(NK_AADD, {t.column("x", 1, r), t.litn(1)}); }, -8, 0, false},
      {"char columns concatenated", [](TypingTest& t, ds_ref* r) { return t.node(NK_CONC, {t.column("c", 2, r, 5), t.litc("abc")}); }, 8, 0, false},
      {"comparison is boolean", [](TypingTest& t, ds_ref* r) { return t.node(NK_CEQ, {t.column("c", 2, r, 5), t.litc("abcdefgh")}); }, -8, 0, false},
      {"MIN of chars is the widest", [](TypingTest& t, ds_ref* r) { return t.node(NK_MIN, {t.column("c", 2, r, 5), t.litc("abcdefgh")}); }, 8, 0, false},
      {"COALESCE widest char", [](TypingTest& t, ds_ref* r) { return t.fnam("COALESCE", {t.column("c", 2, r, 5), t.column("d12", 3, r, 12)}); }, 12, 0, false},
      {"NULLIF typed as COALESCE", [](TypingTest& t, ds_ref* r) { return t.fnam("nullif", {t.column("x", 1, r), t.litn(2)}); }, -8, 0, false},
      {"COALESCE mixed classes", [](TypingTest& t, ds_ref* r) { return t.fnam("COALESCE", {t.column("c", 2, r, 5), t.litn(1)}); }, 5, 238, true},
      {"SUBSTR keeps the length", [](TypingTest& t, ds_ref* r) { return t.fnam("SUBSTR", {t.column("c10", 12, r, 10), t.litn(1), t.litn(2)}); }, 10, 0, false},
      {"MAX of a char column", [](TypingTest& t, ds_ref* r) { return t.fnam("MAX", {t.column("c7", 17, r, 7)}); }, 7, 0, false},
      {"SUM of a char column", [](TypingTest& t, ds_ref* r) { return t.fnam("SUM", {t.column("c7", 17, r, 7)}); }, -8, 215, true},
      {"CASE numeric results", [](TypingTest& t, ds_ref* r) {
         // Child 0 of a CASE is its operand, null when each WHEN holds a full condition. A WHEN
         // whose own first child is null is the ELSE branch.
         return t.node(NK_CASE, {nullptr, t.node(NK_WHEN, {t.node(NK_CGT, {t.column("x", 1, r), t.litn(0)}), t.litn(1)}),
                                 t.node(NK_WHEN, {nullptr, t.column("x", 1, r)})}); }, -8, 0, false},
      {"CASE char results widest", [](TypingTest& t, ds_ref* r) {
         // The results have lengths 2 and 4, so the CASE takes 4.
         return t.node(NK_CASE, {nullptr, t.node(NK_WHEN, {t.node(NK_CGT, {t.column("x", 1, r), t.litn(0)}), t.litc("ab")}),
                                 t.node(NK_WHEN, {nullptr, t.litc("abcd")})}); }, 4, 0, false},
      {"CASE without ELSE", [](TypingTest& t, ds_ref* r) {
         return t.node(NK_CASE, {nullptr, t.node(NK_WHEN, {t.node(NK_CGT, {t.column("x", 1, r), t.litn(0)}), t.litn(1)})}); }, -8, 57, false},
      {"CASE THEN 1 ELSE 'x'", [](TypingTest& t, ds_ref* r) {
         // The numeric THEN comes first and the type stays -8 although the mixed classes are an
         // error.
         return t.node(NK_CASE, {nullptr, t.node(NK_WHEN, {t.node(NK_CGT, {t.column("x", 1, r), t.litn(0)}), t.litn(1)}),
                                 t.node(NK_WHEN, {nullptr, t.litc("x")})}); }, -8, 234, true},
      {"CASE operand against a char value", [](TypingTest& t, ds_ref* r) {
         // With an operand present, the first child of a WHEN is a value compared with that
         // operand, so 'a' against numeric x is refused.
         return t.node(NK_CASE, {t.column("x", 1, r), t.node(NK_WHEN, {t.litc("a"), t.litn(1)}),
                                 t.node(NK_WHEN, {nullptr, t.litn(2)})}); }, -8, 233, true},
      {"'abc' || 1", [](TypingTest& t, ds_ref*) { return t.node(NK_CONC, {t.litc("abc"), t.litn(1)}); }, 8, 41, true},
      {"'a' = 1", [](TypingTest& t, ds_ref*) { return t.node(NK_CEQ, {t.litc("a"), t.litn(1)}); }, -8, 211, true},
      {"x IN ('a')", [](TypingTest& t, ds_ref* r) { return t.node(NK_IN, {t.column("x", 1, r), t.litc("a")}); }, -8, 484, true},
      {"char column + 1", [](TypingTest& t, ds_ref* r) { return t.node(NK_AADD, {t.column("c", 2, r, 3), t.litn(1)}); }, -99, 55, true},
      {"untyped CALCULATED name + 1", [](TypingTest& t, ds_ref*) { return t.node(NK_AADD, {t.name_leaf(NK_XNAM, "z"), t.litn(1)}); }, -99, 486, true},
      {"unresolved alias + 1 is no error here", [](TypingTest& t, ds_ref*) { return t.node(NK_AADD, {t.name_leaf(NK_ANAM, "z"), t.litn(1)}); }, -8, 0, false},
      {"LIKE with a number", [](TypingTest& t, ds_ref* r) { return t.node(NK_LIKE, {t.column("x", 1, r), t.litc("a%")}); }, -8, 44, true},
      {"CONTAINS with a number", [](TypingTest& t, ds_ref* r) { return t.node(NK_CONT, {t.column("x", 1, r), t.litc("a")}); }, -8, 45, true},
      {"sounds-like with a number", [](TypingTest& t, ds_ref* r) { return t.node(NK_SDX, {t.column("x", 1, r), t.litc("a")}); }, -8, 47, true},
      {"truncated = with a number", [](TypingTest& t, ds_ref* r) { return t.node(NK_CTEQ, {t.column("c", 2, r, 3), t.litn(1)}); }, -99, 247, true},
      {"two-item list as one value", [](TypingTest& t, ds_ref* r) { return t.node(NK_AADD, {t.node(NK_OBJ, {t.column("x", 1, r), t.column("y", 4, r)}), t.litn(1)}); }, -99, 0, true},
      {"two-item list compared", [](TypingTest& t, ds_ref* r) { return t.node(NK_CEQ, {t.node(NK_OBJ, {t.column("x", 1, r), t.column("y", 4, r)}), t.litn(1)}); }, -99, 56, true},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The record and the flags outlive a row, so both are cleared here; otherwise an earlier row's
    // message or error would count for this one.
    record.messages.clear();
    gcb->status_flags = 0;
    ds_ref* r = table(1);
    sql_node* e = c.build(*this, r);
    typed_step(e);
    EXPECT_EQ(e->type, c.type);
    if (c.message != 0) {
      EXPECT_EQ(record.count(c.message), 1);
    }
    EXPECT_EQ((gcb->status_flags & SQ_ERROR) != 0, c.error);
    // An item left at -99 also makes the step issue its own message 232, in addition to the
    // specific one checked above.
    if (e->type == -99) {
      EXPECT_EQ(record.count(232), 1);  // reported once by the step
    }
  }
}

TEST_F(Typing, OperatorTextIsCutTo39Characters) {
  // Forty bytes hold 39 characters and the terminating zero, which is where the limit checked
  // below comes from.
  char buffer[40];
  // The checks read the returned pointer and do not assume that the text was written into buffer.
  const char* text = type_msg(NK_CEQ, buffer);
  EXPECT_LE(std::strlen(text), 39u);
  EXPECT_GT(std::strlen(text), 0u);
}

TEST_F(Typing, FoldsNumbersAndDates) {
  struct Fold {
    const char* what;
    std::function<sql_node*(TypingTest&)> build;
    bool folded;
    double value;
    // The datetime mark expected on the folded literal. It is read only when folded is true, as is
    // value.
    int32_t kind;
  };
  // A date moved by a number stays a date whichever side it is on: 14610 + 1 gives 14611. The
  // difference of two dates is a plain number, 14610 - 14609 = 1. Adding two dates or multiplying
  // one is left as an operator, without an error.
  const Fold cases[] = {
      {"1 + 2", [](TypingTest& t) { return t.node(NK_AADD, {t.litn(1), t.litn(2)}); }, true, 3, LITN_NUMBER},
      {"-(4)", [](TypingTest& t) { return t.node(NK_ANEG, {t.litn(4)}); }, true, -4, LITN_NUMBER},
      {"date + 1", [](TypingTest& t) { return t.node(NK_AADD, {t.date(14610), t.litn(1)}); }, true, 14611, LITN_DATE},
      {"1 + date", [](TypingTest& t) { return t.node(NK_AADD, {t.litn(1), t.date(14610)}); }, true, 14611, LITN_DATE},
      {"date - date", [](TypingTest& t) { return t.node(NK_ASUB, {t.date(14610), t.date(14609)}); }, true, 1, LITN_NUMBER},
      {"date + date", [](TypingTest& t) { return t.node(NK_AADD, {t.date(14610), t.date(14610)}); }, false, 0, 0},
      {"date * 2", [](TypingTest& t) { return t.node(NK_AMUL, {t.date(14610), t.litn(2)}); }, false, 0, 0},
  };
  for (const Fold& c : cases) {
    SCOPED_TRACE(c.what);
    sql_node* e = c.build(*this);
    sql_node* s = typed_step(e);
    // The item is fetched from the select list after typing, since a folded literal takes the
    // place of the operator node.
    sql_node* item = kid(kid(s, 0), 0);
    EXPECT_EQ(item->type, -8);
    if (c.folded) {
      ASSERT_EQ(item->kind, NK_LITN);
      EXPECT_DOUBLE_EQ(leaf_number(item), c.value);
      EXPECT_EQ(as_litn(item)->datetime, c.kind);
      // The flag tells a literal produced by folding from one that was built as a literal.
      EXPECT_TRUE(item->flags & NF_FOLDED);
    } else {
      EXPECT_NE(item->kind, NK_LITN);
    }
  }
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, 0u);
}

TEST_F(Typing, TrialEvaluationThatFailsLeavesTheExpression) {
  sql_node* e = node(NK_ADIV, {litn(1), litn(0)});
  sql_node* s = typed_step(e);
  sql_node* item = kid(kid(s, 0), 0);
  EXPECT_EQ(item->type, -8);
  // Both outcomes pass here: a literal, or the division still in place. Any other kind of node
  // fails.
  if (item->kind != NK_LITN) {
    EXPECT_EQ(item->kind, NK_ADIV);
  }
  // A division by zero met while trying to fold must not turn into an error of the statement.
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, 0u);
}

TEST_F(Typing, ConcatenationIsCappedWithANote) {
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "notes suppressed" : "notes");
    record.messages.clear();
    gcb->status_flags = 0;
    // Bit 0x1000 silences the note but not its effects: the status flag and the link are expected
    // in both passes of the loop.
    gcb->opts.option_bits = quiet ? 0x1000 : 0;
    ds_ref* r = table(1);
    sql_node* e = node(NK_CONC, {column("long_a", 31, r, 20000), column("long_b", 32, r, 20000)});
    typed_step(e);
    // The two lengths add up to 40000, above the limit of 32767, so the result is cut to that
    // limit.
    EXPECT_EQ(e->type, 32767);
    EXPECT_EQ(record.count(42), quiet ? 0 : 1);
    EXPECT_TRUE(gcb->status_flags & SQ_NOTE);
    EXPECT_NE(e->link, nullptr);
  }
}

TEST_F(Typing, ErrorsDoNotStopTheOtherChecks) {
  // Two bad items and a bad WHERE: each item error is reported, the step once.
  ds_ref* r = table(1);
  // Each part breaks another rule: 'a' || 1 gives 41, 'b' = 2 gives 211, and the character column
  // plus 1 in WHERE gives 55. Seeing all three shows that typing goes on after the first failure.
  sql_node* s = step(NK_SLCT, {node(NK_CONC, {litc("a"), litn(1)}), node(NK_CEQ, {litc("b"), litn(2)})}, {},
                     node(NK_AADD, {column("c", 2, r, 4), litn(1)}));
  type_step(gcb, s);
  EXPECT_EQ(record.count(41), 1);
  EXPECT_EQ(record.count(211), 1);
  EXPECT_EQ(record.count(55), 1);
  EXPECT_TRUE(gcb->status_flags & SQ_ERROR);
}

TEST_F(Typing, InsertValuesAgainstTheTargetColumns) {
  ds_ref* r = table(1);
  // Target columns: x numeric, c character(3).
  sql_node* columns = node(NK_OBJ, {column("x", 1, r), column("c", 2, r, 3)});
  {
    SCOPED_TRACE("one value for two columns");
    // Rows hang below the IVAL, one NK_NULL node for each row, with the values as its children.
    // The target takes the columns as child 0 and the rows as child 2.
    sql_node* rows = node(NK_IVAL, {node(NK_NULL, {litn(1)})});
    sql_node* target = node(NK_NULL, {columns, nullptr, rows});
    type_insert(gcb, target);
    EXPECT_EQ(record.count(241), 1);
    EXPECT_EQ(kid(rows, 0)->count, 1);  // the missing value is not filled
  }
  {
    SCOPED_TRACE("a number for the character column");
    record.messages.clear();
    // The first value suits numeric x; only the second, a number for character c, is wrong.
    sql_node* rows = node(NK_IVAL, {node(NK_NULL, {litn(1), litn(2)})});
    type_insert(gcb, node(NK_NULL, {columns, nullptr, rows}));
    EXPECT_EQ(record.count(216), 1);
  }
  {
    SCOPED_TRACE("three values");
    record.messages.clear();
    // The first two values match their columns, so the surplus third one is the only complaint and
    // 216 must stay at zero.
    sql_node* rows = node(NK_IVAL, {node(NK_NULL, {litn(1), litc("a"), litn(3)})});
    type_insert(gcb, node(NK_NULL, {columns, nullptr, rows}));
    EXPECT_EQ(record.count(242), 1);
    EXPECT_EQ(record.count(216), 0);
  }
  {
    SCOPED_TRACE("no target columns");
    record.messages.clear();
    // With an empty column list there is nothing to check values against, and message 46 is issued
    // even though there are no rows.
    type_insert(gcb, node(NK_NULL, {node(NK_OBJ), nullptr, node(NK_IVAL)}));
    EXPECT_EQ(record.count(46), 1);
  }
}

TEST_F(Typing, SetOperationColumns) {
  struct Case {
    const char* what;
    // A negative number asks for a numeric literal and a positive one for a character literal of
    // that length. Zero, handled for the left side only, asks for a name without a type.
    int16_t left, right;
    int32_t type;
    bool error;
  };
  const Case cases[] = {
      {"both numeric", -8, -8, -8, false},
      {"char widest", 3, 9, 9, false},
      {"classes differ", -8, 4, -9999, true},
      {"untyped side takes a missing value", 0, 6, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gcb->status_flags = 0;
    record.messages.clear();
    sql_node* l = c.left ? (c.left < 0 ? litn(1) : litc(std::string(c.left, 'a').c_str())) : name_leaf(NK_ANAM, "q");
    sql_node* r = c.right < 0 ? litn(1) : litc(std::string(c.right, 'b').c_str());
    sql_node* sw = node(NK_SWIT, {l, r});
    // The node holds only a pointer to this record. Being static, it serves all the cases;
    // type_swit drops the link, so it is attached again for each node.
    static swit_record rec{"UNION", 5, 1};
    sw->link = &rec;
    type_swit(gcb, sw);
    EXPECT_EQ(sw->type, c.type);
    EXPECT_EQ((gcb->status_flags & SQ_ERROR) != 0, c.error);
    EXPECT_EQ(record.count(226), c.error ? 1 : 0);
    EXPECT_EQ(sw->link, nullptr);
    // The untyped side has been replaced by a character literal, matching the right side's class,
    // so the child is read from the set node and not from l.
    if (c.left == 0) {
      EXPECT_EQ(kid(sw, 0)->kind, NK_LITC);
    }
  }
}

}  // namespace

namespace {

class FormatCalls : public TypingTest {
 protected:
  // Builds a format leaf with its name padded with blanks and the length kept separately. An empty
  // name gives length 0, and the name must fit into the spec's name field.
  sql_node* fmt(const char* name, int width) {
    sql_node* f = sqlaloc(gcb, NK_FMT);
    format_spec& s = as_fmt(f)->spec;
    std::memset(s.name, ' ', sizeof s.name);
    std::memcpy(s.name, name, std::strlen(name));
    s.name_length = static_cast<uint16_t>(std::strlen(name));
    s.width = static_cast<uint16_t>(width);
    return f;
  }
};

TEST_F(FormatCalls, PutAndInputTypes) {
  struct Case {
    const char* what;
    const char* function;
    bool char_argument;
    const char* format;
    int width;
    int32_t type;
    int32_t message;
  };
  // A name beginning with $ handles character data, any other name numbers, and the argument of
  // PUT has to match. PUT gives a character result: width 8 gives length 8, while $HEX without a
  // width gives two characters for each byte, so 5 becomes 10. INPUT reads text, so it refuses a
  // numeric argument, and its format decides the class of the result.
  const Case cases[] = {
      {"PUT(x, 8.)", "PUT", false, "", 8, 8, 0},
      {"PUT(s, $HEX.) doubles the length", "PUT", true, "$HEX", 0, 10, 0},
      {"PUT(s, 8.) refused", "PUT", true, "", 8, -99, 230},
      {"PUT(x, $8.) refused", "PUT", false, "$", 8, -99, 229},
      {"INPUT(s, 8.) is numeric", "INPUT", true, "", 8, -8, 0},
      {"INPUT(s, $HEX1.) has length 1", "INPUT", true, "$HEX", 1, 1, 0},
      {"INPUT(x, 8.) refused", "INPUT", false, "", 8, -99, 231},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record.messages.clear();
    gcb->status_flags = 0;
    ds_ref* r = table(1);
    sql_node* argument = c.char_argument ? column("s5", 41, r, 5) : column("x", 1, r);
    sql_node* call = node(NK_FLST, {name_leaf(NK_FNAM, c.function), argument, fmt(c.format, c.width)});
    sql_node* s = step(NK_SLCT, {call}, {});
    type_step(gcb, s);
    EXPECT_EQ(call->type, c.type);
    if (c.message != 0) {
      EXPECT_EQ(record.count(c.message), 1);
    } else {
      // An accepted call has its function name resolved: the name leaf in child 0 has become a SYM
      // whose symbol is of the function kind. Refused calls are checked by type and message only.
      ASSERT_EQ(kid(call, 0)->kind, NK_SYM);
      EXPECT_EQ(as_sym(kid(call, 0))->symbol->kind, SYMK_F);
    }
  }
}

}  // namespace
