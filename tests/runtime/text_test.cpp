// The blank-padded text routines: comparisons, searches, copies, edits, translation
// and quoting, as tables of cases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/kernel/kernel.h"
#include "runtime/runtime.h"

namespace {

class BlankPaddedText : public ::testing::Test {
 protected:
  // The locale is shared by the whole host, so each test starts again from the single-byte
  // setting.
  void SetUp() override {
    qen::host::start();
    qen::host::global()->locale.multibyte = 0;
  }
};

// A nonzero result is the position of the first difference, counted from 1, and positive when the
// first text is greater. The shorter text counts as padded with blanks: "ab!" against "ab"
// compares the exclamation mark with a blank and gives 3.
struct cmp_case {
  const char* a;
  int32_t al;
  const char* b;
  int32_t bl;
  int32_t folded;   // wzstcmn
  int32_t exact;    // wzstcom
};

TEST_F(BlankPaddedText, Comparisons) {
  const cmp_case cases[] = {
      {"abc", 3, "ABC  ", 5, 0, 1},
      {"ab", 2, "abc", 3, -3, -3},
      {"ab!", 3, "ab", 2, 3, 3},
      {"a", 1, "a\t", 2, 2, 2},     // the tab is below blank: the shorter text is greater
      {"abc", 3, "abd", 3, -3, -3},
      {"", 0, "   ", 3, 0, 0},
      {nullptr, 5, "", 0, 0, 0},
      {"b", 1, "A", 1, 1, 1},
      {"\xE9", 1, "e", 1, 1, 1},    // bytes compare unsigned
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wzstcmn(c.a, c.al, c.b, c.bl, 0), c.folded) << c.a << "|" << c.b;
    EXPECT_EQ(wzstcom(c.a, c.al, c.b, c.bl), c.exact) << c.a << "|" << c.b;
  }
  EXPECT_EQ(wzsteqn("Name", 4, "NAME", 4), 1);
  // Unlike wzstcmn, wzsteqn does not pad: a trailing blank makes the lengths differ and the names
  // unequal.
  EXPECT_EQ(wzsteqn("Name", 4, "NAME ", 5), 0);
  EXPECT_EQ(wzsteqn("Nam", 3, "NAX", 3), 0);
  EXPECT_EQ(wzbcup("abc", "ABC", 3), 0);
  EXPECT_LT(wzbcup("abc", "ABD", 3), 0);
}

TEST_F(BlankPaddedText, MultiByteLocaleHandsOver) {
  qen::host::global()->locale.multibyte = 1;
  // U+00E9 and U+00C9 in UTF-8 fold together; so do ASCII letters.
  EXPECT_EQ(wzstcmn("caf\xC3\xA9", 5, "CAF\xC3\x89  ", 7, 0), 0);
  EXPECT_EQ(wzsteqn("caf\xC3\xA9", 5, "CAF\xC3\x89", 5), 1);
  EXPECT_EQ(wzstcmn("ab", 2, "abc", 3, 0), -3);
  char text[] = "caf\xC3\xA9";
  // The text is translated in place, which works because the small and capital letters here both
  // take two bytes.
  EXPECT_EQ(wztxxlt(2, text, text, 5), 0);
  EXPECT_EQ(std::string(text), "CAF\xC3\x89");
  qen::host::global()->locale.multibyte = 0;
}

// The expected value is an offset from 0, or -1 when the pattern is absent. An empty pattern is
// found at 0, and a pattern length of -1 means the pattern runs to its terminator.
struct ndx_case {
  const char* text;
  int32_t length;
  const char* pattern;
  int32_t pattern_length;
  int32_t expected;
};

