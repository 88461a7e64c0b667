// A host component running SQL text of its own through the procedure (embedded
// submission): the loop's result and SQLRC reach the caller, lines longer than the
// scanner's piece run whole, an aborted submission leaves SQLRC 1000, and a block is
// destroyed cleanly after a finished submission.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "host/abi/m031_scanner.h"
#include "host/kernel/kernel.h"
#include "host/library/library.h"
#include "host/macro/macro.h"

namespace {

// The sink is installed with a null context, so capture has nowhere but this file-level vector to
// put its text. SetUp empties it, which keeps logged() from matching a line left by an earlier
// test.
std::vector<std::string> g_log;
void capture(void*, std::string_view text) { g_log.emplace_back(text); }

constexpr int kDriver = 477;

// Records module and slot in the host global before it hands out the pointer, so the call should
// follow at once, as in entry<F>(51)(...): a second entry() in between would leave the other slot
// recorded.
template <class F>
F entry(int slot) {
  qen::host_global* g = qen::host::global();
  g->call_module = kDriver;
  g->call_slot = slot;
  // Slots lie three places into the module's vector: slot 51 is read from index 54. The cast is
  // unchecked, so F must match the routine's real signature.
  return reinterpret_cast<F>(g->vector[kDriver][slot + 3]);
}

using sqesubi_fn = void* (*)(qen::host_task*);
using sqesub_fn = int32_t (*)(void*, void*);
using sqesubt_fn = void (*)(void*);
using sqesubx_fn = int32_t (*)(void*);

// Start-up and the work library are shared by the suite, while each test gets its own block from
// slot 52 and gives it back through slot 53. Tables therefore outlive the test that made them,
// which is why each test uses its own table name.
class Submission : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    qen::host::start({QEN_MODULE_DIR});
    ASSERT_EQ(qen::host::make_work_library(), 0);
    ASSERT_EQ(qen::host::load_all_modules(), 0);
  }
  static void TearDownTestSuite() { qen::host::remove_work_library(); }
  void SetUp() override {
    qen::host::set_log_sink(&capture, nullptr);
    g_log.clear();
    block_ = entry<sqesubi_fn>(52)(nullptr);
    ASSERT_NE(block_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs when SetUp failed, and then block_ is still null. The sink is removed
    // after the block, so text logged during destruction is still captured.
    if (block_ != nullptr) entry<sqesubt_fn>(53)(block_);
    qen::host::set_log_sink(nullptr, nullptr);
  }

  // Runs the lines through the block; the loop's result.
  int32_t submit(const std::string& text) {
    void* file = xnelines(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_NE(file, nullptr);
    const int32_t rc = entry<sqesub_fn>(51)(block_, file);
    xneclose(file);
    return rc;
  }
  // A macro variable's value without the blanks a numeric INTO puts before it.
  std::string macro(const char* name) {
    std::string v = qen::host::macro_get(name).value_or("<none>");
    // "       2" becomes "2". A value of blanks alone becomes empty, since erase then gets npos as
    // its count.
    v.erase(0, v.find_first_not_of(' '));
    return v;
  }
  // Each line is lowered in a copy, so g_log keeps its case and part must be given in lower case.
  bool logged(const std::string& part) {
    for (auto line : g_log) {
      for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  void* block_ = nullptr;
};

TEST_F(Submission, AFailingStatementReachesTheCallerAndTheOthersRun) {
  const std::string program =
      "create table sub1 (id num);\n"
      "insert into nosuch values (1);\n"
      "insert into sub1 values (1), (2);\n";
  EXPECT_EQ(submit(program), 1012);
  EXPECT_EQ(macro("SQLRC"), "8");
  EXPECT_TRUE(logged("nosuch")) << "the failing statement names its table";
  // The count of 2 proves that the insert after the failing one ran, and the result 0 that 1012
  // does not carry over to the block's next submission.
  EXPECT_EQ(submit("select count(*) into :subn from sub1;\n"), 0);
  EXPECT_EQ(macro("SUBN"), "2");
  EXPECT_EQ(macro("SQLRC"), "0") << "a clean submission leaves SQLRC 0";
}

TEST_F(Submission, LongLinesRunWhole) {
  // Lines of several pieces: a string literal and a statement longer than one piece.
  struct line_case {
    size_t literal;
  };
  const line_case cases[] = {{255}, {256}, {257}, {300}, {1000}};
  // The column is wider than the longest literal, 1000, so length() reports what arrived and not a
  // cut by the column.
  ASSERT_EQ(submit("create table sub2 (s char(1200));\n"), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.literal);
    const std::string value(c.literal, 'x');
    // The delete leaves one row per case, so the INTO can take no length from an earlier literal.
    EXPECT_EQ(submit("delete from sub2; insert into sub2 values ('" + value + "'); "
                     "select length(s) into :sublen from sub2;\n"),
              0);
    EXPECT_EQ(macro("SUBLEN"), std::to_string(c.literal));
  }
}

TEST_F(Submission, LinesFromAFileAndTheEndOfEachLine) {
  const std::string path = ::testing::TempDir() + "qen_submission.sql";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // The three kinds of line end are here: CRLF, LF and none at the end of the file. Two statements
  // also continue on a second line. Mode "wb" keeps the CR as written.
  std::fputs("create table sub3 (id num);\r\ninsert into sub3\nvalues (7);\nselect id into :subid\nfrom sub3;", f);
  std::fclose(f);
  void* file = xneopen(path.c_str());
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(entry<sqesub_fn>(51)(block_, file), 0);
  EXPECT_EQ(macro("SUBID"), "7");
  // The same file again runs from its start.
  qen::host::macro_set("SUBID", "none");
  // The result is not checked, because sub3 already exists by now. SUBID was set to "none", so a 7
  // can come from this run alone.
  entry<sqesub_fn>(51)(block_, file);
  EXPECT_EQ(macro("SUBID"), "7");
  xneclose(file);
  std::remove(path.c_str());
  EXPECT_EQ(xneopen((path + ".missing").c_str()), nullptr);
}

TEST_F(Submission, AbortLeavesSqlrc1000) {
  EXPECT_EQ(submit("create table sub4 (id num);\n"), 0);
  EXPECT_GE(entry<sqesubx_fn>(54)(block_), 0);
  EXPECT_EQ(macro("SQLRC"), "1000");
}

// With a 3-byte buffer "abcdefgh" comes as "abc", "def", "gh": 1 says more of the line follows, 0
// that the piece ends it. The empty line is a 0 with length 0.
TEST(SourceFile, PiecesOfALine) {
  qen::host::start({QEN_MODULE_DIR});
  const std::string text = "abcdefgh\n\nxy";
  void* file = xnelines(text.data(), static_cast<int32_t>(text.size()));
  ASSERT_NE(file, nullptr);
  struct piece {
    int32_t more;
    std::string bytes;
  };
  const piece expected[] = {{1, "abc"}, {1, "def"}, {0, "gh"}, {0, ""}, {0, "xy"}};
  char buffer[3];
  for (const auto& p : expected) {
    int32_t n = 0;
    EXPECT_EQ(xneread(file, buffer, 3, &n), p.more);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), p.bytes);
  }
  int32_t n = 0;
  // The end of the text also returns 0, so the length -1 is what tells it from an empty line.
  EXPECT_EQ(xneread(file, buffer, 3, &n), 0);
  EXPECT_EQ(n, -1);
  // After a seek to -5 the next read returns 1 again, as the first piece "abc" did.
  EXPECT_EQ(xneseek(file, -5), 0);
  EXPECT_EQ(xneread(file, buffer, 3, &n), 1);
  EXPECT_LT(xneseek(file, 0), 0) << "only the start is a known position";
  EXPECT_EQ(xneclose(file), 0);
}

}  // namespace
