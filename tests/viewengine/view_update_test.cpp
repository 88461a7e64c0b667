// A host-side client that changes tables through views opened for update: rows are
// rewritten, deleted and added through the engine's requests, the view's WHERE is held
// against every row handed in, and the row requests keep their answers after deletions.
// What the table holds afterwards is read back through a view of the whole table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/viewengine/engine_client.h"

namespace {

using namespace qen::esql;
using engine_client::submit;

constexpr uint32_t kForUpdate = 0x8 | 0x5800000;
constexpr uint32_t kForUpdateForward = 0x8;
constexpr int32_t kRejected = static_cast<int32_t>(0x8002E005u);
constexpr int32_t kDeleted = static_cast<int32_t>(0x8041F831u);
constexpr int32_t kRecalculate = 0x42E004;
constexpr int32_t kEsNotUpdatable = static_cast<int32_t>(0x8041F806u);

class ViewUpdate : public engine_client::ViewClient {
 protected:
  static void SetUpTestSuite() { engine_client::start_host(""); }
  static void TearDownTestSuite() { engine_client::stop_host(); }

  // Every test starts from the same table: dept A holds ids 1, 3, 4, 6.
  void SetUp() override {
    ViewClient::SetUp();
    ASSERT_EQ(submit("create table e (id num, sal num, dept char(4));\n"
                     "insert into e values (1, 100, 'A') values (2, 200, 'B') values (3, 300, 'A')\n"
                     "  values (4, 400, 'A') values (5, 500, 'B') values (6, 600, 'A');\n"
                     "create view vu as select id, sal from e where dept = 'A';\n"
                     "create view vd as select id, sal, dept from e where dept = 'A';\n"
                     "create view vf as select id, sal, dept from vd where sal > 150;\n"
                     "create view vc as select id, sal, dept from\n"
                     "  (select id, sal, dept, sal * 2 as dbl from e where dept = 'A') where dbl > 300;\n"
                     "create view vall as select id, sal, dept from e;\n"),
              0);
  }
  void TearDown() override {
    ViewClient::TearDown();
    EXPECT_EQ(submit("drop view vu, vd, vf, vc, vall;\ndrop table e;\n"), 0);
  }

  double number_at(int32_t offset) const {
    double v = 0;
    std::memcpy(&v, row_.data() + offset, sizeof v);
    return v;
  }
  // The view's last delivered row, changed: the host's row for add and update.
  void set_number(int32_t offset, double v) { std::memcpy(host_row_.data() + offset, &v, sizeof v); }
  void take_row() { host_row_ = row_; }
  void new_row(double id, double sal, const char* dept = nullptr) {
    host_row_.assign(static_cast<size_t>(record_.row_length), 0);
    set_number(0, id);
    set_number(8, sal);
    if (dept != nullptr) std::memcpy(host_row_.data() + 16, dept, 4);
  }
  int32_t change(int32_t word) {
    record_.row = host_row_.data();
    row_request r{};
    r.open = &record_;
    const int32_t rc = at<esorow_fn>(word)(&r);
    added_number_ = r.number;
    return rc;
  }
  int32_t add() { return change(kEsoadd); }
  int32_t update() { return change(kEsoupd); }
  int32_t del() { return at<esorecord_fn>(kEsodel)(&record_); }
  int32_t force() { return at<esorecord_fn>(kEsoforc)(&record_); }
  void close() { ASSERT_GE(at<esoclos_fn>(kEsoclos)(&record_, 0), 0); }

  // What the table holds: {id, sal} of every row, read through a view of the whole table.
  std::vector<std::pair<double, double>> table() {
    close();
    std::vector<std::pair<double, double>> rows;
    if (open("vall") != 0) return rows;
    double id = 0;
    for (int32_t rc = row(kReqFirst, &id); rc == 0; rc = row(kReqNext, &id)) rows.emplace_back(id, number_at(8));
    close();
    return rows;
  }

