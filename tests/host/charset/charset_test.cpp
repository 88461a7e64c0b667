// The character-set services of module 4: folding comparisons over UTF-8, translation,
// upper-casing and code point conversion.
#include <gtest/gtest.h>

#include <string>

#include "host/abi/m004_charset.h"
#include "host/kernel/kernel.h"

namespace {

// Every test starts with multibyte on in the shared global locale, and TearDown sets it back to 0,
// so a test may switch it off midway.
class CharsetServices : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::global()->locale.multibyte = 1; }
  void TearDown() override { qen::host::global()->locale.multibyte = 0; }
  static void SetUpTestSuite() { qen::host::start(); }
};

TEST_F(CharsetServices, FoldingComparison) {
  struct c {
    const char* a;
    int32_t al;
    const char* b;
    int32_t bl;
    // The sign gives the order and the size the 1-based byte where the texts first differ: "abc"
    // against "ABD" gives -3.
    int32_t expected;
  } cases[] = {{"\xC3\xA9t\xC3\xA9", 5, "\xC3\x89T\xC3\x89", 5, 0},
               {"abc", 3, "ABD", 3, -3},
               {"ab", 2, "AB  ", 4, 0},
               {"ab!", 3, "AB", 2, 3},
               {"\xC3\xB7", 2, "\xC3\x97", 2, 2}};   // the division sign does not fold
  for (const auto& k : cases) EXPECT_EQ(wzsxcmn(k.a, k.al, k.b, k.bl, 0), k.expected) << k.a;
  EXPECT_EQ(wzsxeqn("abc", 3, "ABC", 3), 1);
  // Unlike wzsxcmn, which pads with blanks, the equality test counts a trailing blank as a
  // difference.
  EXPECT_EQ(wzsxeqn("abc", 3, "ABC ", 4), 0);
}

TEST_F(CharsetServices, UpperAndTranslate) {
  std::string s = "stra\xC3\x9f" "e \xC3\xA0";
  EXPECT_EQ(wzstrup(s.data(), static_cast<int32_t>(s.size())), 0);
  // Sharp s stays as it is, while a-grave changes only its second byte, A0 to 80, so the length
  // holds.
  EXPECT_EQ(s, "STRA\xC3\x9F" "E \xC3\x80");
  std::string t = "ab\xC3\xA9";
  std::string out(t.size(), '?');
  EXPECT_EQ(wzsxstl(1, "AB\xC3\x89", out.data(), 4), 0);
  EXPECT_EQ(out, "ab\xC3\x89");   // tables translate ASCII bytes only
  EXPECT_EQ(wzsxstl(7, t.data(), out.data(), 4), static_cast<int32_t>(0x8000200Au));
}

TEST_F(CharsetServices, CodePoints) {
  char b[4];
  EXPECT_EQ(wzsxadd(0xE9, b, 4), 2);
  EXPECT_EQ(std::string(b, 2), "\xC3\xA9");
  // The euro sign takes three bytes in UTF-8.
  EXPECT_EQ(wzsxadd(0x20AC, b, 2), 0);   // no room
  uint32_t cp = 0;
  EXPECT_EQ(wzsxoff("\xE2\x82\xAC", 3, &cp), 3);
  EXPECT_EQ(cp, 0x20ACu);
  // With multibyte off a code point must fit one byte, so 0xE9 is stored raw and 0x20AC gives 0.
  qen::host::global()->locale.multibyte = 0;
  EXPECT_EQ(wzsxadd(0xE9, b, 4), 1);
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0xE9);
  EXPECT_EQ(wzsxadd(0x20AC, b, 4), 0);
  EXPECT_EQ(wzsxoff("\xE9", 1, &cp), 1);
  EXPECT_EQ(cp, 0xE9u);
}

}  // namespace
