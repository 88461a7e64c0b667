// Tag-set services of module 37, called through their slots as the modules call them.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "host/abi/m037_services.h"
#include "host/kernel/kernel.h"

namespace {

struct tags {
  uint32_t w[8];
  tags(std::initializer_list<int> members) {
    std::memset(w, 0xA5, sizeof w);  // garbage: xowxtgi must clear it
    xowxtgi(w);
    for (int n : members) xowxtgs(w, n);
  }
};

class TagSets : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
};

TEST_F(TagSets, MembersMapToTheirBits) {
  tags t{1, 32, 33, 256};
  EXPECT_EQ(t.w[0], 0x80000001u);
  EXPECT_EQ(t.w[1], 0x1u);
  EXPECT_EQ(t.w[7], 0x80000000u);
  EXPECT_EQ(xowxtgn(t.w), 4);
  // Numbers outside 1..256 have no bit and touch nothing.
  tags u{0, 257, -3};
  EXPECT_EQ(xowxtgm(u.w), 1);
}

TEST_F(TagSets, TestsAsATable) {
  struct row {
    std::initializer_list<int> a, b;
    int equal, contains, disjoint;
  };
  const row rows[] = {
      {{}, {}, 1, 1, 1},
      {{1, 2}, {}, 0, 1, 1},
      {{}, {3}, 0, 0, 1},
      {{1, 2, 3}, {2, 3}, 0, 1, 0},
      {{2, 3}, {1, 2, 3}, 0, 0, 0},
      {{5, 200}, {5, 200}, 1, 1, 0},
      {{64}, {65}, 0, 0, 1},
      {{256}, {256, 1}, 0, 0, 0},
  };
  for (const row& r : rows) {
    tags a(r.a), b(r.b);
    SCOPED_TRACE(testing::Message() << "row " << (&r - rows));
    EXPECT_EQ(xowxtge(a.w, b.w), r.equal);
    EXPECT_EQ(xowxtgc(a.w, b.w), r.contains);
    EXPECT_EQ(xowxtgd(a.w, b.w), r.disjoint);
  }
}

TEST_F(TagSets, CopyUnionMinus) {
  tags a{1, 40}, b{40, 100}, d{};
  uint32_t fresh[8];
  std::memset(fresh, 0xFF, sizeof fresh);
  xowxtga(fresh, a.w);  // the destination need not be initialised
  EXPECT_EQ(xowxtge(fresh, a.w), 1);
  xowxtgu(fresh, b.w);
  EXPECT_EQ(xowxtge(fresh, tags{1, 40, 100}.w), 1);
  xowxtgt(d.w, fresh, b.w);
  EXPECT_EQ(xowxtge(d.w, tags{1}.w), 1);
  // The destination may be an operand.
  xowxtgt(fresh, fresh, a.w);
  EXPECT_EQ(xowxtge(fresh, tags{100}.w), 1);
}

TEST_F(TagSets, LowestMemberIsGivenAsAnIndex) {
  EXPECT_EQ(xowxtgw(tags{7}.w), 6);
  EXPECT_EQ(xowxtgw(tags{1}.w), 0);
  EXPECT_EQ(xowxtgw(tags{256}.w), 255);
  EXPECT_EQ(xowxtgw(tags{90, 12}.w), 11);
  EXPECT_EQ(xowxtgw(tags{}.w), -1);
}

TEST_F(TagSets, TextForMessages) {
  char buf[65];
  EXPECT_STREQ(xowxtgp(tags{1, 2, 3, 5, 7, 8}.w, 10, buf, 65), "1-3 5 7 8");
  EXPECT_STREQ(xowxtgp(tags{}.w, 10, buf, 65), "");
  // Members past the table count are not shown.
  EXPECT_STREQ(xowxtgp(tags{2, 9}.w, 5, buf, 65), "2");
  // A long text stays within the buffer and ends at a whole item.
  tags odd{};
  for (int n = 1; n <= 255; n += 2) xowxtgs(odd.w, n);
  const std::string s = xowxtgp(odd.w, 256, buf, 65);
  EXPECT_LE(s.size(), 64u);
  EXPECT_EQ(s.substr(s.size() - 4), " ...");
  EXPECT_EQ(s.substr(0, 6), "1 3 5 ");
}

}  // namespace
