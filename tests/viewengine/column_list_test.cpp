// The column list of a view opened through the engine: the host's column entries (where
// each value lies in the row) and variable descriptions, with the marks for columns that
// cannot be changed, that feed a computed column or that share a name across sources.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m203_dataset.h"
#include "tests/viewengine/engine_client.h"

namespace {

using namespace qen::esql;
using qen::ds::var_desc;

class ColumnList : public engine_client::ViewClient {
 protected:
  static void SetUpTestSuite() {
    engine_client::start_host(
        "create table e (id num, sal num, dept char(4));\n"
        "insert into e values (1, 100, 'A') values (2, 200, 'B');\n"
        "create table f (id num, note char(10));\n"
        "insert into f values (1, 'one');\n"
        "create view vc as select id, sal, sal as pay, sal * 2 as dbl, dept from e;\n"
        "create view vj as select e.id, f.id as fid, note from e, f where e.id = f.id;\n");
  }
  static void TearDownTestSuite() { engine_client::stop_host(); }

  // Opens the view and asks for its column list; `refuse` names a column the callback
  // leaves without a description.
  void describe(const char* view, const char* refuse = nullptr) {
    ASSERT_EQ(open(view), 0);
    const auto n = static_cast<size_t>(record_.column_count);
    entries_.assign(n, column_entry{});
    slots_.assign(n, nullptr);
    record_.column_list = entries_.data();
    record_.descriptors = slots_.data();
    refused_ = refuse;
    auto callback = [](void* data, const char* name, int32_t length, column_entry*, int32_t) -> int32_t {
      const char* refuse = *static_cast<const char**>(data);
      return refuse != nullptr && std::string(name, static_cast<size_t>(length)) == refuse ? 1 : 0;
    };
    ASSERT_EQ(at<esvprjl_fn>(kEsvprjl)(&record_, callback, &refused_), 0);
  }
  const var_desc* column(size_t i) const { return static_cast<const var_desc*>(slots_[i]); }

  std::vector<column_entry> entries_;
  std::vector<void*> slots_;
  const char* refused_ = nullptr;
};

TEST_F(ColumnList, DescribesEveryColumnWithItsPlaceAndMarks) {
  describe("vc");
  ASSERT_EQ(entries_.size(), 5u);
  struct expected {
    const char* name;
    int16_t type;
    int32_t length;
    uint32_t flags;  // 0x4 cannot be changed, 0x8 the column of that name feeds a computed one
  };
  const expected columns[] = {
      {"id", 1, 8, 0}, {"sal", 1, 8, 0x8}, {"pay", 1, 8, 0}, {"dbl", 1, 8, 0x4}, {"dept", 2, 4, 0}};
  for (size_t i = 0; i < entries_.size(); ++i) {
    SCOPED_TRACE(columns[i].name);
    ASSERT_NE(column(i), nullptr);
    EXPECT_EQ(std::string(column(i)->name, static_cast<size_t>(column(i)->name_length)), columns[i].name);
    EXPECT_EQ(entries_[i].type, columns[i].type);
    EXPECT_EQ(entries_[i].length, columns[i].length);
    EXPECT_EQ(column(i)->flags & 0xC, columns[i].flags);
    EXPECT_EQ(column(i)->position, static_cast<int32_t>(i + 1));
    EXPECT_EQ(column(i)->offset, entries_[i].offset);
  }
  // pay is sal under another name: one place in the row, where the row has sal's value.
  EXPECT_EQ(entries_[2].offset, entries_[1].offset);
  double id = 0;
  ASSERT_EQ(row(kReqFirst, &id), 0);
  double sal = 0, dbl = 0;
  std::memcpy(&sal, row_.data() + entries_[1].offset, 8);
  std::memcpy(&dbl, row_.data() + entries_[3].offset, 8);
  EXPECT_EQ(sal, 100);
  EXPECT_EQ(dbl, 200);
  char dept[5] = {};
  std::memcpy(dept, row_.data() + entries_[4].offset, 4);
  EXPECT_STREQ(dept, "A   ");
  int32_t length = 0;
  EXPECT_EQ(at<esvprje_fn>(kEsvprje)(&record_, &length), 0);
  EXPECT_EQ(length, record_.row_length);
}

TEST_F(ColumnList, ARefusedColumnKeepsItsEntryButNoDescription) {
  describe("vc", "dbl");
  EXPECT_EQ(column(3), nullptr);
  EXPECT_EQ(entries_[3].length, 8);
  ASSERT_NE(column(4), nullptr);
}

TEST_F(ColumnList, AJoinViewsColumnsLieWhereTheRowHoldsThem) {
  describe("vj");
  ASSERT_EQ(entries_.size(), 3u);
  for (size_t i = 0; i < entries_.size(); ++i) {
    ASSERT_NE(column(i), nullptr);
    EXPECT_GT(column(i)->name_length, 0);
  }
  double id = 0;
  ASSERT_EQ(row(kReqFirst, &id), 0);
  double fid = 0;
  std::memcpy(&fid, row_.data() + entries_[1].offset, 8);
  EXPECT_EQ(fid, 1);
  EXPECT_EQ(std::string(row_.data() + entries_[2].offset, 10), "one       ");
}

}  // namespace
