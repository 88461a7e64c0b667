// A host-side client of the view engine: tables and views are made through embedded
// submission, then views are opened, read and positioned in through the engine vector as
// another procedure of the host would, and the rows are checked against the answers of
// the same queries on the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m203_dataset.h"
#include "records/esdcb.h"
#include "tests/viewengine/engine_client.h"

namespace {

using namespace qen::esql;
using engine_client::submit;

class ViewRead : public engine_client::ViewClient {
 protected:
  static void SetUpTestSuite() {
    engine_client::start_host(
        "create table e (id num, sal num, dept char(4), name char(12));\n"
        "insert into e values (1, 100, 'A', 'Ann') values (2, 200, 'B', 'Bob') values (3, 300, 'A', 'Cy')\n"
        "  values (4, 400, 'A', 'Dee') values (5, 500, 'B', 'Eve') values (6, 600, 'A', 'Flo');\n"
        "create view va(label='Dept A') as select id, sal*2 as dbl, name from e where dept = 'A';\n"
        "create view vv as select id, name from va where dbl > 500;\n"
        "create view vj as select a.id, b.name from e a, e b where a.id = b.id and a.sal > 300;\n"
        "create view vs as select id from e where sal > (select avg(sal) from e);\n"
        "create table gone (x num);\n"
        "insert into gone values (1);\n"
        "create view vg as select x from gone;\n"
        "drop table gone;\n"
        "create table empty (x num);\n"
        "create view ve as select x from empty;\n");
  }
  static void TearDownTestSuite() { engine_client::stop_host(); }
};

TEST_F(ViewRead, OpenDescribesTheViewAndReadsItsRows) {
  ASSERT_EQ(open("va"), 0);
  EXPECT_EQ(record_.column_count, 3);
  EXPECT_EQ(record_.record_id_length, 12);
  EXPECT_EQ(std::string(record_.label, static_cast<size_t>(record_.label_length)), "Dept A");
  EXPECT_EQ(record_.longest_name, 4);
  int32_t count = 0;
  EXPECT_EQ(at<esoinfo_fn>(kEsoinfo)(&record_, 95, &count), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(at<esoinfo_fn>(kEsoinfo)(&record_, 12345, &count), kNotAvailable);
  // The rows of: select id from e where dept = 'A'.
  EXPECT_EQ(read_all(), (std::vector<double>{1, 3, 4, 6}));
}

TEST_F(ViewRead, RowRequestsPositionInTheView) {
  ASSERT_EQ(open("va"), 0);
  double id = 0;
  struct step {
    int32_t kind;
    int64_t number;
    int32_t rc;
    double id;
  };
  const step steps[] = {
      {kReqNext, 0, kNoCurrentRow, 0},  // nothing read yet
      {kReqFirst, 0, 0, 1},
      {kReqPrevious, 0, kBeforeFirst, 0},
      {kReqNumber, 3, 0, 4},
      {kReqPrevious, 0, 0, 3},
      {kReqCurrent, 0, 0, 3},
      {kReqRelative, 2, 0, 6},
      {kReqNext, 0, kEndOfRows, 0},
      {kReqNext, 0, kEndOfRows, 0},  // end of rows again
      {kReqNumber, 9, kEndOfRows, 0},
      {kReqNumber, 2, 0, 3},
      {kReqEnd, 0, 0, 6},             // to the end: the last row
      {kReqPrevious, 0, 0, 4},
      {kReqNumber, 9, 0, 6},          // once read toward the end, past it is the last row
      {77, 0, kNotAvailable, 0},
  };
  for (const step& s : steps) {
    id = -1;
    EXPECT_EQ(row(s.kind, &id, s.number), s.rc) << "kind " << s.kind << " number " << s.number;
    if (s.rc == 0) {
      EXPECT_EQ(id, s.id) << "kind " << s.kind;
    }
  }
}

TEST_F(ViewRead, RecordIdsFindTheRowAgain) {
  ASSERT_EQ(open("va"), 0);
  double id = 0;
  ASSERT_EQ(row(kReqNumber, &id, 3), 0);
  EXPECT_EQ(id, 4);
  EXPECT_EQ(last_number_, 3);
  ASSERT_EQ(row(kReqFirst, &id), 0);
  ASSERT_EQ(row(kReqById, &id), 0);  // the record id the first row handed back
  EXPECT_EQ(id, 1);
  // The note of the current row, then by that id.
  ASSERT_EQ(row(kReqNumber, &id, 4), 0);
  row_request note{};
  note.open = &record_;
  char noted[12] = {};
  note.record_id_buffer = noted;
  EXPECT_EQ(at<esorow_fn>(kEsonote)(&note), 0);
  EXPECT_EQ(note.number, 4);
  ASSERT_EQ(row(kReqFirst, &id), 0);
  std::memcpy(record_id_, noted, 12);
  ASSERT_EQ(row(kReqByIdPlain, &id), 0);
  EXPECT_EQ(id, 6);
  EXPECT_EQ(row(kReqById, &id, 0, 0x2), kNotAvailable);
}

TEST_F(ViewRead, PointingThenContinuing) {
  ASSERT_EQ(open("va"), 0);
  double id = 0;
  EXPECT_EQ(row(kReqContinue, &id), kNoCurrentRow);  // nothing pointed to yet
  ASSERT_EQ(point(kReqEnd), 0);
  ASSERT_EQ(row(kReqContinue, &id), 0);
  EXPECT_EQ(id, 6);
  ASSERT_EQ(point(kReqFirst), 0);
  ASSERT_EQ(row(kReqContinue, &id), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(point(kReqRelative), kNotAvailable);
}

TEST_F(ViewRead, ForwardOnlyViewStartsAgainFromTheFirstRow) {
  ASSERT_EQ(open("va", 0x1), 0);
  double id = 0;
  ASSERT_EQ(row(kReqFirst, &id), 0);
  ASSERT_EQ(row(kReqNext, &id), 0);
  ASSERT_EQ(row(kReqNext, &id), 0);
  EXPECT_EQ(id, 4);
  // Nothing is kept: a request behind the last row read is refused...
  EXPECT_LT(row(kReqFirst, &id), 0);
  // ...but pointing to the first row reads the plan again.
  ASSERT_EQ(point(kReqFirst), 0);
  ASSERT_EQ(row(kReqContinue, &id), 0);
  EXPECT_EQ(id, 1);
  ASSERT_EQ(row(kReqNext, &id), 0);
  EXPECT_EQ(id, 3);
}

TEST_F(ViewRead, ViewsOfViewsJoinsAndEmptyViews) {
  struct view_case {
    const char* name;
    std::vector<double> ids;
  };
  // vv: select id from e where dept = 'A' and sal*2 > 500; vj: select id from e where sal > 300.
  const view_case cases[] = {{"vv", {3, 4, 6}}, {"vj", {4, 5, 6}}, {"ve", {}}};
  for (const view_case& c : cases) {
    ASSERT_EQ(open(c.name), 0) << c.name;
    std::vector<double> ids = read_all();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids) << c.name;
    EXPECT_GE(at<esoclos_fn>(kEsoclos)(&record_, 0), 0);
  }
  double id = 0;
  ASSERT_EQ(open("ve"), 0);
  EXPECT_EQ(row(kReqFirst, &id), kEndOfRows);
  EXPECT_EQ(row(kReqEnd, &id), kEndOfRows);
}

TEST_F(ViewRead, ViewsThatCannotBeOpenedFailWithACode) {
  // A view over a dropped table and a name that is no view fail; the next open works.
  EXPECT_LT(open("vg"), 0);
  EXPECT_EQ(record_.esdcb, nullptr);
  EXPECT_LT(open("nosuch"), 0);
  // Views that cannot be updated: a join, a table named again in a subquery.
  EXPECT_EQ(open("vj", 0x10000008), static_cast<int32_t>(0x8041F806u));
  EXPECT_EQ(open("vs", 0x10000008), static_cast<int32_t>(0x8041F806u));
  // An updatable view opens for update, and again for reading after the close.
  ASSERT_EQ(open("va", 0x10000008), 0);
  EXPECT_GE(at<esoclos_fn>(kEsoclos)(&record_, 0), 0);
  EXPECT_EQ(record_.esdcb, nullptr);
  ASSERT_EQ(open("va"), 0);
  EXPECT_EQ(read_all().size(), 4u);
}

// A table under the view whose character values were cut (its handle's character-loss
// bit, as a DBMS table sets it when text was longer than its column) marks the open
// record once the engine next hands over a row or the row length.
TEST_F(ViewRead, ATableThatLostCharactersMarksTheOpenRecord) {
  ASSERT_EQ(open("vv"), 0);
  double id = 0;
  ASSERT_EQ(row(kReqFirst, &id), 0);
  EXPECT_EQ(record_.flag_word & 0x2u, 0u);
  auto* es = static_cast<ESDCB*>(record_.esdcb);
  int tables = 0;
  for (ds_ref* r = es->common.ds_list_head; r != nullptr; r = r->next)
    if (r->handle != nullptr) {
      static_cast<qen::ds::handle*>(r->handle)->flags |= qen::ds::kFlagCharLoss;
      ++tables;
    }
  ASSERT_GT(tables, 0);
  int32_t length = 0;
  ASSERT_EQ(at<esvprje_fn>(kEsvprje)(&record_, &length), 0);
  EXPECT_EQ(record_.flag_word & 0x2u, 0x2u);
  record_.flag_word = 0;
  ASSERT_EQ(row(kReqNext, &id), 0);
  EXPECT_EQ(record_.flag_word & 0x2u, 0x2u);
  for (ds_ref* r = es->common.ds_list_head; r != nullptr; r = r->next)
    if (r->handle != nullptr) static_cast<qen::ds::handle*>(r->handle)->flags &= ~qen::ds::kFlagCharLoss;
}

TEST_F(ViewRead, ManyRowsSpanStashPages) {
  ASSERT_EQ(submit(
      "create table big (n num, pad char(200));\n"
      "create table seed (d num);\n"
      "insert into seed values (0) values (1) values (2) values (3) values (4) values (5) values (6) values (7)"
      " values (8) values (9);\n"
      "insert into big select a.d*1000 + b.d*100 + c.d*10 + f.d, 'x' from seed a, seed b, seed c, seed f;\n"
      "create view vbig as select n, pad from big where n >= 2000;\n"),
            0);
  ASSERT_EQ(open("vbig"), 0);
  std::vector<double> ids = read_all();
  ASSERT_EQ(ids.size(), 8000u);
  // Backwards from the end crosses every page again.
  double id = 0;
  ASSERT_EQ(row(kReqEnd, &id), 0);
  const double last = id;
  int32_t back = 1;
  while (row(kReqPrevious, &id) == 0) ++back;
  EXPECT_EQ(back, 8000);
  ASSERT_EQ(row(kReqNumber, &id, 4321), 0);
  EXPECT_EQ(id, ids[4320]);
  EXPECT_EQ(last, ids.back());
}

}  // namespace
