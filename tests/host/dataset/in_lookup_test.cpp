// The IN lookup through an index: key parts put one at a time (xvkput1), the keyed
// position, reads by key into the probe's row buffer (xikget), the count of a range
// (xikcnt), and information items 25 (that buffer) and 38 (indexes to load).
#include <algorithm>

#include "tests/host/dataset/ds_fixture.h"

namespace dstest {
namespace {

class InLookup : public DataSet {
 protected:
  handle* h = nullptr;
  const index_entry* ab = nullptr;

  void SetUp() override {
    DataSet::SetUp();
    create("T", {{"A", 1, 8}, {"B", 2, 4}, {"V", 1, 8}},
           {{1.0, "x", 10.0}, {1.0, "y", 11.0}, {cell::miss(), "x", 12.0}, {1.0, "x", 13.0}, {2.0, "", 14.0}});
    ASSERT_EQ(open("T", 0x18000008, &h), 0);
    std::vector<int32_t> vars = {1, 2};
    index_definition d{"AB", 2, 5, 0, vars.data(), 2};
    ASSERT_EQ(xikdef2(h, &d, 0), 0);
    index_entry* first = nullptr;
    ASSERT_EQ(xikobtn(h, &first), 0);
    ab = first;
    ASSERT_NE(ab, nullptr);
    ASSERT_EQ(ab->key_length, 12);
  }
  void TearDown() override {
    if (h) xoclose(h, 0);
    DataSet::TearDown();
  }

  // The V values of the records equal to (a, b), read through the item-25 buffer.
  std::vector<double> lookup(double a, const std::string& b) {
    uint8_t key[12];
    EXPECT_EQ(xvkput1(h, ab, key, 1, &a, 8), 0);
    EXPECT_EQ(xvkput1(h, ab, key, 2, b.data(), static_cast<int32_t>(b.size())), 0);
    EXPECT_EQ(xikpnt(h, ab, key, 'E', key, 'E'), 0);
    return positioned_rows();
  }

