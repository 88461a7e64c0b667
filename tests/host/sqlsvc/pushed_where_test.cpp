// Conditions as the planner hands them to a table scan: columns as name nodes, calls as
// function nodes. The evaluator must give them the values compiled code gives: any
// library function, PUT and INPUT with their formats, and SOUNDS LIKE.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "host/abi/m030_formats.h"
#include "host/kernel/kernel.h"
#include "host/sqlsvc/sqweval.h"
#include "semantic/sqlrewr.h"
#include "tests/host/sqlsvc/tree_builders.h"

namespace {

using namespace tb;
using qen::host::sqlsvc::eval_input;
using qen::host::sqlsvc::eval_result;
using qen::host::sqlsvc::where_column;

// X numeric at 0, C character of 8 at 8.
struct row {
  uint8_t bytes[16];
  // The text area is blanked before the copy, so short text ends in blanks as in a fixed-width
  // column: "12" is held as 12 and six blanks. The text must be at most 8 characters, as the copy
  // goes by its own length.
  row(double x, const char* c) {
    std::memcpy(bytes, &x, 8);
    std::memset(bytes + 8, ' ', 8);
    std::memcpy(bytes + 8, c, std::strlen(c));
  }
};

// Maps a name to offset, length and type code, where 1 is numeric and 2 is character. A name other
// than X or C returns -1.
int32_t columns(void*, const node* leaf, where_column* out) {
  int32_t len = 0;
  const char* n = qen::host::sqlsvc::name_text(leaf, &len);
  const std::string s(n, static_cast<size_t>(len));
  if (s == "X") *out = {0, 8, 1};
  else if (s == "C") *out = {8, 8, 2};
  else return -1;
  return 0;
}

eval_result run(node* tree, const row& r) {
  // std_missing comes from the kernel's global state, so run belongs after the start call in
  // SetUp.
  eval_input in{tree, r.bytes, &columns, nullptr, qen::host::global()->std_missing};
  return qen::host::sqlsvc::evaluate(in);
}

class PushedWhere : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }

  // A call as sqwf2w leaves it: a FUNC leaf with the name, then the arguments.
  static node* call(const char* name, std::initializer_list<node*> arguments, int16_t type = -8,
                    uint32_t function_class = 0, void* handle = nullptr, format_spec* format = nullptr) {
    node* f = tb::name(name, NK_FUNC);
    as_func(f)->function_class = function_class;
    as_func(f)->handle = handle;
    // The node keeps the caller's pointer, so the format_spec must outlive the evaluation of the
    // tree.
    as_func(f)->format = format;
    node* c = op(NK_FLST, {f});
    // Child 0 is the FUNC leaf, so arguments are numbered from 1.
    int32_t i = 1;
    for (node* a : arguments) qen::host::sqlsvc::set_child(nullptr, c, i++, a);
    // The sign tells the result's type: -8 is an 8-byte number, while a positive value such as 3
    // is a character result of that length.
    c->type = type;
    return c;
  }
};

