// The hash join's partition sets: entries written to several partitions at once come
// back per partition in the order written, with their hashes, across pages that went to
// the page file; a partition is read again from its start after a restart, one never
// written holds nothing, writing again after a restart forgets the old entries, and the
// pages in memory (one per buffer) go back to the budget when the set is freed.
#include <cstring>
#include <vector>

#include "driver/sqzmem.h"
#include "operators/sqxjhsh_part.h"
#include "records/qxst.h"
#include "tests/driver/exec_support.h"

namespace exec_test {
namespace {

class HashPartition : public ExecFixture {
 protected:
  void SetUp() override {
    ExecFixture::SetUp();
    std::memset(debug, ' ', sizeof debug);
    std::memcpy(debug, "xmempages=8", 11);
    gcb->debug_text = debug;
    gcb->opts.page_size = 512;
    sqxmini(gcb);
    step.gcb = gcb;
    step.step_number = 3;
  }
  void TearDown() override {
    sqxmend(gcb);
    gcb->debug_text = nullptr;
    ExecFixture::TearDown();
  }

  // A row of kRow bytes that tells partition p's n-th entry.
  static std::vector<char> row_of(int32_t p, int32_t n) {
    std::vector<char> row(kRow, static_cast<char>('a' + p));
    std::memcpy(row.data(), &n, sizeof n);
    return row;
  }
  // Reads partition p to its end: the entries' numbers, each checked against its row and
  // its hash (100000 p + n).
  std::vector<int32_t> read_all(partition_set* set, int32_t p) {
    std::vector<int32_t> seen;
    uint32_t h = 0;
    char* row = nullptr;
    int32_t r;
    while ((r = part_next(set, p, &h, &row)) == 0) {
      int32_t n;
      std::memcpy(&n, row, sizeof n);
      EXPECT_EQ(h, static_cast<uint32_t>(100000 * p + n));
      EXPECT_EQ(std::memcmp(row, row_of(p, n).data(), kRow), 0);
      seen.push_back(n);
    }
    EXPECT_EQ(r, 1);
    return seen;
  }
  static std::vector<int32_t> upto(int32_t n) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < n; ++i) v.push_back(i);
    return v;
  }

  static constexpr int32_t kRow = 44;  // 48-byte entries, 10 to a 504-byte page
  char debug[200];
  QxSt step{};
};

TEST_F(HashPartition, EntriesComeBackPerPartitionAcrossPages) {
  partition_set set;
  part_setup(&step, &set, 3, kRow);
  EXPECT_EQ(set.entry_size, 48);
  // Partitions 0 and 2 are written in turn; partition 1 never.
  const int32_t counts[] = {95, 0, 31};
  for (int32_t n = 0; n < 95; ++n)
    for (int32_t p : {0, 2}) {
      if (n >= counts[p]) continue;
      ASSERT_EQ(part_put(&step, &set, p, 100000 * p + n, row_of(p, n).data()), 0);
    }
  EXPECT_EQ(gcb->xmem_budget, 6);  // one page in memory per buffer
  part_finish(&set);
  EXPECT_EQ(set.per_page, 10);
  for (int32_t p = 0; p < 3; ++p) EXPECT_EQ(part_rows(&set, p), counts[p]) << p;
  EXPECT_FALSE(part_exists(&set, 1));
  EXPECT_EQ(read_all(&set, 2), upto(31));
  set.restart = 1;
  EXPECT_EQ(read_all(&set, 0), upto(95));
  // Read again from the start, partly, then from the start once more.
  set.restart = 1;
  uint32_t h;
  char* row;
  for (int32_t i = 0; i < 15; ++i) ASSERT_EQ(part_next(&set, 0, &h, &row), 0);
  set.restart = 1;
  EXPECT_EQ(read_all(&set, 0), upto(95));
  set.restart = 1;
  EXPECT_TRUE(read_all(&set, 1).empty());

  // Writing again forgets the earlier entries.
  part_restart_writing(&set);
  for (int32_t n = 0; n < 12; ++n) ASSERT_EQ(part_put(&step, &set, 0, n, row_of(0, n).data()), 0);
  part_finish(&set);
  EXPECT_EQ(part_rows(&set, 0), 12);
  EXPECT_EQ(part_rows(&set, 2), 0);
  EXPECT_EQ(read_all(&set, 0), upto(12));
  set.restart = 1;
  EXPECT_TRUE(read_all(&set, 2).empty());
  part_free(&set);
  EXPECT_EQ(gcb->xmem_budget, 8);
  EXPECT_FALSE(part_exists(&set, 0));
}

}  // namespace
}  // namespace exec_test