  // The V values of the records from the keyed position on, read through the item-25
  // buffer.
  std::vector<double> positioned_rows() {
    uint8_t* row = nullptr;
    EXPECT_EQ(xoinfo(h, 25, &row), 0);
    std::vector<double> out;
    int32_t code;
    while ((code = xikget(h, row)) == 0) {
      double v;
      std::memcpy(&v, row + 12, 8);
      out.push_back(v);
    }
    EXPECT_EQ(code & kMask, kEnd);
    return out;
  }
};

TEST_F(InLookup, ProbesByKeyParts) {
  struct { double a; std::string b; std::vector<double> rows; } cases[] = {
      {1, "x", {10, 13}},           // a short text is blank padded to the column
      {1, "x   ", {10, 13}},
      {1, "y", {11}},
      {2, " ", {14}},               // the empty text of a lookup is one blank
      {missing_value(), "x", {12}}, // a missing part is a value of the key like any other
      {3, "x", {}},
  };
  for (auto& c : cases) EXPECT_EQ(lookup(c.a, c.b), c.rows) << c.a << "/" << c.b;
}

// Keyed positioning on the leading part A of index AB: equality on A alone, and ranges
// with either bound open. Entries come in key order; a missing A sorts first.
TEST_F(InLookup, RangesAndLeadingParts) {
  std::vector<int32_t> lengths = {8, 0};  // B is not given
  key_vector* kv = nullptr;
  double low = 0, high = 0;
  ASSERT_EQ(xvkdefi(h, ab, &kv), 0);
  ASSERT_EQ(xvkdefd(kv, 1, 0, &low, lengths[0]), 0);
  ASSERT_EQ(xvkdefd(kv, 2, 0, &low, lengths[1]), 0);
  ASSERT_EQ(xvkdefe(kv), 0);
  ASSERT_EQ(xikset(h, ab), 0);
  struct { double low; int32_t low_rel; double high; int32_t high_rel; std::vector<double> rows; } cases[] = {
      {1, 'E', 1, 'E', {10, 13, 11}},
      {1, 'G', 0, 'N', {10, 13, 11, 14}},
      {0, 'N', 1, 'L', {12, 10, 13, 11}},
      {1, 'G', 1, 'L', {10, 13, 11}},
      {1.5, 'G', 2, 'L', {14}},
      {3, 'G', 0, 'N', {}},
      {0, 'N', 0, 'N', {12, 10, 13, 11, 14}},
      {2, 'G', 1, 'L', {}},
  };
  for (auto& c : cases) {
    low = c.low;
    high = c.high;
    ASSERT_EQ(xikpnt(h, ab, &low, c.low_rel, &high, c.high_rel), 0) << c.low << c.high;
    EXPECT_EQ(positioned_rows(), c.rows) << c.low << " " << char(c.low_rel) << " " << c.high << " " << char(c.high_rel);
  }
  EXPECT_EQ(xikpnt(h, ab, &low, 'E', &high, 'L'), kNotAvailable);
  EXPECT_EQ(xikpnt(h, ab, &low, 'L', &high, 'G'), kNotAvailable);
}

// The count of a range (xikcnt) is the number of entries the same positioning reads, cut
// at the limit, and leaves a keyed position where it was.
TEST_F(InLookup, RangeCountsMatchThePositioning) {
  struct { double low; int32_t low_rel; double high; int32_t high_rel; int32_t entries; } cases[] = {
      {1, 'E', 1, 'E', 3}, {1, 'G', 0, 'N', 4}, {0, 'N', 1, 'L', 4}, {1, 'G', 1, 'L', 3},
      {1.5, 'G', 2, 'L', 1}, {3, 'G', 0, 'N', 0}, {0, 'N', 0, 'N', 5}, {2, 'G', 1, 'L', 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(xikcnt(h, ab, &c.low, c.low_rel, &c.high, c.high_rel, 1, 100), c.entries) << c.low << " " << c.high;
    EXPECT_EQ(xikcnt(h, ab, &c.low, c.low_rel, &c.high, c.high_rel, 1, 2), std::min(c.entries, 2));
  }
  // Both key parts given: an equality on the whole key.
  uint8_t key[12];
  double one = 1;
  ASSERT_EQ(xvkput1(h, ab, key, 1, &one, 8), 0);
  ASSERT_EQ(xvkput1(h, ab, key, 2, "x", 1), 0);
  EXPECT_EQ(xikcnt(h, ab, key, 'E', key, 'E', 2, 100), 2);
  ASSERT_EQ(xvkput1(h, ab, key, 2, "z", 1), 0);
  EXPECT_EQ(xikcnt(h, ab, key, 'E', key, 'E', 2, 100), 0);
  // A positioning read in part goes on after a count.
  ASSERT_EQ(xvkput1(h, ab, key, 2, "x", 1), 0);
  ASSERT_EQ(xikpnt(h, ab, key, 'E', key, 'E'), 0);
  uint8_t* row = nullptr;
  ASSERT_EQ(xoinfo(h, 25, &row), 0);
  ASSERT_EQ(xikget(h, row), 0);
  EXPECT_EQ(xikcnt(h, ab, &one, 'G', nullptr, 'N', 1, 100), 4);
  EXPECT_EQ(positioned_rows(), std::vector<double>{13});
  EXPECT_EQ(xikcnt(h, ab, &one, 'E', &one, 'L', 1, 100), kNotAvailable);
  EXPECT_EQ(xikcnt(h, ab, &one, 'G', nullptr, 'N', 1, -1), kBadArgument);
}

TEST_F(InLookup, RefusalsAndItems) {
  uint8_t key[12];
  double one = 1;
  EXPECT_EQ(xvkput1(h, ab, key, 0, &one, 8), kBadArgument);
  EXPECT_EQ(xvkput1(h, ab, key, 3, &one, 8), kBadArgument);
  EXPECT_EQ(xvkput1(h, ab, key, 1, &one, 4), kBadArgument);  // a number is 8 bytes
  index_entry other{};
  other.number = 999;
  EXPECT_EQ(xvkput1(h, &other, key, 1, &one, 8), kNotAvailable);
  // No keyed position yet: nothing to read.
  handle* fresh = nullptr;
  ASSERT_EQ(open("T", 0x2000001, &fresh), 0);
  EXPECT_EQ(xikget(fresh, nullptr), kNoCurrent);
  int32_t indexes = -1;
  EXPECT_EQ(xoinfo(fresh, 38, &indexes), 0);
  EXPECT_EQ(indexes, 1);
  uint8_t* row = nullptr;
  EXPECT_EQ(xoinfo(fresh, 25, &row), 0);
  EXPECT_EQ(row, fresh->record);
  xoclose(fresh, 0);
  EXPECT_EQ(xoinfo(nullptr, 38, &indexes) & kMask, kNotAvailable & kMask);
}

}  // namespace
}  // namespace dstest
