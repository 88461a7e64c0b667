// Temporary names, unresolved-name lists, the deterministic-function list and the
// set-operator names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "records/sqlgcb.h"
#include "records/sql_node.h"
#include "semantic/sqltree.h"

namespace {

// The counter holds the last number used and is shared by all letters, so V follows A001 with 002.
// After 998 comes 999, still three digits; 1000 switches to a ten-digit field.
TEST(TempNames, ThreeDigitsThenTen) {
  SQLGCB gcb{};
  EXPECT_STREQ(sqltemp(&gcb, 'A'), "#TEMA001");
  EXPECT_STREQ(sqltemp(&gcb, 'V'), "#TEMV002");
  gcb.temp_number = 998;
  EXPECT_STREQ(sqltemp(&gcb, 'A'), "#TEMA999");
  EXPECT_STREQ(sqltemp(&gcb, 'A'), "#TEMA0000001000");
}

// LOG and LOG10 are found but LOG1 is not, so neither a prefix nor an extension counts as a match,
// and case matters. The code starts at 7 to prove that it is set to 0 even when the name is not on
// the list.
TEST(Deterministic, ListLookup) {
  struct { const char* name; int32_t expect; } cases[] = {
      {"SUBSTR", 1}, {"ZIPSTATE", 1}, {"ABS", 1}, {"LOG", 1}, {"LOG10", 1}, {"N", 1},
      {"RAND", 0}, {"TODAY", 0}, {"substr", 0}, {"ZZZ", 0}, {"A", 0}, {"LOG1", 0},
  };
  for (const auto& c : cases) {
    sql_node n{};
    n.kind = NK_FNAM;
    leaf_set_name(&n, c.name, static_cast<int32_t>(std::strlen(c.name)));
    int32_t code = 7;
    EXPECT_EQ(sqlsafe(nullptr, &n, &code), c.expect) << c.name;
    EXPECT_EQ(code, 0);
  }
  sql_node other{};
  other.kind = NK_NAME;
  // Any kind other than a function name would do here; the answer is 0 and the code pointer may be
  // null.
  EXPECT_EQ(sqlsafe(nullptr, &other, nullptr), 0);
}

TEST(Deterministic, CompareVstrPrefixIsSmaller) {
  EXPECT_LT(compare_vstr("LOG", 3, "LOG10", 5), 0);
  EXPECT_GT(compare_vstr("LOG10", 5, "LOG", 3), 0);
  EXPECT_EQ(compare_vstr("MAX", 3, "MAX", 3), 0);
}

TEST(SetOperators, Names) {
  EXPECT_STREQ(sqlsonm(100), "UNION");
  EXPECT_STREQ(sqlsonm(103), "EXCEPT ALL");
  EXPECT_STREQ(sqlsonm(106), "OUTER UNION");
  // A number without a name gives a fixed text, not null.
  EXPECT_STREQ(sqlsonm(107), "***UNKNOWN SET OPERATOR***");
}

}  // namespace
