// Tables through the data-set services: opening, reading, positioning, adding, updating
// and deleting with their return codes; information items; statement transactions;
// replace-on-close of an output; crash safety; names that try to leave their library.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/host/dataset/ds_fixture.h"

namespace dstest {
namespace {

const std::vector<column> kPeople = {{"ID", 1, 8}, {"NAME", 2, 8}};

class Table : public DataSet {};

TEST_F(Table, AddReadUpdateDelete) {
  create("PEOPLE", kPeople, {{1.0, "ann"}, {2.0, "bob"}, {3.0, "cy"}});
  EXPECT_EQ(rows("PEOPLE"), (std::vector<std::string>{"1,ann", "2,bob", "3,cy"}));
  EXPECT_EQ(count("PEOPLE"), 3);

  handle* h = nullptr;
  ASSERT_EQ(open("people", 0x11000008, &h), 0);  // names are case-insensitive
  record_request r{h, nullptr, nullptr, 0, 0x40, 11};
  ASSERT_EQ(xoget(&r), 0);                       // 1
  ASSERT_EQ(xodel(h), 0);
  ASSERT_EQ(xoget(&r), 0);                       // 2
  std::memcpy(h->record + 8, "bobby   ", 8);
  ASSERT_EQ(xoupd(&r), 0);
  uint8_t noted[8];
  record_request note{h, noted, nullptr, 0, 0, 0};
  ASSERT_EQ(xonote(&note), 0);
  ASSERT_EQ(xoget(&r), 0);                       // 3
  EXPECT_EQ(current(h), "3,cy");
  EXPECT_EQ(xoget(&r), kEnd);
  EXPECT_EQ(xoget(&r), kEnd);                    // stays at the end
  // Back to the noted record by its id.
  record_request by_id{h, noted, nullptr, 0, 0, 2};
  ASSERT_EQ(xopnt(&by_id), 0);
  ASSERT_EQ(xoget(&r), 0);
  EXPECT_EQ(current(h), "2,bobby");
  // Backward from there, then the first record again.
  record_request back{h, nullptr, nullptr, 0, 0, 5};
  ASSERT_EQ(xopnt(&back), 0);
  EXPECT_EQ(xoget(&r), kEnd);                    // the deleted first record is gone
  record_request first{h, nullptr, nullptr, 0, 0, 1};
  ASSERT_EQ(xopnt(&first), 0);
  ASSERT_EQ(xoget(&r), 0);
  EXPECT_EQ(current(h), "2,bobby");
  EXPECT_EQ(xoclose(h, 0), 0);
  EXPECT_EQ(rows("PEOPLE"), (std::vector<std::string>{"2,bobby", "3,cy"}));
  EXPECT_EQ(count("PEOPLE"), 2);
}

TEST_F(Table, VariablesFoundByNameWithoutRegardToCase) {
  create("PEOPLE", kPeople, {{1.0, "ann"}});
  handle* h = nullptr;
  ASSERT_EQ(open("PEOPLE", 0x2000001, &h), 0);
  struct {
    std::string name;
    int32_t code, number;
  } cases[] = {{"ID", 0, 1},   {"name", 0, 2}, {"Name  ", 0, 2}, {std::string("id\0", 3), 0, 1},
               {"NAM", kNoVariable, 0}, {"NAMES", kNoVariable, 0}, {" ID", kNoVariable, 0},
               {"", kBadArgument, 0}};
  for (const auto& c : cases) {
    int32_t number = -1;
    EXPECT_EQ(xvfind(h, c.name.data(), static_cast<int32_t>(c.name.size()), &number, 0), c.code) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
  }
  EXPECT_EQ(xoclose(h, 0), 0);
}

TEST_F(Table, RefusalsAndTheirCodes) {
  create("PEOPLE", kPeople, {{1.0, "ann"}});
  handle* in = nullptr;
  ASSERT_EQ(open("PEOPLE", 0x2000001, &in), 0);
  record_request r{in, nullptr, nullptr, 0, 0x40, 11};
  uint8_t gone[8] = {0, 0, 0, 0, 0, 0, 0, 99};
  record_request by_id{in, gone, nullptr, 0, 0, 2};
  int64_t n = 0;
  struct {
    const char* what;
    int32_t code;
    int32_t expected;
  } cases[] = {
      {"update before any read", xoupd(&r), kReadOnly},
      {"delete on an input handle", xodel(in), kReadOnly},
      {"add on an input handle", in->add(&r), kReadOnly},
      {"note without a current record", xonote(&r), kNoCurrent},
      {"unknown information item", xoinfo(in, 9999, &n), kNotAvailable},
      {"information without a handle", xoinfo(nullptr, 3, &n), kNotAvailable},
      {"unknown positioning kind", [&] { record_request k{in, nullptr, nullptr, 0, 0, 77}; return xopnt(&k); }(),
       kNotAvailable},
      {"record id that does not exist", [&] { xopnt(&by_id); return xoget(&r); }(), kNoRecord},
  };
  for (auto& c : cases) EXPECT_EQ(c.code, c.expected) << c.what;
  xoclose(in, 0);

  handle* h = nullptr;
  struct {
    const char* what;
    const char* libref;
    const char* name;
    uint32_t mode;
    int32_t expected;
  } opens[] = {
      {"missing member", "T", "NOPE", 0x2000001, kNoMember},
      {"libref not assigned", "ZZ", "PEOPLE", 0x2000001, kNoLibrary},
      {"update of a missing member", "T", "NOPE", 0x11000008, kNoMember},
  };
  for (auto& o : opens) EXPECT_EQ(open(o.name, o.mode, &h, o.libref), o.expected) << o.what;

  // A put vector naming a variable the table lacks.
  ASSERT_EQ(open("PEOPLE", 0x11000008, &h), 0);
  vector* v = nullptr;
  ASSERT_EQ(xvputi(h, 1, 10240, &v), 0);
  var_desc d;
  xvnamei(&d);
  d.name = "AGE";
  d.name_length = 3;
  EXPECT_EQ(xvputd(v, &d, 0, nullptr, 8, 0, 0), kNoVariable);
  int32_t number = -1;
  EXPECT_EQ(xvfind(h, "AGE", 3, &number, 0), kNoVariable);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(xvfind(h, "name", 4, &number, 0), 0);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(xvname(h, 3, &d), kNoVariable);
  // A character value that would be cut is refused; trailing blanks are not.
  EXPECT_EQ(xvput1(h, 2, "abcdefghi", 9), kBadArgument);
  EXPECT_EQ(xvput1(h, 2, "abcdefgh ", 9), 0);
  EXPECT_EQ(xoclose(h, 0), 0);
}

TEST_F(Table, VectorsMoveColumnsBetweenRowAndRecord) {
  create("PEOPLE", kPeople, {{7.0, "ann"}});
  handle* h = nullptr;
  ASSERT_EQ(open("PEOPLE", 0x11000008, &h), 0);
  vector* get = nullptr;
  ASSERT_EQ(xvgeti(h, 2, &get), 0);
  ASSERT_EQ(xvgetd(get, 2, 0, 0, 10, 2, 0, 0), 0);   // NAME widened to 10
  ASSERT_EQ(xvgetd(get, 1, 16, 0, 8, 1, 0, 0), 0);
  ASSERT_EQ(xvgete(get), 0);
  record_request r{h, nullptr, nullptr, 0, 0x40, 11};
  ASSERT_EQ(xoget(&r), 0);
  uint8_t row[24] = {0};
  ASSERT_EQ(xyvget(get, row), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(row), 10), "ann       ");
  double id;
  std::memcpy(&id, row + 16, 8);
  EXPECT_EQ(id, 7.0);
  // Put: the row's fields into the record, then rewrite it.
  vector* put = nullptr;
  ASSERT_EQ(xvputi(h, 2, 10240, &put), 0);
  var_desc d;
  ASSERT_EQ(xvname(h, 2, &d), 0);
  ASSERT_EQ(xvputd(put, &d, 0, nullptr, 10, 0, 0), 0);
  double eight = 8;
  ASSERT_EQ(xvname(h, 1, &d), 0);
  ASSERT_EQ(xvputd(put, &d, 0, &eight, 8, 0, 0), 0);   // explicit value address
  ASSERT_EQ(xvpute(put), 0);
  std::memcpy(row, "zed", 3);
  ASSERT_EQ(xyvput(put, row), 0);
  ASSERT_EQ(xoupd(&r), 0);
  ASSERT_EQ(xoclose(h, 0), 0);
  EXPECT_EQ(rows("PEOPLE"), (std::vector<std::string>{"8,zed"}));
}

TEST_F(Table, InformationItems) {
  create("PEOPLE", kPeople, {{1.0, "a"}, {2.0, "b"}});
  handle* h = nullptr;
  ASSERT_EQ(open("PEOPLE", 0x2000001, &h), 0);
  info_block b;
  ASSERT_EQ(xoinfo(h, 1, &b), 0);
  EXPECT_EQ(std::string(b.libref, 8), "T       ");
  EXPECT_EQ(std::string(b.name, b.name_length), "PEOPLE");
  EXPECT_EQ(b.columns, 2);
  EXPECT_EQ(b.row_length, 16);
  char eight[9] = {0};
  ASSERT_EQ(xoinfo(h, 16, eight), 0);
  EXPECT_STREQ(eight, "QENDSV  ");
  ASSERT_EQ(xoinfo(h, 46, eight), 0);
  EXPECT_STREQ(eight, "DATA    ");
  int64_t rows64 = 0;
  for (int item : {2, 3, 24}) {
    ASSERT_EQ(xoinfo(h, item, &rows64), 0);
    EXPECT_EQ(rows64, 2) << item;
  }
  int32_t word = 0;
  ASSERT_EQ(xoinfo(h, 9, &word), 0);
  EXPECT_EQ(word, 8);  // record-id length
  ASSERT_EQ(xoinfo(h, 97, &word), 0);
  EXPECT_EQ(word, 2);
  word = 1;
  ASSERT_EQ(xoinfo(h, 61, &word), 0);
  EXPECT_NE(word, 0);  // the engine undoes
  xoclose(h, 0);

  // Sort order set by the writer of a new table is reported, and lost when rows are added.
  ASSERT_EQ(open("SORTED", 0x2000002, &h), 0);
  var_desc d;
  xvnamei(&d);
  d.name = "K";
  d.name_length = 1;
  d.type = 1;
  d.length = 8;
  ASSERT_EQ(xvputt(h, 1, &d), 0);
  int32_t keys[] = {-1};
  sort_set order{{0}, 0, 2, 1, keys};
  ASSERT_EQ(xoinfo(h, 57, &order), 0);
  ASSERT_EQ(add(h, {3.0}), 0);
  ASSERT_EQ(xoclose(h, 0), 0);
  ASSERT_EQ(open("SORTED", 0x11000008, &h), 0);
  sort_info s;
  ASSERT_EQ(xoinfo(h, 56, &s), 0);
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.flags & 0x02, 0x02);
  EXPECT_EQ(xoordr(h, 2, 1, keys), 0);
  ASSERT_EQ(add(h, {1.0}), 0);
  ASSERT_EQ(xoinfo(h, 56, &s), 0);
  EXPECT_EQ(s.count, 0);
  xoclose(h, 0);
}

