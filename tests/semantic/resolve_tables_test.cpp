// Table opening limits: a statement holds at most 256 table references; the 257th is
// refused once with message 366 and the resolution-failure bit, and never opened.
#include <cstring>

#include "semantic/sqlrslv.h"
#include "tests/semantic/tree_support.h"

namespace {

using tree_test::TreeTest;

TEST_F(TreeTest, TheTableLimitIsReportedOnce) {
  gcb->table_count = 256;
  for (int i = 0; i < 3; ++i) {
    auto* ref = static_cast<ds_ref*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(ds_ref)));
    std::memset(ref, 0, sizeof *ref);
    std::memcpy(ref->libref, "WORK    ", 8);
    std::memcpy(ref->name.name, "T", 1);
    ref->name.name_length = 1;
    dsopen(gcb, ref, NK_SLCT, 0);
    EXPECT_EQ(ref->handle, nullptr);
    EXPECT_EQ(ref->table_number, 0);
  }
  EXPECT_EQ(record.count(366), 1);
  EXPECT_TRUE(gcb->status_flags & SQ_RESOLVE);
  EXPECT_EQ(gcb->ds_list_head, nullptr);
  EXPECT_EQ(gcb->table_count, 256);
}

}  // namespace