TEST_F(BlankPaddedText, Searches) {
  const ndx_case cases[] = {
      {"hello", 5, "lo", 2, 3}, {"hello", 5, "", 0, 0},  {"", 0, "a", 1, -1},
      {"hello", 5, "lo", -1, 3}, {"hello", 5, "xyz", 3, -1}, {"ab", 2, "abc", 3, -1},
      {"hello", 5, nullptr, 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(wzstndx(c.text, c.length, c.pattern, c.pattern_length), c.expected) << c.text;
  EXPECT_EQ(wzstpos("abcabc", 6, 'c'), 2);
  EXPECT_EQ(wzstpos(nullptr, 3, 'c'), -1);
  EXPECT_EQ(wzstpos("abc", 0, 'a'), -1);
  EXPECT_EQ(wzstnot("   x ", 5, ' '), 3);
  EXPECT_EQ(wzstnot("    ", 4, ' '), -1);
  EXPECT_EQ(vzsntl("aab", 3, 'a'), 2);
  // Gives the offset of the first character outside the set, here the a at 2. When there is none,
  // as in an empty text, the answer is -1.
  EXPECT_EQ(wzstver("12a4", 4, "0123456789", 10), 2);
  EXPECT_EQ(wzstver("1234", 4, "0123456789", 10), -1);
  EXPECT_EQ(wzstver("", 0, "0", 1), -1);
}

TEST_F(BlankPaddedText, LengthsAndTests) {
  EXPECT_EQ(wzstrip("ab  ", 4), 2);
  EXPECT_EQ(wzstrip("    ", 4), 0);
  EXPECT_EQ(wzstlen("abc"), 3);
  EXPECT_EQ(wzstlen(nullptr), 0);
  EXPECT_EQ(vzatl(' ', "   ", 3), 1);
  EXPECT_EQ(vzatl(' ', " x ", 3), 0);
  // An empty run holds no character that differs, so the test succeeds.
  EXPECT_EQ(vzabl('a', "", 0), 1);
}

TEST_F(BlankPaddedText, Copies) {
  char f[8];
  std::memset(f, 'x', sizeof f);
  EXPECT_EQ(wzstmov("abcdef", 6, f, 4), 4);
  EXPECT_EQ(std::string(f, 5), "abcdx");
  std::memset(f, 'x', sizeof f);
  // A negative width reserves the last byte for a terminator: -5 leaves room for 4 characters and
  // a zero byte.
  EXPECT_EQ(wzstmov("abcdef", 6, f, -5), 4);
  EXPECT_EQ(std::string(f, 5), std::string("abcd\0", 5));
  std::memset(f, 'x', sizeof f);
  // The return value counts the characters taken from the source, not the blanks added after them.
  EXPECT_EQ(wzstmov("ab", 2, f, 5), 2);
  EXPECT_EQ(std::string(f, 6), "ab   x");
  EXPECT_EQ(wzstmov(nullptr, 3, f, 3), 0);
  EXPECT_EQ(std::string(f, 3), "   ");
  char o[] = "abcdef";
  // Source and target share two bytes. A plain forward copy would read bytes it had already
  // overwritten and give "ababab".
  EXPECT_EQ(wzstmov(o, 4, o + 2, 4), 4);   // overlapping
  EXPECT_EQ(std::string(o), "ababcd");
  std::memset(f, 'x', sizeof f);
  EXPECT_EQ(vzmp("abc", 0, f, 3), 0);
  EXPECT_EQ(std::string(f, 3), "   ");
  EXPECT_EQ(vzmp("abcdef", 6, f, 3), 3);
  EXPECT_EQ(std::string(f, 3), "abc");
}

TEST_F(BlankPaddedText, Concatenation) {
  char f[16];
  std::memset(f, 'x', sizeof f);
  // The arguments are the target, its width, the separator or -1 for none, and the number of
  // pieces, followed by a pointer and a length for each piece. The count must match the pairs
  // passed.
  EXPECT_EQ(wzstcat(f, 8, -1, 1, "abc", 3), 3);
  EXPECT_EQ(std::string(f, 9), "abc     x");
  std::memset(f, 'x', sizeof f);
  EXPECT_EQ(wzstcat(f, 7, '.', 2, "abc", 3, "def", 3), 7);   // exactly fills: no trailing separator
  EXPECT_EQ(std::string(f, 8), "abc.defx");
  std::memset(f, 'x', sizeof f);
  // The width -10 leaves 9 characters and a terminator, so the second piece is cut after ghi and 9
  // is returned.
  EXPECT_EQ(wzstcat(f, -10, -1, 2, "abcdef", 6, "ghijkl", 6), 9);
  EXPECT_EQ(std::string(f, 10), std::string("abcdefghi\0", 10));
  std::memset(f, 'x', sizeof f);
  // The empty middle piece still gets its separator, giving "a,,b" with length 4; blanks fill the
  // rest of the field.
  EXPECT_EQ(wzstcat(f, 6, ',', 3, "a", 1, "", 0, "b", 1), 4);   // an empty piece is still consumed
  EXPECT_EQ(std::string(f, 6), "a,,b  ");
}

// Length is the text without its surrounding blanks, and start is its offset after the move.
struct jls_case {
  const char* in;
  char mode;
  const char* out;
  int32_t length;
  int32_t start;
};

TEST_F(BlankPaddedText, Justify) {
  // Centring 2 characters in 10 leaves 8 blanks, so the text starts at 4. The mode may be in lower
  // case; an unknown one moves nothing but still reports length and start.
  const jls_case cases[] = {
      {"  ab      ", 'C', "    ab    ", 2, 4}, {"  ab      ", 'l', "ab        ", 2, 0},
      {"  ab      ", 'R', "        ab", 2, 8}, {"  ab      ", 'x', "  ab      ", 2, 2},
      {"          ", 'C', "          ", 0, 0}, {"abc", 'C', "abc", 3, 0},
  };
  for (const auto& c : cases) {
    std::string t = c.in;
    int32_t n = -1, s = -1;
    wzstjls(t.data(), static_cast<int32_t>(t.size()), c.mode, &n, &s);
    EXPECT_EQ(t, c.out) << c.in << " " << c.mode;
    EXPECT_EQ(n, c.length);
    EXPECT_EQ(s, c.start);
  }
}

TEST_F(BlankPaddedText, Edits) {
  char t[] = "a-b-c";
  // With a given width the remaining characters close up and blanks fill the freed end.
  EXPECT_EQ(wzstdel(t, 5, "-", 1), 3);
  EXPECT_EQ(std::string(t), "abc  ");
  char z[] = "a-b-c";
  // Lengths of -1 mean terminated strings, and the result is then terminated after its 3
  // characters instead of padded.
  EXPECT_EQ(wzstdel(z, -1, "-", -1), 3);
  EXPECT_EQ(std::string(z), "abc");
  char r[] = "a.b.c";
  // Here and in vzttl the new character comes before the one it replaces.
  wzstrnc(r, 5, ',', '.');
  EXPECT_EQ(std::string(r), "a,b,c");
  vzttl(r, 5, '.', ',');
  EXPECT_EQ(std::string(r), "a.b.c");
  char s[] = "abcab";
  // One length serves both strings, so the text keeps its size.
  wzstrns(s, 5, "XY", "ab", 2);
  EXPECT_EQ(std::string(s), "XYcXY");
  uint8_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i == 'a' ? 'z' : i);
  char u[] = "banana";
  wzsttbl(u, 6, table);
  EXPECT_EQ(std::string(u), "bznznz");
  wzsttbl(nullptr, 3, table);
  char odd[] = "abcde";
  // With an odd length the middle byte stays where it is; a length of 1 changes nothing.
  EXPECT_EQ(vzbytrv(odd, 5), 0);
  EXPECT_EQ(std::string(odd), "edcba");
  char one[] = "ab";
  vzbytrv(one, 1);
  EXPECT_EQ(std::string(one), "ab");
}

TEST_F(BlankPaddedText, Translation) {
  char out[4];
  // Mode 2 turns letters into capitals and mode 1 into small ones; other characters pass through.
  // Mode 5 is refused with an error status.
  EXPECT_EQ(wztxxlt(2, "ab1", out, 3), 0);
  EXPECT_EQ(std::string(out, 3), "AB1");
  EXPECT_EQ(wztxxlt(1, "AbC", out, 3), 0);
  EXPECT_EQ(std::string(out, 3), "abc");
  EXPECT_EQ(wztxxlt(5, "abc", out, 3), static_cast<int32_t>(0x8000200Au));
  char same[] = "xy";
  EXPECT_EQ(wztxxlt(2, same, same, 2), 0);
  EXPECT_EQ(std::string(same), "XY");
}

TEST_F(BlankPaddedText, Quote) {
  char out[16];
  // The length counts the two enclosing quotes and the doubled inner one: 3 + 1 + 2 = 6.
  EXPECT_EQ(zquote("a\"b", 3, out, 16), 6);
  EXPECT_EQ(std::string(out, 6), "\"a\"\"b\"");
  EXPECT_EQ(zquote("", 0, out, 16), 2);
  // The quoted form needs 8 bytes, so a 4-byte buffer gives a negative result.
  EXPECT_LT(zquote("abcdef", 6, out, 4), 0);
  // An exact fit is accepted, so no room is needed for a terminator.
  EXPECT_EQ(zquote("ab", 2, out, 4), 4);
}

}  // namespace