TEST_F(Table, StatementAbortAndAbandonUndoChanges) {
  create("PEOPLE", kPeople, {{1.0, "a"}});
  // A statement whose end is an abort keeps nothing of it.
  qen::host::begin_statement();
  handle* h = nullptr;
  ASSERT_EQ(open("PEOPLE", 0x11000008, &h), 0);
  ASSERT_EQ(add(h, {2.0, "b"}), 0);
  ASSERT_EQ(xoclose(h, 0), 0);
  EXPECT_EQ(count("PEOPLE"), 2);  // the statement sees its own change
  ASSERT_EQ(qen::host::end_statement(false), 0);
  EXPECT_EQ(rows("PEOPLE"), (std::vector<std::string>{"1,a"}));
  // Close with 0x40000 abandons the statement's changes to the library.
  ASSERT_EQ(open("PEOPLE", 0x11000008, &h), 0);
  ASSERT_EQ(add(h, {3.0, "c"}), 0);
  ASSERT_EQ(xoclose(h, kCloseAbandon), 0);
  EXPECT_EQ(rows("PEOPLE"), (std::vector<std::string>{"1,a"}));
  // A committed statement stays.
  ASSERT_EQ(xostmt(1), 0);
  ASSERT_EQ(open("PEOPLE", 0x11000008, &h), 0);
  ASSERT_EQ(add(h, {4.0, "d"}), 0);
  ASSERT_EQ(xoclose(h, 0), 0);
  ASSERT_EQ(xostmt(2), 0);
  EXPECT_EQ(rows("PEOPLE"), (std::vector<std::string>{"1,a", "4,d"}));
}

