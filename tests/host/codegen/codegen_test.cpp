// The code-generation back end: streams written by hand, bound and run. Arithmetic with
// missing values and math errors, comparisons in the missing-aware order, character
// moves and concatenation, calls of externals, area copies between numeric lengths,
// entry words of placed routines, the failures binding reports, operands that binding
// folds (row columns through address temporaries, pointer constants) and the library's
// MOD done in place.
#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstring>

#include "host/abi/m000_kernel.h"
#include "host/abi/m038_functions.h"
#include "host/abi/m346_codegen.h"
#include "host/functions/library.h"
#include "host/kernel/kernel.h"
#include "records/value_cell.h"

namespace {

struct matherr_seen {
  int32_t kind = 0;
  int32_t position = -1;
  int32_t calls = 0;
};
matherr_seen g_seen;

int32_t on_matherr(int32_t kind, double* result, int32_t position, void**, int32_t, void*) {
  g_seen.kind = kind;
  g_seen.position = position;
  ++g_seen.calls;
  *result = -1.0;  // recognisable: the handler's result is the one stored
  return 0;
}

class Codegen : public ::testing::Test {
 public:
  void SetUp() override {
    qen::host::start();
    ASSERT_EQ(wgopen(&s, 67, nullptr), 0);
    ASSERT_EQ(wgsegi(s, CGSEG_WORK, &work), 0);
    ASSERT_EQ(wgsegi(s, CGSEG_NUMCONST, &consts), 0);
    ASSERT_EQ(wgsegi(s, CGSEG_CHAR, &chars), 0);
    ASSERT_EQ(wgsegi(s, CGSEG_LABEL, &labels), 0);
    ASSERT_EQ(wgsegi(s, CGSEG_PTRCONST, &ptrs), 0);
    g_seen = {};
  }
  void TearDown() override { EXPECT_EQ(wgclose(s), 0); }

  int32_t num(double d) {
    int32_t item = 0;
    EXPECT_EQ(wgsegad(s, consts, &d, 8, CGT_NUM, 8, 1, &item), 0);
    return item;
  }
  int32_t temp() {
    int32_t item = 0;
    EXPECT_EQ(wgsegal(s, work, CGT_NUM, 8, 1, &item), 0);
    return item;
  }
  int32_t text(const char* t) {
    int32_t item = 0;
    const int32_t n = static_cast<int32_t>(std::strlen(t));
    EXPECT_EQ(wgsegad(s, chars, t, n, CGT_CHAR, n, 1, &item), 0);
    return item;
  }
  int32_t char_temp(int32_t length) {
    int32_t item = 0;
    EXPECT_EQ(wgsegal(s, chars, CGT_CHAR, length, 1, &item), 0);
    return item;
  }
  int32_t label() {
    int32_t item = 0;
    EXPECT_EQ(wgsegal(s, labels, CGT_LABEL, 0, 1, &item), 0);
    return item;
  }
  int32_t object(void* word) {
    int32_t o = 0;
    EXPECT_EQ(wgdfobj(s, word, 0, &o), 0);
    return o;
  }
  void put(int32_t op, int32_t type, int32_t mode, int64_t a, int64_t b, int64_t c) { cg_append(s, op, type, mode, a, b, c); }
  // Binds and runs the stream from its first instruction; the routine's return value.
  int32_t run() {
    int32_t w[5] = {};
    EXPECT_EQ(wgbind(s, w), 0);
    return again();
  }
  // Runs the bound stream once more.
  int32_t again() {
    int32_t r = -99;
    EXPECT_EQ(s->run(s, 0, &r), 0);
    return r;
  }
  // A routine that stores a op b into the word d and returns 0.
  double arith(int32_t op, double a, double b) {
    double d = 0;
    put(op, CGT_NUM, 0, num(a), num(b), object(&d));
    put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
    EXPECT_EQ(run(), 0);
    return d;
  }

