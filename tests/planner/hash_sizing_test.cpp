// The hash join's memory model: primes for the slot count, the partitions a build side
// needs for a page count, and the slots of a table beside its partitions, with pages of
// 4,096 usable bytes.
#include <cstdint>

#include <gtest/gtest.h>

#include "planner/sqlbld_hash.h"
#include "tests/semantic/tree_support.h"

namespace {

TEST(HashSizing, Primes) {
  const struct {
    int32_t n;
    int32_t prime;    // isa_prime(n)
    int32_t nearest;  // nearest_prime(n)
  } cases[] = {
      {-5, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 1, 2},   {3, 1, 3},    {4, 0, 3},     {9, 0, 7},
      {25, 0, 23}, {49, 0, 47}, {97, 1, 97}, {100, 0, 97}, {121, 0, 113}, {640, 0, 631},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isa_prime(c.n), c.prime) << c.n;
    EXPECT_EQ(nearest_prime(c.n), c.nearest) << c.n;
  }
}

int32_t page_of_4100(SQLGCB*) { return 4100; }  // 4,096 usable after the entry count

class HashPages : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 5, reinterpret_cast<void*>(&page_of_4100));
  }
};

TEST_F(HashPages, PartitionsAndSlots) {
  const struct {
    const char* what;
    int32_t got;
    int32_t want;
  } cases[] = {
      {"entry larger than a page", calc_mno(gcb, 5004, 5008, 1000, 2), -1},
      {"no build bytes", calc_mno(gcb, 28, 32, 0, 2), 0},
      {"6 pages of entries fit 13 pages", calc_mno(gcb, 28, 32, 20480, 13), 0},
      {"12 pages of entries with 13 pages", calc_mno(gcb, 28, 32, 40960, 13), 1},
      {"with 2 pages", calc_mno(gcb, 28, 32, 40960, 2), 15},
      {"with 3 pages", calc_mno(gcb, 28, 32, 40960, 3), 7},
      {"115 pages of rows with 13 pages", calc_mno(gcb, 28, 32, 409600, 13), 13},
      {"slots of 5 pages", calc_mhc(gcb, 32, 0, 5), 631},
      {"slots beside 2 partitions", calc_mhc(gcb, 32, 2, 5), 383},
      {"no page left", calc_mhc(gcb, 32, 5, 5), 0},
      {"entry larger than a page", calc_mhc(gcb, 5000, 0, 5), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
