// Doubling the double quotes of a quoted name.
#include "runtime/double_quotes.h"

#include <gtest/gtest.h>

#include <string>

TEST(DoubleQuotes, EachQuoteIsDoubled) {
  const struct {
    std::string in, out;
  } cases[] = {{"plain", "plain"}, {"a\"b", "a\"\"b"}, {"\"", "\"\""}, {"\"\"x\"", "\"\"\"\"x\"\""}, {"", ""}};
  for (const auto& c : cases) {
    // Twice the input is enough even if every byte is a quote; the four-byte case with three
    // quotes yields 7 bytes. The returned length delimits the result.
    std::string out(2 * c.in.size() + 1, '\0');
    const int32_t n = double_quotes(c.in.data(), static_cast<int32_t>(c.in.size()), out.data());
    EXPECT_EQ(out.substr(0, static_cast<size_t>(n)), c.out) << c.in;
  }
}