TEST_F(Table, HandleKeptOpenAcrossStatements) {
  create("PEOPLE", kPeople, {{1.0, "a"}});
  qen::host::begin_statement();
  handle* h = nullptr;
  ASSERT_EQ(open("PEOPLE", 0x11000008, &h), 0);
  ASSERT_EQ(add(h, {2.0, "b"}), 0);
  ASSERT_EQ(qen::host::end_statement(true), 0);
  qen::host::begin_statement();
  ASSERT_EQ(add(h, {3.0, "c"}), 0);
  ASSERT_EQ(qen::host::end_statement(false), 0);  // only the second statement is undone
  qen::host::begin_statement();
  ASSERT_EQ(add(h, {4.0, "d"}), 0);
  ASSERT_EQ(xoclose(h, 0), 0);
  ASSERT_EQ(qen::host::end_statement(true), 0);
  EXPECT_EQ(rows("PEOPLE"), (std::vector<std::string>{"1,a", "2,b", "4,d"}));
  EXPECT_EQ(count("PEOPLE"), 3);
}

TEST_F(Table, OutputReplacesItsOldMemberOnlyWhenClosedWell) {
  create("T1", kPeople, {{1.0, "a"}, {2.0, "b"}});
  for (bool keep : {false, true}) {
    // CREATE TABLE t1 AS SELECT ... FROM t1: read the old member while writing the new.
    handle* in = nullptr;
    handle* out = nullptr;
    ASSERT_EQ(open("T1", 0x2000001, &in), 0);
    ASSERT_EQ(open("T1", 0x2000002, &out), 0);
    var_desc d;
    xvnamei(&d);
    d.name = "DOUBLED";
    d.name_length = 7;
    d.type = 1;
    d.length = 8;
    ASSERT_EQ(xvputt(out, 1, &d), 0);
    record_request r{in, nullptr, nullptr, 0, 0x40, 11};
    while (in->read(&r) == 0) {
      double v;
      std::memcpy(&v, in->record, 8);
      ASSERT_EQ(add(out, {v * 2}), 0);
    }
    EXPECT_EQ(rows("T1"), (std::vector<std::string>{"1,a", "2,b"}));  // old member still there
    ASSERT_EQ(xoclose(out, keep ? 0 : kCloseDiscard), 0);
    ASSERT_EQ(xoclose(in, 0), 0);
    if (!keep) {
      EXPECT_EQ(rows("T1"), (std::vector<std::string>{"1,a", "2,b"}));
    }
  }
  EXPECT_EQ(rows("T1"), (std::vector<std::string>{"2", "4"}));
}