  code_stream* s = nullptr;
  int32_t work = 0, consts = 0, chars = 0, labels = 0, ptrs = 0;
};

double missing() { return qen::host::global()->std_missing; }
bool is_std_missing(double d) { return std::memcmp(&d, &qen::host::global()->std_missing, 8) == 0; }

TEST_F(Codegen, ArithmeticFollowsMissingValues) {
  struct { int32_t op; double a, b, expected; bool missing; } cases[] = {
      {CGO_ADD, 2, 3, 5, false},       {CGO_SUB, 2, 3, -1, false},   {CGO_MUL, 2, 3, 6, false},
      {CGO_DIV, 3, 2, 1.5, false},     {CGO_ADD, missing(), 3, 0, true}, {CGO_MUL, 2, missing(), 0, true},
      {CGO_DIV, 1, 0, 0, true},        {CGO_MUL, 1e308, 10, 0, true},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    const double r = arith(c.op, c.a, c.b);
    if (c.missing) EXPECT_TRUE(is_std_missing(r)) << c.op << " " << c.a << " " << c.b;
    else EXPECT_EQ(r, c.expected) << c.op;
    EXPECT_EQ(g_seen.calls, 0) << "no handler installed";
  }
}

TEST_F(Codegen, MathErrorsGoToTheHandlerWithTheirPosition) {
  ASSERT_EQ(wginstl(s, &on_matherr, nullptr), 0);
  double d = 0;
  put(CGO_ADD, CGT_NUM, 0, num(1), num(2), object(&d));   // position 0
  put(CGO_DIV, CGT_NUM, 0, num(1), num(0), object(&d));   // position 1
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.kind, 1);
  EXPECT_EQ(g_seen.position, 1);
  EXPECT_EQ(d, -1.0);
}

TEST_F(Codegen, OverflowIsKindTwoAndAMissingOperandIsNoError) {
  ASSERT_EQ(wginstl(s, &on_matherr, nullptr), 0);
  double d = 0, e = 0;
  put(CGO_MUL, CGT_NUM, 0, num(missing()), num(0), object(&e));
  put(CGO_MUL, CGT_NUM, 0, num(1e300), num(1e300), object(&d));
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.kind, 2);
  EXPECT_TRUE(is_std_missing(e));
}

// Compare-and-jump in the missing-aware order: missing values below every number.
TEST_F(Codegen, ComparisonsOrderMissingBelowNumbers) {
  struct { int32_t op; double a, b; int32_t jumps; } cases[] = {
      {CGO_JLT, missing(), -1e300, 1}, {CGO_JEQ, missing(), missing(), 1}, {CGO_JGT, 2, 1, 1},
      {CGO_JGE, 1, 1, 1},              {CGO_JLE, 2, 1, 0},                 {CGO_JNE, 1, 1, 0},
      {CGO_JGT, missing(), 0, 0},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    const int32_t t = label();
    put(c.op, CGT_NUM, 0, num(c.a), num(c.b), t);
    put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
    put(CGO_PLACE, CGT_NONE, 0, 0, 0, t);
    put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 1);
    EXPECT_EQ(run(), c.jumps) << c.op << " " << c.a << " " << c.b;
  }
}

TEST_F(Codegen, TruthTestsTreatZeroAndMissingAsFalse) {
  struct { double v; int32_t jumps_if_true; } cases[] = {{1, 1}, {-2, 1}, {0, 0}, {missing(), 0}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    const int32_t t = label();
    put(CGO_JTRUE, CGT_NUM, 0, num(c.v), 0, t);
    put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
    put(CGO_PLACE, CGT_NONE, 0, 0, 0, t);
    put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 1);
    EXPECT_EQ(run(), c.jumps_if_true) << c.v;
  }
}

// Texts: a fixed target is blank padded, a temporary keeps its length; concatenation is
// cut at the target's declared length; comparisons pad the shorter text with blanks.
TEST_F(Codegen, CharacterMovesConcatenationAndComparison) {
  char out[6] = "#####";
  cg_chardesc target{5, 5, 0, out};
  const int32_t joined = char_temp(4);
  put(CGO_CONCAT, CGT_CHAR, CGM_FIX_A | CGM_FIX_B, text("ab"), text("cde"), joined);
  put(CGO_MOVE, CGT_CHAR, CGM_FIX_C, joined, 0, object(&target));
  const int32_t differs = label();
  put(CGO_JNE, CGT_CHAR, CGM_FIX_A | CGM_FIX_B, text("ab"), text("ab   "), differs);
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  put(CGO_PLACE, CGT_NONE, 0, 0, 0, differs);
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 1);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(std::string(out, 5), "abcd ");
}

