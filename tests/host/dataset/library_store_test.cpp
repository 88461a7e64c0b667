// The library store under sharing and load: librefs of one folder share its library,
// a statement that only reads runs beside a writer of another process, a read that turns
// into a write keeps reading the right rows, and a full map undoes the statement and
// leaves the library able to take the next write.
#include <lmdb.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "host/print/print.h"
#include "tests/host/dataset/ds_fixture.h"

namespace dstest {
namespace {

class LibraryStore : public DataSet {
 protected:
  const std::vector<column> kCols = {{"ID", 1, 8}, {"NAME", 2, 8}};
  std::string libref_of(handle* h) {
    char libref[9] = {0};
    if (xoinfo(h, 11, libref) < 0) return "?";
    std::string s(libref, 8);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// Each way of naming the folder again: the second libref shares the first one's library,
// so a statement using both neither waits on itself nor sees two states of one table.
TEST_F(LibraryStore, SecondLibrefOfAFolderSharesItsLibrary) {
  std::filesystem::create_directory_symlink(dir, dir + ".link");
  const std::vector<std::string> paths = {dir, dir + "/.", dir + "/../" + std::filesystem::path(dir).filename().string(),
                                          dir + ".link"};
  create("P", kCols, {{1.0, "a"}});
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    ASSERT_EQ(qen::host::assign_library("U", path), 0);
    EXPECT_EQ(qen::host::lib::find("U"), qen::host::lib::find("T"));
    ASSERT_EQ(qen::host::begin_statement(), 0);
    handle* out = nullptr;
    handle* in = nullptr;
    ASSERT_EQ(open("P", 0x11000008, &out, "T"), 0);
    ASSERT_EQ(add(out, {2.0, "b"}), 0);
    ASSERT_EQ(open("P", 0x2000001, &in, "U"), 0);
    EXPECT_EQ(libref_of(in), "U");  // named as it was opened
    EXPECT_EQ(libref_of(out), "T");
    int64_t n = -1;
    ASSERT_EQ(xoinfo(in, 3, &n), 0);
    EXPECT_EQ(n, 2);  // the row the statement added through T
    ASSERT_EQ(xoclose(in, 0), 0);
    ASSERT_EQ(xoclose(out, 0), 0);
    ASSERT_EQ(qen::host::end_statement(false), 0);
    // Dropping the second libref keeps the library for the first.
    ASSERT_EQ(qen::host::deassign_library("U"), 0);
    EXPECT_EQ(rows("P"), (std::vector<std::string>{"1,a"}));
  }
  std::filesystem::remove(dir + ".link");
}

// A child process holds the library's write lock until told to let go (or until its
// alarm ends it). Assigning the library and a statement that only reads must finish while
// the child still holds the lock.
TEST_F(LibraryStore, ReadingStatementDoesNotWaitForAWriter) {
  create("P", kCols, {{1.0, "a"}, {2.0, "b"}});
  int locked[2], release[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);
    MDB_env* env = nullptr;
    MDB_txn* txn = nullptr;
    if (mdb_env_create(&env) != 0 || mdb_env_set_maxdbs(env, 8) != 0 ||
        mdb_env_set_mapsize(env, size_t{64} << 30) != 0 || mdb_env_open(env, dir.c_str(), MDB_NOTLS, 0664) != 0 ||
        mdb_txn_begin(env, nullptr, 0, &txn) != 0)
      _exit(2);
    char c = 'L';
    if (write(locked[1], &c, 1) != 1) _exit(3);
    if (read(release[0], &c, 1) != 1) _exit(4);
    mdb_txn_abort(txn);
    mdb_env_close(env);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(locked[0], &c, 1), 1);
  ASSERT_EQ(qen::host::deassign_library("T"), 0);
  ASSERT_EQ(qen::host::assign_library("T", dir), 0);
  ASSERT_EQ(qen::host::begin_statement(), 0);
  EXPECT_EQ(rows("P"), (std::vector<std::string>{"1,a", "2,b"}));
  EXPECT_EQ(count("P"), 2);
  ASSERT_EQ(qen::host::end_statement(true), 0);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the reader waited until the writer was gone";
  c = 'R';
  ASSERT_EQ(write(release[1], &c, 1), 1);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {locked[0], locked[1], release[0], release[1]}) close(fd);
  // With the lock free again the library takes a write.
  add_row("P", {3.0, "c"});
  EXPECT_EQ(count("P"), 3);
}

// A statement that has read part of a table and then starts writing moves to the write
// transaction: its reading handle goes on after the last row it delivered.
TEST_F(LibraryStore, ReadThenWriteInOneStatementKeepsItsPlace) {
  create("SRC", kCols, {{1.0, "a"}, {2.0, "b"}, {3.0, "c"}, {4.0, "d"}});
  ASSERT_EQ(qen::host::begin_statement(), 0);
  handle* in = nullptr;
  ASSERT_EQ(open("SRC", 0x2000001, &in), 0);
  record_request r{in, nullptr, nullptr, 0, 0x40, 11};
  std::vector<std::string> read_rows;
  ASSERT_EQ(in->read(&r), 0);
  read_rows.push_back(current(in));
  handle* out = nullptr;
  ASSERT_EQ(open("DST", 0x2000002, &out), 0);  // the statement's first change
  std::vector<var_desc> d(2);
  for (int i = 0; i < 2; ++i) {
    xvnamei(&d[i]);
    d[i].name = kCols[i].name.c_str();
    d[i].name_length = static_cast<int16_t>(kCols[i].name.size());
    d[i].type = kCols[i].type;
    d[i].length = kCols[i].length;
  }
  ASSERT_EQ(xvputt(out, 2, d.data()), 0);
  while (in->read(&r) == 0) read_rows.push_back(current(in));
  for (auto& row : read_rows) ASSERT_EQ(add(out, {std::stod(row.substr(0, 1)), row.substr(2).c_str()}), 0);
  ASSERT_EQ(xoclose(in, 0), 0);
  ASSERT_EQ(xoclose(out, 0), 0);
  ASSERT_EQ(qen::host::end_statement(true), 0);
  const std::vector<std::string> all = {"1,a", "2,b", "3,c", "4,d"};
  EXPECT_EQ(read_rows, all);
  EXPECT_EQ(rows("DST"), all);
}

// A map too small for the statement: the write is refused as a full map, the statement
// is undone, the table keeps its rows and the library takes the next write.
TEST_F(LibraryStore, FullMapUndoesTheStatement) {
  std::string small = dir + "/small";
  std::filesystem::create_directory(small);
  setenv("QEN_TEST_MAP_SIZE", "1048576", 1);
  int32_t assigned = qen::host::assign_library("M", small);
  unsetenv("QEN_TEST_MAP_SIZE");
  ASSERT_EQ(assigned, 0);
  handle* h = nullptr;
  ASSERT_EQ(open("P", 0x2000002, &h, "M"), 0);
  std::vector<var_desc> d(1);
  xvnamei(&d[0]);
  d[0].name = "TEXT";
  d[0].name_length = 4;
  d[0].type = 2;
  d[0].length = 1000;
  ASSERT_EQ(xvputt(h, 1, d.data()), 0);
  ASSERT_EQ(add(h, {"kept"}), 0);
  ASSERT_EQ(xoclose(h, 0), 0);
  handle* other = nullptr;
  ASSERT_EQ(open("Q", 0x2000002, &other, "T"), 0);
  ASSERT_EQ(xvputt(other, 1, d.data()), 0);
  ASSERT_EQ(xoclose(other, 0), 0);
  // The statement also writes library T, which has room: only M's write is refused.
  ASSERT_EQ(qen::host::begin_statement(), 0);
  ASSERT_EQ(open("Q", 0x11000008, &other, "T"), 0);
  ASSERT_EQ(add(other, {"other"}), 0);
  ASSERT_EQ(open("P", 0x11000008, &h, "M"), 0);
  int32_t code = 0;
  for (int i = 0; i < 100000 && code == 0; ++i) code = add(h, {"filler"});
  EXPECT_EQ(code, kMapFull);
  // Refused on the way, the message names the library whose write it was.
  EXPECT_EQ(qen::host::return_code_message(code), "ERROR: The store's map is full: the change to library M does not fit.");
  qen::host::set_message_subject("");
  xoclose(h, kCloseAbandon);
  xoclose(other, kCloseAbandon);
  std::vector<std::string> log;
  qen::host::set_log_sink([](void* to, std::string_view text) { static_cast<std::vector<std::string>*>(to)->emplace_back(text); }, &log);
  EXPECT_EQ(qen::host::end_statement(false), 0);
  qen::host::set_log_sink(nullptr, nullptr);
  // The space note is of M alone.
  int notes_m = 0, notes_t = 0;
  for (const std::string& line : log) {
    notes_m += line.find("library M") != std::string::npos && line.find("undone statement") != std::string::npos;
    notes_t += line.find("library T") != std::string::npos;
  }
  EXPECT_EQ(notes_m, 1) << ::testing::PrintToString(log);
  EXPECT_EQ(notes_t, 0) << ::testing::PrintToString(log);
  EXPECT_EQ(rows("P", "M"), std::vector<std::string>{"kept"});
  add_row("P", {"next"}, "M");
  EXPECT_EQ(rows("P", "M"), (std::vector<std::string>{"kept", "next"}));
  ASSERT_EQ(qen::host::deassign_library("M"), 0);
}

// The texts of the store's refusals say what is full or read-only, and name the subject.
TEST_F(LibraryStore, RefusalTextsSayWhatIsWrong) {
  struct text_case {
    int32_t code;
    const char* subject;
    const char* text;
  };
  const text_case cases[] = {
      {kDiskFull, "library A", "ERROR: The disk is full: the change to library A could not be written."},
      {kDiskFull, "", "ERROR: The disk holding the library is full: the change could not be written."},
      {kMapFull, "library A", "ERROR: The store's map is full: the change to library A does not fit."},
      {kLibraryReadOnly, "", "ERROR: The library is on read-only media: it can be read but not changed."},
  };
  for (const auto& c : cases) {
    qen::host::set_message_subject(c.subject);
    EXPECT_EQ(qen::host::return_code_message(c.code), c.text);
  }
}

}  // namespace
}  // namespace dstest