TEST_F(PushedWhere, LibraryFunctionsBeyondTheBuiltInOnes) {
  struct fn_case {
    const char* what;
    std::function<node*()> make;
    row r;
    bool holds;
  };
  // 12 / 3 is 4 and stays 4 when rounded, while 5 / 3 is about 1.67 and rounds to 2. INDEX gives
  // the 1-based position, 3 for rr in cherry, and 0 when absent. COMPRESS takes each p out of
  // apple, leaving ale.
  const fn_case cases[] = {
      {"ROUND", [] { return op(NK_CEQ, {call("ROUND", {op(NK_ADIV, {name("X"), num(3)})}), num(4)}); }, row(12, ""), true},
      {"ROUND, other value", [] { return op(NK_CEQ, {call("ROUND", {op(NK_ADIV, {name("X"), num(3)})}), num(4)}); },
       row(5, ""), false},
      {"INDEX", [] { return op(NK_CGT, {call("INDEX", {name("C"), text("rr")}), num(0)}); }, row(0, "cherry"), true},
      {"INDEX, absent", [] { return op(NK_CGT, {call("INDEX", {name("C"), text("rr")}), num(0)}); }, row(0, "apple"), false},
      {"COMPRESS", [] { return op(NK_CEQ, {call("COMPRESS", {name("C"), text("p")}, 8), text("ale")}); },
       row(0, "apple"), true},
      {"missing argument", [] { return op(NK_ISNL, {call("ROUND", {name("X")})}); }, row(missing(), ""), true},
  };
  for (const fn_case& c : cases) {
    SCOPED_TRACE(c.what);
    node* tree = c.make();
    const eval_result r = run(tree, c.r);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.truth, c.holds);
    drop(tree);
  }
  // A name the library does not know stays an error, never a guess.
  node* unknown = op(NK_CEQ, {call("NOSUCHFN", {name("X")}), num(1)});
  EXPECT_EQ(run(unknown, row(1, "")).rc, qen::host::sqlsvc::kEvalUnknownKind);
  drop(unknown);
}

TEST_F(PushedWhere, PutAndInputWithTheirFormats) {
  void* w3 = nullptr;
  // xfrname looks a name up within a kind, so F as a format and F as an informat need separate
  // handles.
  ASSERT_EQ(xfrname(nullptr, "F", 1, qen::kFormatKind, nullptr, &w3), 0);
  void* c3 = nullptr;
  ASSERT_EQ(xfrname(nullptr, "$", 1, qen::kFormatKind, nullptr, &c3), 0);
  void* i3 = nullptr;
  ASSERT_EQ(xfrname(nullptr, "F", 1, qen::kInformatKind, nullptr, &i3), 0);
  format_spec three{};
  three.width = 3;
  // A width of 3 right-aligns the number, so 12 gives one blank and 12, while 5 gives two blanks
  // and 5.
  node* put_number = op(NK_CEQ, {call("PUT", {name("X")}, 3, FCLASS_PUTN, w3, &three), text(" 12")});
  EXPECT_TRUE(run(put_number, row(12, "")).truth);
  EXPECT_FALSE(run(put_number, row(5, "")).truth);
  // Too wide for the width: the format's own short form, as compiled code writes.
  node* stars = op(NK_CEQ, {call("PUT", {name("X")}, 3, FCLASS_PUTN, w3, &three), text("1E5")});
  EXPECT_TRUE(run(stars, row(123456, "")).truth);
  node* put_text = op(NK_CEQ, {call("PUT", {name("C")}, 3, FCLASS_PUTC, c3, &three), text("che")});
  EXPECT_TRUE(run(put_text, row(0, "cherry")).truth);
  // INPUT reads the first 3 characters of C, here 1, 2 and a blank, and yields the number 12.
  node* input = op(NK_CEQ, {call("INPUT", {name("C")}, -8, FCLASS_INPUTN, i3, &three), num(12)});
  EXPECT_TRUE(run(input, row(0, "12")).truth);
  for (node* n : {put_number, stars, put_text, input}) drop(n);
}

TEST_F(PushedWhere, SoundsLike) {
  // Both spellings code to C and 6 in Soundex, as the doubled r counts once and vowels drop out;
  // apple codes to A, 1, 4.
  node* same = op(NK_SDX, {name("C"), text("chery")});
  node* differs = op(NK_NSDX, {name("C"), text("chery")});
  EXPECT_TRUE(run(same, row(0, "cherry")).truth);
  EXPECT_FALSE(run(same, row(0, "apple")).truth);
  EXPECT_FALSE(run(differs, row(0, "cherry")).truth);
  EXPECT_TRUE(run(differs, row(0, "apple")).truth);
  node* number = op(NK_SDX, {name("X"), text("a")});
  EXPECT_EQ(run(number, row(1, "")).rc, qen::host::sqlsvc::kEvalBadArgument);
  for (node* n : {same, differs, number}) drop(n);
}

}  // namespace