int32_t g_last_int = 0;
int32_t three_pointers(void* a, void* b, void* c) {
  g_last_int = static_cast<int32_t>(reinterpret_cast<intptr_t>(a) + reinterpret_cast<intptr_t>(b) +
                                    reinterpret_cast<intptr_t>(c));
  return 7;
}
void power(double x, double y, double* r) { *r = std::pow(x, y); }

TEST_F(Codegen, CallsPassArgumentsByClassAndKeepTheResult) {
  int32_t ext1 = 0, ext2 = 0, call_word = 0;
  ASSERT_EQ(wgextrn(s, &ext1), 0);
  ASSERT_EQ(wgextrn(s, &ext2), 0);
  ASSERT_EQ(wgexdef(s, ext1, reinterpret_cast<void*>(&three_pointers)), 0);
  ASSERT_EQ(wgexdef(s, ext2, reinterpret_cast<void*>(&power)), 0);
  double v = 0;
  const int32_t vt = temp();
  put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, 1);
  put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, 20);
  put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, 300);
  put(CGO_CALL, CGT_INT, 0, ext1, 0, object(&call_word));
  put(CGO_PUSH, CGT_NUM, 0, 0, 0, num(2));
  put(CGO_PUSH, CGT_NUM, 0, 0, 0, num(10));
  put(CGO_PUSH, CGT_NUM, CGM_BY_ADDR, 0, 0, vt);
  put(CGO_CALL, CGT_NONE, 0, ext2, 0, 0);
  put(CGO_MOVE, CGT_NUM, 0, vt, 0, object(&v));
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(g_last_int, 321);
  EXPECT_EQ(call_word, 7);
  EXPECT_EQ(v, 1024);
}

// Area copies: bytes, and a 4-byte stored numeric widened into an 8-byte double.
TEST_F(Codegen, AreaCopiesBytesAndNumericLengths) {
  char from[8] = {'p', 'q', 'r', 's', 0, 0, 0, 0};
  char to[8] = {};
  char* from_word = from;
  char* to_word = to;
  uint8_t short_num[4] = {};
  wzcftrc(2.5, 4, short_num);
  double widened = 0;
  put(CGO_AREA, CGT_NONE, CGM_IMM_B | CGM_IMM_C, object(&from_word), 1, 3);
  put(CGO_AREA, CGT_NONE, CGM_IMM_B | CGM_IMM_C, object(&to_word), 4, 3);
  put(CGO_COPY, CGT_BYTES, 0, 0, 0, 0);
  put(CGO_AREA, CGT_NONE, CGM_IMM_A | CGM_IMM_B | CGM_IMM_C, reinterpret_cast<intptr_t>(short_num), 0, 4);
  put(CGO_AREA, CGT_NONE, CGM_IMM_A | CGM_IMM_B | CGM_IMM_C, reinterpret_cast<intptr_t>(&widened), 0, 8);
  put(CGO_COPY, CGT_NUM, 0, 0, 0, 0);
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(std::string(to + 4, 3), "qrs");
  EXPECT_EQ(widened, 2.5);
}

// A stream's head jumps through an entry word to the routine whose place filled it.
TEST_F(Codegen, PlacedRoutinesFillTheirEntryWords) {
  void* entry_word = nullptr;
  void* first = nullptr;
  void* second = nullptr;
  put(CGO_JUMP, CGT_NONE, 0, 0, 0, object(&entry_word));
  put(CGO_PLACE, CGT_NONE, 0, 0, 0, object(&first));
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 11);
  put(CGO_PLACE, CGT_NONE, 0, 0, 0, object(&second));
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 22);
  int32_t w[5] = {};
  ASSERT_EQ(wgbind(s, w), 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  int32_t r = 0;
  entry_word = second;
  EXPECT_EQ(s->run(s, 0, &r), 0);
  EXPECT_EQ(r, 22);
  entry_word = first;
  EXPECT_EQ(s->entry(s), 11);
}

