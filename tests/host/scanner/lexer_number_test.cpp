// Number tokens of the SQL lexer: every written form read to the nearest double (the
// bits expected are Python's float() of the same text), one too small for a double read
// as zero and one too large as infinity (the parser then reports it out of range); hex
// numbers beside decimal ones, and a token read into the same token record as the one
// before it keeping nothing of that one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/abi/m031_scanner.h"
#include "host/scanner/lexer.h"

namespace {

uint64_t bits_of(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(LexerNumbers, ReadToTheNearestDouble) {
  struct number_case {
    const char* text;
    uint64_t bits;
  };
  const number_case cases[] = {
      {"0.1", 0x3FB999999999999Aull},
      {"5.", 0x4014000000000000ull},
      {".5", 0x3FE0000000000000ull},
      {"1e5", 0x40F86A0000000000ull},
      {"1E-5", 0x3EE4F8B588E368F1ull},
      {"1e+3", 0x408F400000000000ull},
      {"0000.000100", 0x3F1A36E2EB1C432Dull},
      {"0.32383327141567113", 0x3FD4B9AF2F859165ull},
      {"123456789012345678901234567890", 0x45F8EE90FF6C373Eull},
      {"2.2250738585072011e-308", 0x000FFFFFFFFFFFFFull},
      {"4.9e-324", 0x0000000000000001ull},
      {"1.7976931348623157e308", 0x7FEFFFFFFFFFFFFFull},
      {"9007199254740993", 0x4340000000000000ull},
      {"1e-999", 0x0000000000000000ull},
  };
  for (const auto& c : cases) {
    std::string text = std::string(c.text) + " ";
    size_t at = 0;
    qen::host::lex_token t;
    qen::host::lex_one(text, at, t);
    EXPECT_EQ(t.kind, TK_NUMBER) << c.text;
    EXPECT_EQ(bits_of(t.number), c.bits) << c.text;
    EXPECT_EQ(t.value, c.text);
  }
  std::string big = "1e999";
  size_t at = 0;
  qen::host::lex_token t;
  qen::host::lex_one(big, at, t);
  EXPECT_EQ(t.kind, TK_NUMBER);
  EXPECT_TRUE(std::isinf(t.number));
}

TEST(LexerNumbers, TokensReadOneAfterAnotherIntoOneRecord) {
  struct token_case {
    uint16_t kind;
    const char* value;
    const char* suffix;
    double number;
  };
  const std::string text =
      "'it''s'd 0FFx 1e5x 12x 1x1 1.5x 'a very long text that does not fit in place'N 7 "
      "'' 'b' nine 12345678901234567890.5 ;";
  const token_case expected[] = {
      {TK_STRING, "it's", "D", 0},   {TK_NUMBER, "0FFx", "", 255},   {TK_NUMBER, "1e5x", "", 485},
      {TK_NUMBER, "12x", "", 18},    {TK_NUMBER, "1", "", 1},        {TK_NAME, "x1", "", 0},
      {TK_NUMBER, "1.5", "", 1.5},   {TK_NAME, "x", "", 0},
      {TK_STRING, "a very long text that does not fit in place", "N", 0},
      {TK_NUMBER, "7", "", 7},       {TK_STRING, "", "", 0},         {TK_STRING, "b", "", 0},
      {TK_NAME, "nine", "", 0},      {TK_NUMBER, "12345678901234567890.5", "", 12345678901234567890.5},
      {TK_SEMI, ";", "", 0},
  };
  size_t at = 0;
  qen::host::lex_token t;
  for (const token_case& e : expected) {
    qen::host::lex_one(text, at, t);
    EXPECT_EQ(t.kind, e.kind) << e.value;
    EXPECT_EQ(t.value, e.value);
    EXPECT_EQ(t.suffix, e.suffix) << e.value;
    EXPECT_EQ(t.number, e.number) << e.value;
    EXPECT_EQ(t.error, nullptr) << e.value;
  }
  qen::host::lex_one(text, at, t);
  EXPECT_EQ(t.kind, TK_END);
  EXPECT_EQ(t.value, "");
  std::string open = "'a long text never closed";
  at = 0;
  qen::host::lex_one(open, at, t);
  EXPECT_EQ(t.kind, TK_ERROR);
  EXPECT_EQ(t.value, "");
  EXPECT_EQ(at, open.size());
}

}  // namespace
