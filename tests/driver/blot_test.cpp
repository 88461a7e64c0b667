// Hiding the values of password-like connection options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/sqxdrv.h"
#include "runtime/blot_text.h"
#include "host/kernel/kernel.h"

namespace {

// Runs text through blot_size and blot_text and returns the result, which the table-driven tests
// compare with the expected text. The tests cover plain and quoted values, quoted names, growth of
// the output and, through blot_name, which option names count as secret. The written length must
// stay strictly below the size asked for.
std::string blot(const std::string& text) {
  // Exactly the size the routine asks for, on the heap, so that an overrun is caught.
  int32_t size = blot_size(text.data(), static_cast<int32_t>(text.size()));
  std::vector<char> out(static_cast<size_t>(size));
  int32_t n = blot_text(text.data(), static_cast<int32_t>(text.size()), out.data());
  EXPECT_LT(n, size);
  return std::string(out.data(), static_cast<size_t>(n));
}

struct blot_case {
  const char* text;
  const char* expected;
};

class Blot : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
};

// The mask is five characters whatever the value's length, so it does not give the length away.
// Blanks around the equals sign survive, but blanks before the first option are dropped. A quoted
// value goes together with its quotes, and a doubled quote inside it does not end it.
TEST_F(Blot, HidesPasswordValuesAndKeepsTheRest) {
  const blot_case cases[] = {
      {"user=scott pw=tiger path=orcl", "user=scott pw=XXXXX path=orcl"},
      {"user=scott  PW = tiger   path=orcl", "user=scott  PW = XXXXX   path=orcl"},
      {"password='my secret' user=scott", "password=XXXXX user=scott"},
      {"Password=\"a \"\"b\"\" c\" db=x", "Password=XXXXX db=x"},
      {"using=x", "using=XXXXX"},
      {"   pwd=1", "pwd=XXXXX"},
      // Names that only contain a secret word are hidden too.
      {"db_password=abc api_token=t0 secretkey=k user=u", "db_password=XXXXX api_token=XXXXX secretkey=XXXXX user=u"},
      {"KEYFILE=/etc/k SCHEMA=s", "KEYFILE=XXXXX SCHEMA=s"},
  };
  for (const auto& c : cases) EXPECT_EQ(blot(c.text), c.expected) << c.text;
}

// Masking can lengthen the text: pw= grows from 3 to 8 characters, and an equals sign without a
// name before it is left as it is.
TEST_F(Blot, EmptyAndLongValuesNeverOverflow) {
  const blot_case cases[] = {
      {"pw=", "pw=XXXXX"},
      // A blank after '=' does not end the option: the next word is its value.
      {"pw= pw= pw=", "pw= XXXXX pw=XXXXX"},
      {"p=x pw=", "p=XXXXX pw=XXXXX"},
      {"=", "="},
      {"==", "=="},
      {"pw='unclosed value", "pw=XXXXX"},
      {"user=", "user="},
  };
  for (const auto& c : cases) EXPECT_EQ(blot(c.text), c.expected) << c.text;
  std::string long_value(5000, 'z');
  EXPECT_EQ(blot("user=" + long_value + " pw=" + long_value), "user=" + long_value + " pw=XXXXX");
  std::string many;
  // Each option grows from 5 to 9 characters, so 1500 characters of input become 2700; a size
  // taken from the input length alone would be too small.
  for (int i = 0; i < 300; ++i) many += "pw=x ";
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "pw=XXXXX ";
  EXPECT_EQ(blot(many), expected);
}

// A quoted name keeps its quotes and is judged by its content, so a blank inside does not split
// it. If the quote is never closed, the text passes through unchanged.
TEST_F(Blot, NamesInQuotes) {
  const blot_case cases[] = {
      {"'PASSWORD'=abc user=u", "'PASSWORD'=XXXXX user=u"},
      {"\"my pwd\"=abc user=u", "\"my pwd\"=XXXXX user=u"},
      {"'plain name'=abc user=u", "'plain name'=abc user=u"},
      {"'it''s'=abc", "'it''s'=abc"},
      {"'unclosed name=abc", "'unclosed name=abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(blot(c.text), c.expected) << c.text;
}

TEST_F(Blot, OptionNames) {
  // Letter case does not matter, and short names such as P match.
  for (const char* n : {"P", "pw", "PWD", "Pass", "PASSWORD", "orapw", "SQLDSPW", "SYBPW", "SYBASEPW", "USING",
                        "PROMPT", "NOPROMPT", "COMPLETE", "REQUIRED", "SAPW", "PASSWD", "SECRET", "AUTH_TOKEN",
                        "AWSKEY"})
    EXPECT_TRUE(blot_name(n, static_cast<int32_t>(std::strlen(n)))) << n;
  // PA and PATH show that P counts only as a whole name, and PROMPTS_OFF_X shows the same for
  // PROMPT. An empty name of length 0 is not secret.
  for (const char* n : {"USER", "PATH", "DB", "SCHEMA", "PA", "PROMPTS_OFF_X", ""})
    EXPECT_FALSE(blot_name(n, static_cast<int32_t>(std::strlen(n)))) << n;
}

}  // namespace