// More instructions than one slot block holds are all kept (the flush).
TEST_F(Codegen, LongStreamsSurviveTheFlush) {
  double d = 0;
  const int32_t one = num(1);
  const int32_t acc = temp();
  put(CGO_MOVE, CGT_NUM, 0, num(0), 0, acc);
  for (int i = 0; i < 500; ++i) put(CGO_ADD, CGT_NUM, 0, acc, one, acc);
  put(CGO_MOVE, CGT_NUM, 0, acc, 0, object(&d));
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(d, 500);
}

TEST_F(Codegen, BindingRefusesWhatCannotRun) {
  struct { const char* what; int32_t expected; } cases[] = {
      {"unplaced label", kCgUnbound}, {"undefined external", kCgUndefined}, {"unknown call shape", kCgCallShape},
      {"bad opcode", kCgBadInstruction}, {"copy without areas", kCgBadInstruction},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    const std::string w = c.what;
    if (w == "unplaced label") {
      put(CGO_JUMP, CGT_NONE, 0, 0, 0, label());
    } else if (w == "undefined external") {
      int32_t ext = 0;
      wgextrn(s, &ext);
      put(CGO_PUSH, CGT_NUM, 0, 0, 0, num(1));
      put(CGO_PUSH, CGT_NUM, 0, 0, 0, num(2));
      put(CGO_PUSH, CGT_NUM, CGM_BY_ADDR, 0, 0, temp());
      put(CGO_CALL, CGT_NONE, 0, ext, 0, 0);
    } else if (w == "unknown call shape") {
      int32_t ext = 0;
      wgextrn(s, &ext);
      wgexdef(s, ext, reinterpret_cast<void*>(&power));
      for (int i = 0; i < 7; ++i) put(CGO_PUSH, CGT_NUM, 0, 0, 0, num(1));
      put(CGO_CALL, CGT_NONE, 0, ext, 0, 0);
    } else if (w == "bad opcode") {
      put(99, CGT_NONE, 0, 0, 0, 0);
    } else {
      put(CGO_COPY, CGT_BYTES, 0, 0, 0, 0);
    }
    int32_t work5[5] = {};
    EXPECT_EQ(wgbind(s, work5), c.expected) << c.what;
  }
}

TEST_F(Codegen, AHandleThatNamesNothingReturnsToTheRecoveryPoint) {
  std::jmp_buf recovery;
  ASSERT_EQ(wgfail(s, &recovery), 0);
  volatile bool returned = false;
  if (setjmp(recovery) == 0) {
    int32_t item = 0;
    wgsegal(s, 99, CGT_NUM, 8, 1, &item);
  } else {
    returned = true;
  }
  EXPECT_TRUE(returned);
  EXPECT_EQ(wgfail(s, nullptr), 0);
}

// Columns reached through an address temporary: the row word is read on every run, so a
// routine bound once follows the rows it is given; a temporary read twice, or a pointer
// item the routine itself writes, keeps its meaning.
TEST_F(Codegen, FoldedOperandsFollowTheRowsAndTheWrittenPointers) {
  double row1[3] = {1, 2, 3}, row2[3] = {10, 20, 30};
  double* row_word = row1;
  double out1 = 0, out2 = 0, out3 = 0;
  const int32_t row = object(&row_word);
  int32_t once = 0, twice = 0, written = 0;
  ASSERT_EQ(wgsegal(s, ptrs, CGT_ADDR, 0, 1, &once), 0);
  ASSERT_EQ(wgsegal(s, ptrs, CGT_ADDR, 0, 1, &twice), 0);
  double elsewhere = 99;
  double* bound_with = &elsewhere;  // what the pointer item holds until the routine fills it
  ASSERT_EQ(wgsegad(s, ptrs, &bound_with, 8, CGT_ADDR, 8, 1, &written), 0);
  const int32_t t = temp();
  // out1 := column 1 + column 2 (each through its own temporary, read once).
  put(CGO_ADDR, CGT_BYTES, CGM_IMM_B, row, 8, once);
  put(CGO_MOVE, CGT_NUM, CGM_PTR_A, once, 0, t);
  put(CGO_ADDR, CGT_BYTES, CGM_IMM_B, row, 16, twice);
  put(CGO_ADD, CGT_NUM, CGM_PTR_B, t, twice, t);
  put(CGO_MOVE, CGT_NUM, 0, t, 0, object(&out1));
  // The second temporary read again later: column 2 itself.
  put(CGO_MOVE, CGT_NUM, CGM_PTR_A, twice, 0, object(&out2));
  // A pointer item filled by the routine: column 0 of the row.
  put(CGO_ADDR, CGT_BYTES, CGM_IMM_B, row, 0, written);
  put(CGO_MOVE, CGT_NUM, CGM_PTR_A, written, 0, object(&out3));
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(out1, 5);
  EXPECT_EQ(out2, 3);
  EXPECT_EQ(out3, 1);
  row_word = row2;
  EXPECT_EQ(again(), 0);
  EXPECT_EQ(out1, 50);
  EXPECT_EQ(out2, 30);
  EXPECT_EQ(out3, 10);
}