TEST_F(Table, InsertFromItselfStopsAtTheRowsItStartedWith) {
  create("T1", kPeople, {{1.0, "a"}, {2.0, "b"}});
  handle* in = nullptr;
  handle* out = nullptr;
  ASSERT_EQ(open("T1", 0x2000001, &in), 0);
  ASSERT_EQ(open("T1", 0x11000008, &out), 0);
  record_request r{in, nullptr, nullptr, 0, 0x40, 11};
  int copied = 0;
  while (in->read(&r) == 0 && copied < 10) {
    std::memcpy(out->record, in->record, 16);
    record_request a{out, nullptr, nullptr, 0, 0, 0};
    ASSERT_EQ(out->add(&a), 0);
    ++copied;
  }
  EXPECT_EQ(copied, 2);
  xoclose(out, 0);
  xoclose(in, 0);
  EXPECT_EQ(count("T1"), 4);
}

// A table read row by row while rows are added in the same transaction, to another table
// made after it (its rows go in at the end of the store, splitting the pages the reader
// stands on), to one made before it (its rows go in ahead of the reader's), and to the
// table itself, and with a row of the other table rewritten between reads: every row of
// the table read is delivered once, in order.
TEST_F(Table, ReadWhileRowsAreAddedDeliversEachRowOnce) {
  const int kRows = 6000;
  const std::vector<column> wide = {{"ID", 1, 8}, {"PAD", 2, 200}};
  struct scenario {
    const char* name;
    bool target_first;  // the table added to is made before the one read
    bool self;          // rows are added to the table read
    bool rewrite;       // a row of the target is rewritten after each add
  };
  const scenario cases[] = {
      {"target made later", false, false, false},
      {"target made earlier", true, false, false},
      {"the table itself", false, true, false},
      {"target rewritten between reads", false, false, true},
  };
  int number = 0;
  for (const scenario& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = "SRC" + std::to_string(number), dst = "DST" + std::to_string(number);
    ++number;
    if (c.target_first) create(dst, wide);
    std::vector<std::vector<cell>> rows;
    for (int i = 0; i < kRows; ++i) rows.push_back({static_cast<double>(i), "p"});
    create(src, wide, rows);
    if (!c.target_first) create(dst, wide);
    handle* in = nullptr;
    handle* out = nullptr;
    ASSERT_EQ(open(src, 0x2000001, &in), 0);
    ASSERT_EQ(open(c.self ? src : dst, 0x11000008, &out), 0);
    record_request r{in, nullptr, nullptr, 0, 0x40, 11};
    int read = 0;
    bool in_order = true;
    while (in->read(&r) == 0 && read < 2 * kRows) {
      double id = 0;
      std::memcpy(&id, in->record, 8);
      if (id != read) in_order = false;
      ++read;
      std::memcpy(out->record, in->record, 208);
      record_request a{out, nullptr, nullptr, 0, 0, 0};
      ASSERT_EQ(out->add(&a), 0);
      if (c.rewrite) {
        double changed = -id;
        std::memcpy(out->record, &changed, 8);
        ASSERT_EQ(xoupd(&a), 0);
      }
    }
    EXPECT_EQ(read, kRows);
    EXPECT_TRUE(in_order);
    xoclose(out, 0);
    xoclose(in, 0);
    EXPECT_EQ(count(src), c.self ? 2 * kRows : kRows);
    if (!c.self) {
      EXPECT_EQ(count(dst), kRows);
    }
  }
}