  std::vector<char> host_row_;
  int64_t added_number_ = 0;
};

using rows = std::vector<std::pair<double, double>>;

TEST_F(ViewUpdate, RewritingARowChangesTheTable) {
  ASSERT_EQ(open("vu", kForUpdate), 0);
  double id = 0;
  ASSERT_EQ(row(kReqNumber, &id, 2), 0);
  ASSERT_EQ(id, 3);
  ASSERT_EQ(number_at(8), 300);
  take_row();
  set_number(8, 0);
  EXPECT_EQ(update(), 0);
  // Read again through the view, the row shows the new value.
  ASSERT_EQ(row(kReqCurrent, &id), 0);
  EXPECT_EQ(number_at(8), 0);
  EXPECT_EQ(table(), (rows{{1, 100}, {2, 200}, {3, 0}, {4, 400}, {5, 500}, {6, 600}}));
}

TEST_F(ViewUpdate, RowsThatLeaveTheViewAreRefused) {
  struct refusal {
    const char* view;
    int32_t number;   // the row rewritten, or 0 for an add
    double id, sal;
    const char* dept;
  };
  // The view's WHERE (dept = 'A', and sal > 150 in the view over it; in vc the filter
  // above the scan, on a computed column) must hold for the row handed in; vu does not
  // show dept, so an added row has none and fails.
  const refusal cases[] = {
      {"vd", 1, 1, 100, "B   "}, {"vf", 2, 4, 100, "A   "}, {"vc", 1, 3, 100, "A   "},
      {"vu", 0, 9, 1, nullptr},  {"vd", 0, 9, 1, "C   "},   {"vf", 0, 9, 100, "A   "},
      {"vc", 0, 9, 100, "A   "}, {"vc", 0, 9, 700, "B   "},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(std::string(c.view) + (c.number != 0 ? " update" : " add"));
    ASSERT_EQ(open(c.view, kForUpdate), 0);
    double id = 0;
    if (c.number != 0) {
      ASSERT_EQ(row(kReqNumber, &id, c.number), 0);
      const double sal = number_at(8);
      take_row();
      set_number(8, c.sal);
      if (c.dept != nullptr) std::memcpy(host_row_.data() + 16, c.dept, 4);
      EXPECT_EQ(update(), kRejected);
      // The row the host was handed still shows what the table holds, also where the
      // check ran the view's plan over the refused row.
      double shown = 0;
      std::memcpy(&shown, static_cast<const char*>(delivered_) + 8, sizeof shown);
      EXPECT_EQ(shown, sal);
      ASSERT_EQ(row(kReqCurrent, &id), 0);
      EXPECT_EQ(number_at(8), sal);
    } else {
      new_row(c.id, c.sal, c.dept);
      EXPECT_EQ(add(), kRejected);
    }
    EXPECT_EQ(table(), (rows{{1, 100}, {2, 200}, {3, 300}, {4, 400}, {5, 500}, {6, 600}}));
  }
}

TEST_F(ViewUpdate, AddedRowsTakeTheNextNumber) {
  struct added {
    const char* view;
    int32_t read_first;  // rows read before the add
    int32_t code;        // a row added through a filter asks the host to recalculate
    int64_t number;
  };
  // vd: dept A (1, 3, 4, 6, then each row added); vf and vc: of those, sal above 150.
  const added cases[] = {{"vd", 1, 0, 5}, {"vd", 0, 0, 6}, {"vf", 2, 0, 6}, {"vc", 3, kRecalculate, 7}};
  double next_id = 10;
  for (const added& c : cases) {
    SCOPED_TRACE(c.view);
    ASSERT_EQ(open(c.view, kForUpdate), 0);
    double id = 0;
    for (int32_t i = 0; i < c.read_first; ++i) ASSERT_EQ(row(i == 0 ? kReqFirst : kReqNext, &id), 0);
    new_row(next_id, 700, "A   ");
    EXPECT_EQ(add(), c.code);
    EXPECT_EQ(added_number_, c.number);
    // By its number the new row comes back from the table.
    ASSERT_EQ(row(kReqNumber, &id, c.number), 0);
    EXPECT_EQ(id, next_id);
    EXPECT_EQ(row(kReqNext, &id), kEndOfRows);
    close();
    next_id += 1;
  }
  rows expected{{1, 100}, {2, 200}, {3, 300}, {4, 400}, {5, 500}, {6, 600}, {10, 700}, {11, 700}, {12, 700}, {13, 700}};
  EXPECT_EQ(table(), expected);
}

TEST_F(ViewUpdate, RowRequestsAfterDeletions) {
  ASSERT_EQ(open("vu", kForUpdate), 0);
  double id = 0;
  // Delete the view's rows 2 (id 3) and 1 (id 1).
  ASSERT_EQ(row(kReqNumber, &id, 2), 0);
  ASSERT_EQ(id, 3);
  EXPECT_EQ(del(), 0);
  EXPECT_EQ(del(), kDeleted);  // the same row twice
  ASSERT_EQ(row(kReqFirst, &id), 0);
  ASSERT_EQ(id, 1);
  char first_id[12];
  std::memcpy(first_id, record_id_, 12);
  EXPECT_EQ(del(), 0);
  struct step {
    int32_t kind;
    int64_t number;
    int32_t rc;
    double id;
  };
  const step steps[] = {
      {kReqNumber, 2, kDeleted, 0},      // positioned on a deleted row
      {kReqNumber, 3, 0, 4},
      {kReqPrevious, 0, kBeforeFirst, 0},  // every earlier row was deleted: no row
      {kReqFirst, 0, 0, 4},              // the first row still there
      {kReqNext, 0, 0, 6},
      {kReqNext, 0, kEndOfRows, 0},
      {kReqEnd, 0, 0, 6},
      {kReqPrevious, 0, 0, 4},
      {kReqRelative, 1, 0, 6},
      {kReqCurrent, 0, 0, 6},
      {kReqByIdPlain, 0, 0, 6},          // the record id the last row handed back
  };
  for (const step& s : steps) {
    id = -1;
    EXPECT_EQ(row(s.kind, &id, s.number), s.rc) << "kind " << s.kind << " number " << s.number;
    if (s.rc == 0) {
      EXPECT_EQ(id, s.id) << "kind " << s.kind;
    }
  }
  std::memcpy(record_id_, first_id, 12);
  EXPECT_EQ(row(kReqByIdPlain, &id), kDeleted);
  // Pointing, then continuing.
  ASSERT_EQ(point(kReqFirst), 0);
  ASSERT_EQ(row(kReqContinue, &id), 0);
  EXPECT_EQ(id, 4);
  EXPECT_EQ(table(), (rows{{2, 200}, {4, 400}, {5, 500}, {6, 600}}));
}

TEST_F(ViewUpdate, ForwardOnlyViewDeletesAsItReads) {
  // Opened without random access the stash keeps nothing: rows are changed as read.
  ASSERT_EQ(open("vd", kForUpdateForward), 0);
  double id = 0;
  for (int32_t rc = row(kReqFirst, &id); rc == 0; rc = row(kReqNext, &id)) {
    if (id == 3 || id == 6) {
      EXPECT_EQ(del(), 0);
    } else {
      take_row();
      set_number(8, number_at(8) + 1);
      EXPECT_EQ(update(), 0);
    }
  }
  EXPECT_EQ(table(), (rows{{1, 101}, {2, 200}, {4, 401}, {5, 500}}));
}

TEST_F(ViewUpdate, ForcePointsBackToTheFirstRow) {
  ASSERT_EQ(open("vu", kForUpdate), 0);
  double id = 0;
  ASSERT_EQ(row(kReqNumber, &id, 3), 0);
  take_row();
  set_number(8, 1);
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(force(), 0);
  ASSERT_EQ(row(kReqContinue, &id), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(read_all(), (std::vector<double>{1, 3, 4, 6}));
}

TEST_F(ViewUpdate, RequestsThatCannotChangeRows) {
  double id = 0;
  // Opened for reading: every change is refused and the table stays.
  ASSERT_EQ(open("vu"), 0);
  ASSERT_EQ(row(kReqFirst, &id), 0);
  take_row();
  EXPECT_EQ(update(), kNotAvailable);
  EXPECT_EQ(del(), kNotAvailable);
  new_row(9, 9);
  EXPECT_EQ(add(), kNotAvailable);
  close();
  // Opened for update but nothing read yet: no current row.
  ASSERT_EQ(open("vu", kForUpdate), 0);
  EXPECT_EQ(del(), kNoCurrentRow);
  new_row(1, 1);
  EXPECT_EQ(update(), kNoCurrentRow);
  EXPECT_EQ(table(), (rows{{1, 100}, {2, 200}, {3, 300}, {4, 400}, {5, 500}, {6, 600}}));
}

TEST_F(ViewUpdate, ReopeningSwitchesBetweenReadingAndUpdating) {
  auto reopen = [&](uint32_t mode) { return at<esoropn_fn>(kEsoropn)(&record_, mode); };
  ASSERT_EQ(open("vd", kForUpdate), 0);
  double id = 0;
  ASSERT_EQ(row(kReqFirst, &id), 0);
  take_row();
  set_number(8, 111);
  ASSERT_EQ(update(), 0);
  // For reading: the rows show the change, and changes are refused.
  ASSERT_EQ(reopen(0x1 | 0x5800000), 0);
  ASSERT_EQ(row(kReqContinue, &id), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(number_at(8), 111);
  EXPECT_EQ(read_all(), (std::vector<double>{1, 3, 4, 6}));
  EXPECT_EQ(del(), kNotAvailable);
  // For update again: the first row is pointed to and can be deleted.
  ASSERT_EQ(reopen(kForUpdate), 0);
  ASSERT_EQ(row(kReqContinue, &id), 0);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(del(), 0);
  EXPECT_EQ(table(), (rows{{2, 200}, {3, 300}, {4, 400}, {5, 500}, {6, 600}}));
  // A view opened for reading has its table opened for reading: it cannot switch.
  ASSERT_EQ(open("vd"), 0);
  EXPECT_EQ(reopen(kForUpdate), kEsNotUpdatable);
  EXPECT_EQ(read_all(), (std::vector<double>{3, 4, 6}));
}

TEST_F(ViewUpdate, InformationAndOrderingRequests) {
  ASSERT_EQ(open("vu"), 0);
  auto info = [&](int32_t item, void* out) { return at<esoinfo_fn>(kEsoinfo)(&record_, item, out); };
  // Sort information set is passed to the table and asked back from it.
  int16_t words[4] = {3, 0, 0, 0};
  EXPECT_EQ(info(27, words), 0);
  int16_t answer[4] = {-1, -1, -1, -1};
  EXPECT_EQ(info(26, answer), 0);
  EXPECT_EQ(answer[0], 3);
  EXPECT_EQ(answer[1], 0);
  int32_t longest_label = -1;
  EXPECT_EQ(info(68, &longest_label), 0);  // no column list asked for yet
  EXPECT_EQ(longest_label, 0);
  int16_t attribute = -1;
  EXPECT_EQ(info(65, &attribute), 0);
  EXPECT_EQ(attribute, 0);
  // Ordering goes to the table of a view that is one scan; the table is in no order.
  const int32_t keys[] = {1, -2};
  auto order = [&](int32_t count, const int32_t* k) { return at<esoordr_fn>(kEsoordr)(&record_, 2, count, k, 0); };
  EXPECT_EQ(order(2, keys), 1);
  const int32_t beyond[] = {3};
  EXPECT_EQ(order(1, beyond), kNotAvailable);
  close();
  ASSERT_EQ(open("vc"), 0);  // a filter over the scan
  EXPECT_EQ(order(2, keys), kNotAvailable);
}

}  // namespace