// A jump to the reader of a temporary keeps the temporary: the reader sees what the ADDR
// left, not its row word again.
TEST_F(Codegen, AReaderThatALabelNamesKeepsItsTemporary) {
  double row1[1] = {7}, row2[1] = {8};
  double* row_word = row1;
  double out = 0;
  int32_t pointer = 0;
  ASSERT_EQ(wgsegal(s, ptrs, CGT_ADDR, 0, 1, &pointer), 0);
  const int32_t reader = label();
  int32_t skip = 0;
  put(CGO_JTRUE, CGT_INT, 0, object(&skip), 0, reader);
  put(CGO_ADDR, CGT_BYTES, CGM_IMM_B, object(&row_word), 0, pointer);
  put(CGO_PLACE, CGT_NONE, 0, 0, 0, reader);
  put(CGO_MOVE, CGT_NUM, CGM_PTR_A, pointer, 0, object(&out));
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(out, 7);
  row_word = row2;
  skip = 1;  // the ADDR is jumped over: the temporary still points into row1
  EXPECT_EQ(again(), 0);
  EXPECT_EQ(out, 7);
}

// A library function called as compiled code calls one (the arguments moved into the
// block's slots through pointer constants, the result preset missing, the in-call words
// set around the call, the code tested for 0, the report path returning the code),
// bound and run once; the library's own call over the same arguments is the reference.
struct library_call {
  double result = 0;
  int32_t code = -1;        // the call word
  int32_t returned = -1;    // what the routine returned
  int32_t in_call = 0;     // clear before the call, as in generated code
  uint8_t flags[3] = {};    // the slots' flags after the call
  double reference = 0;     // the library's own result
  int32_t reference_code = -1;
};

library_call call_library(Codegen& t, code_stream*& s, const char* name, std::initializer_list<double> arguments);

TEST_F(Codegen, ModDoneInPlaceGivesTheLibrarysResults) {
  // Worked out with fmod: the remainder keeps the dividend's sign; a missing argument
  // gives missing, a divisor of 0 missing and the code of argument 2.
  const double m = missing();
  const double big = 9007199254740993.0 * 4;  // past 2**53
  struct { double x, y, expected; int32_t code; } cases[] = {
      {10, 3, 1, 0},     {-10, 3, -1, 0},  {10, -3, 1, 0},      {-7, 7, -0.0, 0},   {7.5, 2, 1.5, 0},
      {-7.5, 2, -1.5, 0}, {1e6, 7, 1, 0},  {big, 7, std::fmod(big, 7), 0},      {5, 1e300, 5, 0},
      {0.3, 0.1, std::fmod(0.3, 0.1), 0}, {m, 3, m, 0},   {3, m, m, 0},        {1, 0, m, qen::kFnBadArgument + 2},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    const library_call r = call_library(*this, s, "MOD", {c.x, c.y});
    EXPECT_EQ(r.code, c.code) << c.x << " " << c.y;
    EXPECT_EQ(r.returned, c.code) << c.x << " " << c.y;
    EXPECT_EQ(r.in_call, 0);
    if (is_missing(c.expected)) EXPECT_TRUE(is_std_missing(r.result)) << c.x << " " << c.y;
    else EXPECT_EQ(std::memcmp(&r.result, &c.expected, 8), 0) << c.x << " " << c.y << " gave " << r.result;  // -0 too
    EXPECT_EQ((r.flags[2] & 0x1) != 0, c.y == 0) << c.x << " " << c.y;
    EXPECT_EQ(r.reference_code, c.code);
    EXPECT_EQ(std::memcmp(&r.result, &r.reference, 8), 0) << c.x << " " << c.y;
  }
}

