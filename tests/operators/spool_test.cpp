// The spool over a listed input: all rows again after a rewind without reading the
// input, a rewind part way through that replays and then goes on reading, spools
// longer than the buffer's frames, and a reopen that forgets the spooled rows.
#include <string>

#include "operators/sqxstj.h"
#include "records/sql_node.h"
#include "tests/driver/sort_support.h"

namespace exec_test {
namespace {

class SpoolOps : public SortFixture {
 protected:
  sql_node* spool(size_t count, int32_t length) {
    for (size_t i = 0; i < count; ++i) {
      std::string r(static_cast<size_t>(length), ' ');
      const std::string n = std::to_string(i);
      r.replace(0, n.size(), n);
      in.push_back(r);
    }
    input = list_source(in, length);
    sql_node* n = step_node(NK_STJ, "sqxstj");
    set_child(n, 1, input);
    QxSt* st = qx_step(n);
    st->row_length = length;
    st->produced_row = sqlmem(gcb, length, 2);
    sqxstj(n);
    return n;
  }
  int32_t call(sql_node* n, qx_slot slot) { return sqx_call(n, slot, 0); }
  // Up to `limit` rows from the spool.
  std::vector<std::string> take(sql_node* n, size_t limit = SIZE_MAX) {
    std::vector<std::string> out;
    QxSt* st = qx_step(n);
    while (out.size() < limit && (last = call(n, &qx_methods::get_next)) == QX_ROW)
      out.emplace_back(static_cast<char*>(st->produced_row), static_cast<size_t>(st->row_length));
    return out;
  }
  int32_t reads() { return list_of(input)->reads; }

  std::vector<std::string> in;
  sql_node* input = nullptr;
  int32_t last = 0;
};

TEST_F(SpoolOps, RewindReplaysWithoutReadingTheInput) {
  struct Case {
    size_t rows;
    int32_t length;
  };
  // A few rows in one page, and more than the three frames hold.
  for (const Case& c : {Case{5, 12}, Case{3000, 64}}) {
    in.clear();
    sql_node* n = spool(c.rows, c.length);
    ASSERT_EQ(call(n, &qx_methods::init), 0);
    ASSERT_EQ(call(n, &qx_methods::open), 0);
    EXPECT_EQ(take(n), in);
    EXPECT_EQ(last, QX_EOF);
    const int32_t before = reads();
    ASSERT_EQ(call(n, &qx_methods::rewind), 0);
    EXPECT_EQ(take(n), in) << c.rows;
    EXPECT_EQ(last, QX_EOF);
    EXPECT_EQ(reads(), before);
    EXPECT_EQ(call(n, &qx_methods::term), 0);
  }
}

TEST_F(SpoolOps, RewindPartWayReplaysThenReadsOn) {
  sql_node* n = spool(2000, 40);
  ASSERT_EQ(call(n, &qx_methods::init), 0);
  ASSERT_EQ(call(n, &qx_methods::open), 0);
  const std::vector<std::string> head = take(n, 150);
  ASSERT_EQ(head.size(), 150u);
  ASSERT_EQ(call(n, &qx_methods::rewind), 0);
  EXPECT_EQ(take(n), in);
  EXPECT_EQ(reads(), 2001);
  ASSERT_EQ(call(n, &qx_methods::rewind), 0);
  EXPECT_EQ(take(n, 3), std::vector<std::string>(in.begin(), in.begin() + 3));
  EXPECT_EQ(call(n, &qx_methods::term), 0);
}

TEST_F(SpoolOps, ReopenReadsTheInputAgain) {
  sql_node* n = spool(4, 8);
  ASSERT_EQ(call(n, &qx_methods::init), 0);
  ASSERT_EQ(call(n, &qx_methods::open), 0);
  EXPECT_EQ(take(n, 2).size(), 2u);
  ASSERT_EQ(call(n, &qx_methods::reopen), 0);
  EXPECT_EQ(take(n), in);
  EXPECT_EQ(reads(), 2 + 5);
  EXPECT_EQ(call(n, &qx_methods::term), 0);
}

}  // namespace
}  // namespace exec_test