// A child killed in the middle of a long add loop leaves the table as it was.
TEST_F(Table, KilledWriterLosesOnlyItsStatement) {
  create("BIG", kPeople, {{1.0, "a"}, {2.0, "b"}});
  ASSERT_EQ(qen::host::deassign_library("T"), 0);  // an environment is not shared over fork
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(ready[0]);
    if (qen::host::assign_library("T", dir) != 0) _exit(2);
    qen::host::begin_statement();
    handle* h = nullptr;
    if (open("BIG", 0x11000008, &h) != 0) _exit(3);
    for (int i = 0;; ++i) {
      double v = i;
      std::memcpy(h->record, &v, 8);
      record_request a{h, nullptr, nullptr, 0, 0, 0};
      if (h->add(&a) != 0) _exit(4);
      if (i == 20000 && write(ready[1], "x", 1) != 1) _exit(5);
    }
  }
  close(ready[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(ready[0]);
  EXPECT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(qen::host::assign_library("T", dir), 0);
  EXPECT_EQ(rows("BIG"), (std::vector<std::string>{"1,a", "2,b"}));
  // The library is usable for writing again.
  add_row("BIG", {3.0, "c"});
  EXPECT_EQ(count("BIG"), 3);
}

TEST_F(Table, NamesCannotLeaveTheirLibrary) {
  create("OK", kPeople);
  const char* bad_members[] = {"../OK", "..", "a/b", "a.b", "/etc/passwd", " OK", "1ABC",
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456", "a\\b", ""};
  handle* h = nullptr;
  for (const char* m : bad_members) {
    open_request r = request(m, 0x2000001);
    if (!*m) r.name_length = 0;
    EXPECT_EQ(xoopen(&r, &h), kBadName) << m;
    EXPECT_EQ(xoopen(&r, &h), kBadName) << m;
  }
  const char* bad_librefs[] = {"../T", "T/", "A.B", "9LIB"};
  for (const char* l : bad_librefs) EXPECT_EQ(open("OK", 0x2000001, &h, l), kBadName) << l;
  // A quoted physical name is not a way in either.
  open_request r = request("OK", 0x2000001);
  r.physical = "/tmp/x";
  r.physical_length = 6;
  EXPECT_EQ(xoopen(&r, &h), kBadName);
  for (const char* l : {"..", "A/B", "TOOLONGREF", "", "x y"})
    EXPECT_EQ(qen::host::assign_library(l, dir), kBadName) << l;
  EXPECT_EQ(qen::host::assign_library("NODIR", dir + "/missing"), kNoLibrary);
  name_block nb{};
  std::memcpy(nb.libref, "T       ", 8);
  nb.name_length = 5;
  std::memcpy(nb.name, "../OK", 5);
  EXPECT_EQ(xddel2(nullptr, &nb, nullptr, 0, 0, -1000), kBadName);
  EXPECT_EQ(xdren2(nullptr, "X", 1, -1000, nullptr), kBadArgument);
  // Nothing was made outside the library folder.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir).parent_path() / "OK"));
}

TEST_F(Table, ResolveOnlyFillsTheNames) {
  open_request r = request("people", 0xFFFFFFFFu, "t");
  handle* h = reinterpret_cast<handle*>(1);
  ASSERT_EQ(xoopen(&r, &h), 0);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(std::string(r.libref, 8), "T       ");
  EXPECT_EQ(std::string(r.name, r.name_length), "PEOPLE");
}

TEST_F(Table, WorkLibraryComesAndGoes) {
  ASSERT_EQ(qen::host::make_work_library(), 0);
  handle* h = nullptr;
  ASSERT_EQ(open("W", 0x2000002, &h, "WORK"), 0);
  ASSERT_EQ(add(h, {}), 0);
  ASSERT_EQ(xoclose(h, 0), 0);
  ASSERT_EQ(open("W", 0x2000001, &h, "WORK"), 0);
  xoclose(h, 0);
  qen::host::lib::library* l = qen::host::lib::find("WORK");
  ASSERT_NE(l, nullptr);
  std::string work = l->dir;
  EXPECT_TRUE(std::filesystem::exists(work));
  qen::host::remove_work_library();
  EXPECT_FALSE(std::filesystem::exists(work));
  EXPECT_EQ(open("W", 0x2000001, &h, "WORK"), kNoLibrary);
}

}  // namespace
}  // namespace dstest