// Numeric functions of one argument done in place: the library's value, and outside the
// function's domain or past the largest number a missing result with the code of
// argument 1 and its flag.
TEST_F(Codegen, UnaryFunctionsDoneInPlaceGiveTheLibrarysResults) {
  const double m = missing();
  struct { const char* name; double x, expected; bool bad; } cases[] = {
      {"ABS", -2.5, 2.5, false},   {"INT", -2.5, -2, false},   {"INT", 2.9, 2, false},    {"SIGN", -3, -1, false},
      {"SIGN", 0, 0, false},       {"FLOOR", -2.5, -3, false}, {"CEIL", -2.5, -2, false}, {"SQRT", 4, 2, false},
      {"SQRT", -1, m, true},       {"LOG", 0, m, true},        {"LOG", 1, 0, false},      {"EXP", 1000, m, true},
      {"EXP", 0, 1, false},        {"ARSIN", 2, m, true},      {"ARSIN", 1, std::asin(1.0), false},
      {"GAMMA", -1, m, true},      {"GAMMA", 5, 24, false},    {"ABS", m, m, false},      {"SQRT", m, m, false},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    const library_call r = call_library(*this, s, c.name, {c.x});
    const int32_t code = c.bad ? qen::kFnBadArgument + 1 : 0;
    EXPECT_EQ(r.code, code) << c.name << " " << c.x;
    EXPECT_EQ(r.returned, code) << c.name << " " << c.x;
    if (is_missing(c.expected)) EXPECT_TRUE(is_std_missing(r.result)) << c.name << " " << c.x;
    else EXPECT_DOUBLE_EQ(r.result, c.expected) << c.name << " " << c.x;
    EXPECT_EQ((r.flags[1] & 0x1) != 0, c.bad) << c.name << " " << c.x;
    EXPECT_EQ(r.reference_code, code) << c.name;
    EXPECT_EQ(std::memcmp(&r.result, &r.reference, 8), 0) << c.name << " " << c.x;
  }
}

library_call call_library(Codegen& t, code_stream*& s, const char* name, std::initializer_list<double> arguments) {
  library_call out;
  const int32_t n = static_cast<int32_t>(arguments.size());
  double slots[2] = {};
  alignas(qen::fn_args) unsigned char storage[qen::fn_args_size(3)] = {};
  auto* block = reinterpret_cast<qen::fn_args*>(storage);
  block->count = n + 1;
  for (int32_t i = 1; i <= n; ++i) {
    block->slot[i].code = i == 2 ? 5 : 1;
    block->slot[i].value = &slots[i - 1];
  }
  const void* routine_address = qen::host::fn::routine_of(name);
  EXPECT_NE(routine_address, nullptr) << name;
  int32_t routine = 0;
  EXPECT_EQ(wgintrn(s, const_cast<void*>(routine_address), &routine), 0);
  void* unit_word = nullptr;
  void* resume_word = nullptr;
  int32_t i = 1;
  for (double a : arguments) {
    double* at = &slots[i - 1];
    int32_t pointer = 0;
    EXPECT_EQ(wgsegad(s, t.ptrs, &at, 8, CGT_ADDR, 8, 1, &pointer), 0);
    t.put(CGO_MOVE, CGT_NUM, CGM_PTR_C, t.num(a), 0, pointer);
    ++i;
  }
  const int32_t value = t.temp(), resume = t.label(), done = t.label();
  const int32_t call_word = t.object(&out.code), in_call = t.object(&out.in_call), result = t.object(&out.result);
  t.put(CGO_MOVE, CGT_NUM, 0, t.num(missing()), 0, value);
  t.put(CGO_MOVE, CGT_ADDR, CGM_IMM_A, 1234, 0, t.object(&unit_word));
  t.put(CGO_MOVE, CGT_LABEL, 0, resume, 0, t.object(&resume_word));
  t.put(CGO_MOVE, CGT_INT, CGM_IMM_A, 1, 0, in_call);
  t.put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(block));
  t.put(CGO_PUSH, CGT_NUM, CGM_BY_ADDR, 0, 0, value);
  t.put(CGO_CALL, CGT_INT, 0, routine, 0, call_word);
  t.put(CGO_JEQ, CGT_INT, CGM_IMM_B, call_word, 0, done);
  t.put(CGO_PLACE, CGT_NONE, 0, 0, 0, resume);
  t.put(CGO_MOVE, CGT_INT, CGM_IMM_A, 0, 0, in_call);
  t.put(CGO_MOVE, CGT_NUM, 0, value, 0, result);
  t.put(CGO_RETURN, CGT_INT, 0, call_word, 0, call_word);
  t.put(CGO_PLACE, CGT_NONE, 0, 0, 0, done);
  t.put(CGO_MOVE, CGT_INT, CGM_IMM_A, 0, 0, in_call);
  t.put(CGO_MOVE, CGT_NUM, 0, value, 0, result);
  t.put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  out.returned = t.run();
  for (int32_t k = 1; k <= n; ++k) out.flags[k] = block->slot[k].flags;
  // The library's own call over the same arguments.
  i = 0;
  for (double a : arguments) slots[i++] = a;
  for (int32_t k = 1; k <= n; ++k) block->slot[k].flags = 0;
  out.reference_code = reinterpret_cast<int32_t (*)(qen::fn_args*, void*)>(const_cast<void*>(routine_address))(
      block, &out.reference);
  return out;
}

