// The function library: descriptors, calls through the argument block with numeric and
// character arguments, missing arguments, domain errors and the compiled-code entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "host/abi/m030_formats.h"
#include "host/abi/m038_functions.h"
#include "host/datetime/calendar.h"
#include "host/kernel/kernel.h"

namespace {

using qen::host::cal::is_missing;
using qen::host::cal::missing;
using arg = std::variant<double, std::string>;

// One call: the block, its argument storage and the result.
struct invocation {
  // The slots inside hold raw pointers into the vectors below, so a copied invocation would still
  // point at the original's storage.
  std::vector<unsigned char> block;
  std::vector<double> numbers;
  std::vector<std::string> texts;
  std::vector<qen::fn_text> descriptors;
  // Receives the result of a numeric function; a character function writes through result_text
  // instead and leaves this at 0.
  double number = 0;
  std::string text;
  qen::fn_text result_text{};
  int32_t rc = 0;
  qen::function_descriptor d{};

  // Looks the function up by name, lays the arguments out in a block and calls it, so one
  // declaration makes a whole call. The capacity matters only for character results, where 0 means
  // 20 bytes.
  invocation(const char* name, const std::vector<arg>& args, uint16_t capacity = 0) {
    void* h = nullptr;
    rc = xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), qen::kFunctionKind, &d, &h);
    // After a failed lookup rc keeps the lookup's code and the block stays empty, so block_args()
    // must not be dereferenced then.
    if (rc != 0) return;
    // Arguments start at slot 1 and the count includes slot 0: MOD with two arguments has a count
    // of 3.
    int32_t slots = static_cast<int32_t>(args.size()) + 1;
    // Zero-filling leaves the flags of each slot clear, which RefusedCalls relies on when it
    // checks that only the bad argument was marked.
    block.assign(qen::fn_args_size(slots), 0);
    auto* a = reinterpret_cast<qen::fn_args*>(block.data());
    a->one = 1;
    a->seventy_two = 72;
    a->count = slots;
    // The slots take the addresses of elements while the vectors are still being filled. Without
    // the reserves, a push_back could reallocate and leave earlier slots pointing at freed memory.
    numbers.reserve(args.size());
    texts.reserve(args.size());
    descriptors.reserve(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
      if (std::holds_alternative<double>(args[i])) {
        numbers.push_back(std::get<double>(args[i]));
        // Code 1 marks a number and the slot points straight at the double; code 2 marks text and
        // the slot points at a descriptor.
        a->slot[i + 1].code = 1;
        a->slot[i + 1].value = &numbers.back();
      } else {
        texts.push_back(std::get<std::string>(args[i]));
        auto& t = texts.back();
        // Both lengths are the full size of the string, so trailing blanks in an argument are
        // passed on and not cut here.
        descriptors.push_back({static_cast<uint16_t>(t.size()), static_cast<uint16_t>(t.size()), t.data()});
        a->slot[i + 1].code = 2;
        a->slot[i + 1].value = &descriptors.back();
      }
    }
    void* result = &number;
    if (d.flags & qen::kFnCharacter) {
      // The '?' filler makes bytes the function failed to write visible, since a correct result is
      // padded with blanks.
      text.assign(capacity ? capacity : 20, '?');
      result_text = {static_cast<uint16_t>(text.size()), 0, text.data()};
      result = &result_text;
    }
    rc = xfxfn(nullptr, h, a, result);
  }
  qen::fn_args* block_args() { return reinterpret_cast<qen::fn_args*>(block.data()); }
  // Takes only the length the call reported and drops blanks at the end. Leading blanks stay, so
  // RIGHT of "ab  " can be checked as "  ab".
  std::string trimmed() const {
    std::string s = text.substr(0, result_text.length);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

class FunctionLibrary : public ::testing::Test {
 protected:
  // Runs before each test, so the host is started repeatedly within one process.
  void SetUp() override { qen::host::start(); }
};

// A domain error is expected as kFnBadArgument plus the position of the argument, counted from 1:
// MOD(1, 0) fails on its divisor and gives + 2.
struct num_case {
  const char* name;
  std::vector<arg> args;
  double expected;   // NaN: missing
  int32_t rc;
};

// Separates two ways to a missing result: a missing argument gives it with code 0, as in ABS,
// while a value outside the domain also gives an error code, as in SQRT(-1). The statistics skip
// missing arguments, so MEAN(1, 2, m, 6) is 9 / 3 = 3.
TEST_F(FunctionLibrary, NumericCalls) {
  // M only marks a row that expects a missing result; m is the missing value actually passed as an
  // argument.
  const double M = std::nan("");
  const double m = missing();
  // Dates are day numbers from 1 January 1960: 16437 is 1 January 2005, and 63 days later 16500 is
  // 5 March, a Saturday. INTCK counts boundaries crossed, not elapsed time, so WEEK from 16500 to
  // 16501 is 1 because a Sunday starts a new week. INTNX moves to the start of the interval unless
  // told otherwise, so one MONTH on from 16500 is 1 April, 16527.
  const num_case cases[] = {
      {"ABS", {-2.5}, 2.5, 0},          {"ABS", {m}, M, 0},
      {"SQRT", {16.0}, 4, 0},           {"SQRT", {-1.0}, M, qen::kFnBadArgument + 1},
      {"LOG", {0.0}, M, qen::kFnBadArgument + 1}, {"LOG10", {1000.0}, 3, 0},
      {"EXP", {0.0}, 1, 0},             {"EXP", {1000.0}, M, qen::kFnBadArgument + 1},
      {"INT", {-3.7}, -3, 0},           {"FLOOR", {-3.2}, -4, 0},
      {"CEIL", {3.2}, 4, 0},            {"ROUND", {2.5}, 3, 0},
      {"ROUND", {-2.5}, -3, 0},         {"ROUND", {1.005, 0.01}, 1.01, 0},
      {"ROUND", {1234.0, 100.0}, 1200, 0}, {"ROUND", {m, 1.0}, M, 0},
      {"MOD", {10.0, 3.0}, 1, 0},       {"MOD", {-10.0, 3.0}, -1, 0},
      {"MOD", {1.0, 0.0}, M, qen::kFnBadArgument + 2}, {"MOD", {m, 3.0}, M, 0},
      {"SIGN", {-4.0}, -1, 0},          {"SUM", {1.0, m, 2.0}, 3, 0},
      {"SUM", {m, m}, M, 0},            {"MEAN", {1.0, 2.0, m, 6.0}, 3, 0},
      {"MIN", {m, 5.0, 2.0}, 2, 0},     {"MAX", {m, 5.0, 2.0}, 5, 0},
      {"N", {m, 5.0, 2.0}, 2, 0},       {"NMISS", {m, 5.0, m}, 2, 0},
      {"RANGE", {3.0, 9.0, m}, 6, 0},   {"VAR", {1.0, 2.0, 3.0, 4.0}, 5.0 / 3, 0},
      {"STD", {2.0}, M, 0},             {"CSS", {1.0, 3.0}, 2, 0},
      {"USS", {1.0, 3.0}, 10, 0},       {"MDY", {3.0, 5.0, 2005.0}, 16500, 0},
      {"MDY", {2.0, 30.0, 2005.0}, M, qen::kFnBadArgument + 1}, {"MDY", {3.0, 5.0, 5.0}, 16500, 0},
      {"MDY", {m, 5.0, 2005.0}, M, 0},  {"YEAR", {16500.0}, 2005, 0},
      {"MONTH", {16500.0}, 3, 0},       {"DAY", {16500.0}, 5, 0},
      {"QTR", {16500.0}, 1, 0},         {"WEEKDAY", {16500.0}, 7, 0},
      {"YEAR", {m}, M, 0},              {"HOUR", {37815.0}, 10, 0},
      {"MINUTE", {37815.0}, 30, 0},     {"SECOND", {37815.5}, 15.5, 0},
      {"DATEPART", {16500.0 * 86400 + 5}, 16500, 0}, {"TIMEPART", {16500.0 * 86400 + 5}, 5, 0},
      {"DHMS", {1.0, 1.0, 1.0, 1.0}, 90061, 0}, {"HMS", {1.0, 0.0, 5.0}, 3605, 0},
      {"YYQ", {2005.0, 2.0}, 16527, 0}, {"YYQ", {2005.0, 5.0}, M, qen::kFnBadArgument + 2},
      {"JULDATE", {16500.0}, 5064, 0},  {"DATEJUL", {2005064.0}, 16500, 0},
      {"INTCK", {std::string("MONTH"), 16500.0, 16527.0}, 1, 0},
      {"INTCK", {std::string("YEAR"), 14609.0, 14610.0}, 1, 0},
      {"INTCK", {std::string("WEEK"), 16500.0, 16501.0}, 1, 0},
      {"INTCK", {std::string("DAY"), 16501.0, 16500.0}, -1, 0},
      {"INTCK", {std::string("DTDAY"), 0.0, 86400.0 * 2}, 2, 0},
      {"INTCK", {std::string("HOUR"), 3599.0, 3600.0}, 1, 0},
      {"INTCK", {std::string("FORTNIGHT"), 0.0, 1.0}, M, qen::kFnBadArgument + 1},
      {"INTCK", {std::string("DAY"), m, 1.0}, M, 0},
      {"INTNX", {std::string("MONTH"), 16500.0, 1.0}, 16527, 0},
      {"INTNX", {std::string("MONTH"), 16500.0, 0.0, std::string("E")}, 16526, 0},
      {"INTNX", {std::string("YEAR"), 16500.0, -1.0}, 16071, 0},
      {"INTNX", {std::string("MONTH"), 16467.0, 1.0, std::string("S")}, 16495, 0},   // 31JAN2005 -> 28FEB2005
      {"INTNX", {std::string("DAY"), 16500.0, 3.0}, 16503, 0},
      {"INTNX", {std::string("MONTH"), 16500.0, 1.0, std::string("X")}, M, qen::kFnBadArgument + 4},
      {"LENGTH", {std::string("abc  ")}, 3, 0},  {"LENGTH", {std::string("   ")}, 1, 0},
      {"INDEX", {std::string("hello"), std::string("lo")}, 4, 0},
      {"INDEX", {std::string("hello"), std::string("z")}, 0, 0},
      {"INDEXC", {std::string("hello"), std::string("xl")}, 3, 0},
      {"VERIFY", {std::string("aab"), std::string("a")}, 3, 0},
      {"RANK", {std::string("A")}, 65, 0},
  };
  for (const auto& c : cases) {
    invocation call(c.name, c.args);
    EXPECT_EQ(call.rc, c.rc) << c.name;
    // The NaN marker must be tested first, because EXPECT_NEAR fails for any comparison with NaN.
    // The tolerance is smaller than the gap between doubles near 16500, so the date results have
    // to match exactly.
    if (std::isnan(c.expected)) EXPECT_TRUE(is_missing(call.number)) << c.name << " " << call.number;
    else EXPECT_NEAR(call.number, c.expected, 1e-12) << c.name;
  }
}

// The expected text is compared after trimmed(), so blanks at the end of a result are not checked
// by these rows.
struct text_case {
  const char* name;
  std::vector<arg> args;
  const char* expected;
  int32_t rc;
};

TEST_F(FunctionLibrary, CharacterCalls) {
  const double m = missing();
  // CATX strips its items and skips blank and missing ones together with their separator, giving
  // "a,1.5,b". SCAN treats adjacent delimiters as one, so word 3 of "a,b,,c" is "c", and a
  // negative number counts from the right. REPEAT adds its count to the original, so 2 gives three
  // copies.
  const text_case cases[] = {
      {"UPCASE", {std::string("abC1")}, "ABC1", 0},
      {"LOWCASE", {std::string("AbC")}, "abc", 0},
      {"TRIM", {std::string("ab  ")}, "ab", 0},
      {"STRIP", {std::string("  ab  ")}, "ab", 0},
      {"LEFT", {std::string("  ab")}, "ab", 0},
      {"RIGHT", {std::string("ab  ")}, "  ab", 0},
      {"COMPRESS", {std::string(" a b c ")}, "abc", 0},
      {"COMPRESS", {std::string("a-b.c"), std::string("-.")}, "abc", 0},
      {"CATX", {std::string(","), std::string(" a "), std::string("  "), 1.5, m, std::string("b")}, "a,1.5,b", 0},
      {"CATS", {std::string(" a "), std::string(" b")}, "ab", 0},
      {"CAT", {std::string("a "), std::string("b")}, "a b", 0},
      {"SCAN", {std::string("the quick brown"), 2.0}, "quick", 0},
      {"SCAN", {std::string("the quick brown"), -1.0}, "brown", 0},
      {"SCAN", {std::string("a,b,,c"), 3.0, std::string(",")}, "c", 0},
      {"SCAN", {std::string("a b"), 5.0}, "", 0},
      {"SCAN", {std::string("a b"), m}, "", 0},
      {"SUBSTR", {std::string("abcdef"), 2.0, 3.0}, "bcd", 0},
      {"SUBSTR", {std::string("abcdef"), 4.0}, "def", 0},
      {"SUBSTR", {std::string("abc"), 5.0}, "", qen::kFnBadArgument + 2},
      {"REPEAT", {std::string("ab"), 2.0}, "ababab", 0},
      {"REVERSE", {std::string("abc")}, "cba", 0},
      {"TRANSLATE", {std::string("a-b-c"), std::string("+"), std::string("-")}, "a+b+c", 0},
      {"TRANWRD", {std::string("a cat sat"), std::string("at"), std::string("og")}, "a cog sog", 0},
      {"BYTE", {65.0}, "A", 0},
      {"BYTE", {300.0}, "", qen::kFnBadArgument + 1},
  };
  for (const auto& c : cases) {
    invocation call(c.name, c.args);
    EXPECT_EQ(call.rc, c.rc) << c.name;
    // Checked for failing calls too: after SUBSTR starting past the end, the result must read as
    // empty, with none of the '?' filler showing.
    EXPECT_EQ(call.trimmed(), c.expected) << c.name;
  }
  // In multibyte mode the two-byte letter C3 A9 must change case as a unit to C3 89. The setting
  // belongs to the global host, so it has to be put back before the calls that follow.
  qen::host::global()->locale.multibyte = 1;
  invocation up("UPCASE", {std::string("caf\xC3\xA9")});
  EXPECT_EQ(up.trimmed(), "CAF\xC3\x89");
  invocation low("LOWCASE", {std::string("CAF\xC3\x89")});
  EXPECT_EQ(low.trimmed(), "caf\xC3\xA9");
  qen::host::global()->locale.multibyte = 0;
  // Compares the raw buffer, not trimmed(), so it sees exactly the three bytes that fit.
  invocation cut("UPCASE", {std::string("abcdef")}, 3);
  EXPECT_EQ(cut.text, "ABC");   // cut at the result's capacity
}

// A character result carries the length of the value the function made, not its
// capacity: the rest of the capacity is blank, and an empty value is one blank.
TEST_F(FunctionLibrary, CharacterResultsCarryTheirOwnLength) {
  struct length_case {
    const char* name;
    std::vector<arg> args;
    std::string value;  // the result over its length
  };
  // LEFT and RIGHT move the blanks but keep the argument's length, so "  ab" becomes "ab  " with
  // length 4, while TRIM and STRIP shorten it.
  const length_case cases[] = {
      {"TRIM", {std::string("abcdef  ")}, "abcdef"},
      {"TRIM", {std::string("    ")}, " "},
      {"STRIP", {std::string("  ab  ")}, "ab"},
      {"LEFT", {std::string("  ab")}, "ab  "},
      {"LEFT", {std::string("ab  ")}, "ab  "},
      {"RIGHT", {std::string("ab  ")}, "  ab"},
      {"UPCASE", {std::string("ab  ")}, "AB  "},
      {"COMPRESS", {std::string(" a b ")}, "ab"},
      {"SUBSTR", {std::string("abcdef"), 2.0, 3.0}, "bcd"},
      {"CATS", {std::string(" a "), std::string(" b")}, "ab"},
      {"SCAN", {std::string("a b"), 5.0}, " "},
  };
  for (const auto& c : cases) {
    // A capacity of 12 is longer than each expected value, so every row has a tail whose padding
    // can be checked.
    invocation call(c.name, c.args, 12);
    EXPECT_EQ(call.rc, 0) << c.name;
    // trimmed() would hide a wrong length here, because it drops the trailing blanks that some of
    // these rows expect.
    EXPECT_EQ(call.text.substr(0, call.result_text.length), c.value) << c.name;
    // Searches from the reported length on. For TRIM of "abcdef  " that is bytes 6 to 11, and a
    // leftover '?' there would be found.
    EXPECT_EQ(call.text.find_first_not_of(' ', call.result_text.length), std::string::npos) << c.name;
  }
}

TEST_F(FunctionLibrary, Distributions) {
  const double m = missing();
  // Many rows check a function against its inverse: PROBCHI turns 3.8414 with 1 degree of freedom
  // into 0.95, and CINV turns 0.95 back. PROBBNML(0.5, 10, 5) adds the chances of 0 to 5
  // successes, 638 / 1024 = 0.623046875. PROBIT(1) has no finite answer and is refused.
  const struct {
    const char* name;
    std::vector<arg> args;
    double expected;
    int32_t rc;
  } cases[] = {
      {"PROBNORM", {1.96}, 0.9750021048517795, 0},       {"PROBNORM", {m}, std::nan(""), 0},
      {"PROBIT", {0.975}, 1.959963984540054, 0},         {"PROBIT", {1.0}, std::nan(""), qen::kFnBadArgument + 1},
      {"PROBCHI", {3.841458820694124, 1.0}, 0.95, 0},    {"PROBT", {2.228138851986273, 10.0}, 0.975, 0},
      {"PROBF", {4.102821015130399, 2.0, 10.0}, 0.95, 0}, {"PROBGAM", {1.0, 1.0}, 1 - std::exp(-1.0), 0},
      {"PROBBETA", {0.5, 2.0, 2.0}, 0.5, 0},             {"PROBBNML", {0.5, 10.0, 5.0}, 0.623046875, 0},
      {"POISSON", {1.0, 2.0}, 0.9196986029286058, 0},    {"CINV", {0.95, 1.0}, 3.841458820694124, 0},
      {"TINV", {0.975, 10.0}, 2.228138851986273, 0},     {"TINV", {0.025, 10.0}, -2.228138851986273, 0},
      {"FINV", {0.95, 2.0, 10.0}, 4.102821015130399, 0}, {"GAMINV", {1 - std::exp(-1.0), 1.0}, 1.0, 0},
      {"BETAINV", {0.5, 2.0, 2.0}, 0.5, 0},              {"DIGAMMA", {1.0}, -0.5772156649015329, 0},
      {"DIGAMMA", {0.0}, std::nan(""), qen::kFnBadArgument + 1}, {"PROBCHI", {1.0, -1.0}, std::nan(""), qen::kFnBadArgument + 2},
      {"TRUNC", {1.5, 3.0}, 1.5, 0},                     {"TRUNC", {1.5, 9.0}, std::nan(""), qen::kFnBadArgument + 2},
  };
  for (const auto& c : cases) {
    invocation call(c.name, c.args);
    EXPECT_EQ(call.rc, c.rc) << c.name;
    if (std::isnan(c.expected)) EXPECT_TRUE(is_missing(call.number)) << c.name;
    else EXPECT_NEAR(call.number, c.expected, 1e-9) << c.name;
  }
  // 0.1 has no finite binary form, so shortening it loses low bits and changes the value slightly.
  // In the table 1.5 survives the same length because its few significant bits all fit.
  invocation t("TRUNC", {0.1, 3.0});
  EXPECT_NE(t.number, 0.1);
  EXPECT_NEAR(t.number, 0.1, 1e-3);
  // Characters 65 to 67 fill three of the five bytes, and the other two must become blanks in
  // place of the filler.
  invocation col("COLLATE", {65.0, 67.0}, 5);
  EXPECT_EQ(col.text, "ABC  ");
}

TEST_F(FunctionLibrary, Descriptors) {
  qen::function_descriptor d{};
  void* h = nullptr;
  // The lower-case spelling shows that lookup ignores case.
  ASSERT_EQ(xfrname(nullptr, "upcase", 6, qen::kFunctionKind, &d, &h), 0);
  EXPECT_EQ(d.min_args, 1);
  EXPECT_EQ(d.max_args, 1);
  EXPECT_EQ(d.flags, qen::kFnCharacter | qen::kFnLengthArg1);
  // Types are packed three bits to an argument, with the codes the slots use: 1 for numeric, 2 for
  // character.
  EXPECT_EQ(d.arg_types, 2u);
  ASSERT_EQ(xfrname(nullptr, "SUBSTR", 6, qen::kFunctionKind, &d, &h), 0);
  EXPECT_EQ(d.arg_types, 2u | (1u << 3));   // character, then numeric for the rest
  ASSERT_EQ(xfrname(nullptr, "TODAY", 5, qen::kFunctionKind, &d, &h), 0);
  EXPECT_EQ(d.min_args, 0);
  EXPECT_EQ(d.max_args, 0);
  ASSERT_EQ(xfrname(nullptr, "CATX", 4, qen::kFunctionKind, &d, &h), 0);
  // Masks the one flag under test, so other flags on CATX do not matter.
  EXPECT_EQ(d.flags & qen::kFnLength200, qen::kFnLength200);
  EXPECT_EQ(xfrname(nullptr, "NOSUCHFN", 8, qen::kFunctionKind, &d, &h), qen::kFnNotFound);
}

TEST_F(FunctionLibrary, RefusedCalls) {
  // The lookup succeeds for this name, so the refusal comes from the call, which checks the
  // argument's type against the descriptor.
  invocation wrong_kind("SQRT", {std::string("4")});
  EXPECT_EQ(wrong_kind.rc, qen::kFnCannotCall);
  invocation too_many("ABS", {1.0, 2.0});
  EXPECT_EQ(too_many.rc, qen::kFnCannotCall);
  // Null handles and blocks must give the code for a refused call and not be dereferenced.
  EXPECT_EQ(xfxfn(nullptr, nullptr, nullptr, nullptr), qen::kFnCannotCall);
  // The flag of the invalid argument is set for the caller's report.
  invocation bad("MOD", {1.0, 0.0});
  // Slot 2 is the divisor, the argument at fault. Slot 1 must keep the zero it was given when the
  // block was built.
  EXPECT_EQ(bad.block_args()->slot[2].flags & 0x1, 1);
  EXPECT_EQ(bad.block_args()->slot[1].flags & 0x1, 0);
}

TEST_F(FunctionLibrary, CompiledEntry) {
  qen::function_descriptor d{};
  void* h = nullptr;
  ASSERT_EQ(xfrname(nullptr, "SQRT", 4, qen::kFunctionKind, &d, &h), 0);
  void* entry = nullptr;
  // Yields the function's own address, which is then called directly with the block and a result
  // pointer, without going through xfxfn.
  ASSERT_EQ(xfxfp(nullptr, h, &entry), 0);
  std::vector<unsigned char> block(qen::fn_args_size(2), 0);
  auto* a = reinterpret_cast<qen::fn_args*>(block.data());
  a->count = 2;
  double x = 9, r = 0;
  a->slot[1] = {1, 0, {}, &x};
  EXPECT_EQ(reinterpret_cast<qen::fn_entry>(entry)(a, &r), 0);
  EXPECT_EQ(r, 3);
  // The address of a plain double is no function handle and must be recognised as such.
  EXPECT_NE(xfxfp(nullptr, &x, &entry), 0);
}

TEST_F(FunctionLibrary, TodayAndTime) {
  invocation today("TODAY", {});
  EXPECT_EQ(today.rc, 0);
  EXPECT_GT(today.number, 20000);   // after 1914
  invocation now("DATETIME", {});
  // DATETIME in days carries the time of day as a fraction, so it may run almost a whole day ahead
  // of TODAY. The extra 0.01 allows for midnight passing between the two calls.
  EXPECT_NEAR(now.number / 86400.0, today.number, 1.01);
  invocation t("TIME", {});
  EXPECT_GE(t.number, 0);
  EXPECT_LT(t.number, 86400);
  // Declarators in one statement are initialised from left to right, so m1 is called first. Only
  // the difference is checked, since earlier calls may already have moved the counter.
  invocation m1("MONOTONIC", {}), m2("MONOTONIC", {});
  EXPECT_EQ(m2.number, m1.number + 1);
}

}  // namespace
