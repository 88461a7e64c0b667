// The trace word of implicit pass-through read from the text of SYS_SQL_IP_TRACE.
#include <gtest/gtest.h>

#include <cstring>

#include "pushdown/sql_ip_trace.h"

namespace {

TEST(IpTrace, WordsInAnyOrderCaseAndSeparation) {
  const struct {
    const char* text;
    uint32_t word;
  } cases[] = {
      {"note,tree", 5},     {"NONE ALL", 7},  {"source", 2},    {"Tree;Source;Note", 7},
      {"none", 0},          {"", 0},          {"notes", 1},     {"nothing", 0},
      // Only the first 32 characters count.
      {"                                source", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sql_ip_trace_of(c.text, static_cast<int32_t>(std::strlen(c.text))), c.word) << c.text;
  }
  EXPECT_EQ(sql_ip_trace_of(nullptr, 4), 0u);
}

}  // namespace