// A number computed into a temporary that is read again later keeps the temporary; one
// only moved on is computed into the move's target. A slot argument that the routine
// reads again after the call keeps its move.
TEST_F(Codegen, ForwardedResultsAndSlotMovesKeepEveryReader) {
  double x = 4, once = 0, first = 0, later = 0;
  const int32_t t1 = temp(), t2 = temp();
  put(CGO_MUL, CGT_NUM, 0, object(&x), num(3), t1);
  put(CGO_MOVE, CGT_NUM, 0, t1, 0, object(&once));
  put(CGO_MUL, CGT_NUM, 0, object(&x), num(2), t2);
  put(CGO_MOVE, CGT_NUM, 0, t2, 0, object(&first));
  put(CGO_ADD, CGT_NUM, 0, t2, num(1), object(&later));
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(once, 12);
  EXPECT_EQ(first, 8);
  EXPECT_EQ(later, 9);

  TearDown();
  SetUp();
  double x_slot = 0, y_slot = 0, value = 0, seen = 0;
  alignas(qen::fn_args) unsigned char storage[qen::fn_args_size(3)] = {};
  auto* block = reinterpret_cast<qen::fn_args*>(storage);
  block->count = 3;
  block->slot[1].code = 1;
  block->slot[1].value = &x_slot;
  block->slot[2].code = 1;
  block->slot[2].value = &y_slot;
  double* x_at = &x_slot;
  double* y_at = &y_slot;
  int32_t x_pointer = 0, y_pointer = 0, routine = 0, call_word = -1;
  ASSERT_EQ(wgsegad(s, ptrs, &x_at, 8, CGT_ADDR, 8, 1, &x_pointer), 0);
  ASSERT_EQ(wgsegad(s, ptrs, &y_at, 8, CGT_ADDR, 8, 1, &y_pointer), 0);
  ASSERT_EQ(wgintrn(s, const_cast<void*>(qen::host::fn::routine_of("MOD")), &routine), 0);
  put(CGO_MOVE, CGT_NUM, CGM_PTR_C, num(17), 0, x_pointer);
  put(CGO_MOVE, CGT_NUM, CGM_PTR_C, num(5), 0, y_pointer);
  put(CGO_PUSH, CGT_ADDR, CGM_IMM_C, 0, 0, reinterpret_cast<intptr_t>(block));
  put(CGO_PUSH, CGT_NUM, CGM_BY_ADDR, 0, 0, object(&value));
  put(CGO_CALL, CGT_INT, 0, routine, 0, object(&call_word));
  put(CGO_MOVE, CGT_NUM, CGM_PTR_A, x_pointer, 0, object(&seen));
  put(CGO_RETURN, CGT_NONE, CGM_IMM_C, 0, 0, 0);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(call_word, 0);
  EXPECT_EQ(seen, 17);
}

}  // namespace
