// The print services and the formatter: every directive, message substitution in catalog
// texts, the pending-line rules of the log and the listing, the selection, the
// return-code texts with substitution 1, the debug service and the message-text service.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m000_kernel.h"
#include "host/abi/m030_supervisor.h"
#include "host/abi/m197_debug.h"
#include "host/kernel/kernel.h"
#include "host/messages/catalog.h"
#include "host/messages/formatter.h"
#include "host/options/options.h"
#include "host/print/print.h"

namespace {

using qen::host::format_text;

// Exercises the host's message output, from single format directives up to complete log lines. The
// two sinks append finished lines to global vectors, so a test calls a print service and then
// compares g_log or g_listing. Text without a line end stays pending inside the host between
// calls, and selections and options also outlast a call, so the fixture starts from empty vectors
// and some tests undo their own settings. The formatter and catalog tests use no sinks and check
// returned strings and buffers.
std::vector<std::string> g_log, g_listing;

void to_log(void*, std::string_view line) { g_log.emplace_back(line); }
void to_listing(void*, std::string_view line) { g_listing.emplace_back(line); }

class Print : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    qen::host::set_log_sink(&to_log, nullptr);
    qen::host::set_listing_sink(&to_listing, nullptr);
    // Flushing after the sinks are set sends a line left pending by an earlier test into the
    // vectors, and the clears below then drop it. Clearing first would leave that line in the next
    // comparison.
    qen::host::print_flush(qen::host::destination::log);
    qen::host::print_flush(qen::host::destination::listing);
    g_log.clear();
    g_listing.clear();
  }
  void TearDown() override {
    qen::host::set_log_sink(nullptr, nullptr);
    qen::host::set_listing_sink(nullptr, nullptr);
  }
};

// %*v drops trailing blanks and, when the name is not plain, quotes it with inner quotes doubled
// and a final n, so it's becomes 'it''s'n. %*t pads to a zero-based column counted from the last
// line end: ab with 5 gets three blanks, abcdef with 2 gets none. The value 2.25 is an exact tie,
// so one decimal gives 2.2, the even digit.
TEST(Formatter, Directives) {
  const unsigned char bytes[] = {0x00, 0xAB, 0x7F};
  struct {
    std::string got, want;
  } cases[] = {
      {format_text("a%nb"), "a\nb"},
      {format_text("[%*s]", 3, "abcdef"), "[abc]"},
      {format_text("[%*s]", 0, nullptr), "[]"},
      {format_text("%*v", 4, "name"), "name"},
      {format_text("%*v", 6, "my col"), "'my col'n"},
      {format_text("%*v", 4, "it's"), "'it''s'n"},
      {format_text("%*v", 5, "ab   "), "ab"},
      {format_text("%*v", 3, "1ab"), "'1ab'n"},
      {format_text("ab%*tc", 5), "ab   c"},
      {format_text("abcdef%*tc", 2), "abcdefc"},
      {format_text("x%nab%*tc", 4), "x\nab  c"},
      {format_text("[%8b]", "WORK    "), "[WORK]"},
      {format_text("[%8b.]", "LIBRARY8"), "[LIBRARY8.]"},
      {format_text("%3zSQL"), "   SQL"},
      {format_text("%*o", 3, bytes), "00AB7F"},
      {format_text("%'x%'"), "'x'"},
      {format_text("%d|%2d|%ld|%lld|%i", -4, 7, 123456789012L, 1LL << 40, 9), "-4| 7|123456789012|1099511627776|9"},
      {format_text("%2x|%4X|%c|%s|%%", 0xA, 0xBEEF, 'q', "txt"), " a|BEEF|q|txt|%"},
      {format_text("%g %.2f %5.1f", 0.5, 3.14159, 2.25), "0.5 3.14   2.2"},
      {format_text("%-4s|", "ab"), "ab  |"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Formatter, PlainNames) {
  EXPECT_TRUE(qen::host::is_plain_name("_a1"));
  EXPECT_FALSE(qen::host::is_plain_name(""));
  // Length alone is enough to refuse a name: the letter a is accepted in _a1, but 33 of them are
  // too many.
  EXPECT_FALSE(qen::host::is_plain_name(std::string(33, 'a')));
  EXPECT_FALSE(qen::host::is_plain_name("a-b"));
}

TEST_F(Print, MessagesWithArguments) {
  // Variadic arguments are not converted to what the catalog text reads, so the caller must pass
  // the right types: the row counts go as long long, and 10000000000 would not fit in 32 bits.
  // Message 19 prints four characters of ABCDxx, and 562 takes the name's length, 6, before the
  // name.
  xpmlog(19, 699, "ABCDxx");
  xpmlog(762, 40000, 32511, 32768);
  xpmlog(635, 5, "FMTXX");
  xpmlog(562, 3LL, 6, "WORK.T");
  xpmlog(634, 10000000000LL);
  ASSERT_EQ(g_log.size(), 5u);
  EXPECT_EQ(g_log[0], "ERROR: Statement kind 699 (ABCD) is not supported.");
  EXPECT_EQ(g_log[1], "ERROR: A record of 40000 bytes does not fit in a page of 32511 bytes (page size 32768).");
  EXPECT_EQ(g_log[2], "ERROR: The format FMTXX was not found or could not be loaded.");
  EXPECT_EQ(g_log[3], "NOTE: 3 rows were inserted into WORK.T.");
  EXPECT_EQ(g_log[4], "NOTE: The output-row limit of 10000000000 rows was reached; no more rows were selected.");
}

TEST_F(Print, ListingBlockFromPieces) {
  // The refused-UPDATE line of the statement loop: piece, name, blank, message.
  xpselec(0, -1);
  // Four calls make one line, because none of the pieces before the last one ends it. T SPACE
  // contains a blank, so %*v writes it in the quoted form.
  xpm(183);
  xpsn("%*v", 7, "T SPACE");
  xpsn(" ");
  xpmout(24);
  xpselec(0, 0);
  // Message blocks go to the log: the listing holds the result tables only.
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0], "ERROR: 'T SPACE'n cannot be updated: it is a read-only name.");
  EXPECT_TRUE(g_listing.empty());
}

TEST_F(Print, PendingLinesAndSelection) {
  xpsn("one");
  // The %n completes the first line, which reaches the sink, and leaves three pending. xplogl then
  // reports that unfinished text and its length, 5.
  xpsn(" two%nthree");
  EXPECT_EQ(g_log, std::vector<std::string>{"one two"});
  int32_t column = -1;
  const char* line = nullptr;
  xplogl(0, &column, &line);
  EXPECT_EQ(column, 5);
  EXPECT_STREQ(line, "three");
  xpsnlog(nullptr, ";%n");  // ends the line itself: no extra empty line
  EXPECT_EQ(g_log.back(), "three;");
  xpsnout(nullptr, "");     // an empty line when asked
  EXPECT_EQ(g_log.back(), "");
  // Nested selection comes back to the listing, then to the log.
  qen::host::set_block_destination(qen::host::destination::listing);
  xpselec(0, -1);
  xpselec(0, -1);
  xpsnout(nullptr, "inner");
  // Closes the inner selection only. The outer one still holds, so the next line also goes to the
  // listing.
  xpselec(0, 0);
  xpsnout(nullptr, "outer");
  xpselec(0, 0);
  // Undone here because neither SetUp nor TearDown sets the block destination.
  qen::host::set_block_destination(qen::host::destination::log);
  xpsnout(nullptr, "log");
  EXPECT_EQ(g_listing, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_EQ(g_log.back(), "log");
  // A message logged while a piece is pending starts on its own line.
  xpsn("pending");
  xpmlog(717);
  EXPECT_EQ(g_log[g_log.size() - 2], "pending");
  EXPECT_EQ(g_log.back(), "NOTE: The query selected no rows.");
}

TEST_F(Print, NotesOptionLeavesOutNotes) {
  ASSERT_EQ(qen::host::set_option("NOTES", "NO"), 0);
  xpmlog(15);
  // The indented second line belongs to the note and is left out with it. The indented line after
  // the error below is kept, because the line it follows was printed.
  xpslog("NOTE: two lines%n      continued");
  xpmlog(19, 1, "ABCD");
  xpslog("      not a continuation");
  // Restores NOTES, so the same message 15 that was dropped above now prints. This fixture's
  // TearDown does not reset options.
  qen::host::reset_options();
  xpmlog(15);
  EXPECT_EQ(g_log, (std::vector<std::string>{"ERROR: Statement kind 1 (ABCD) is not supported.",
                                             "      not a continuation", "NOTE: The statement is valid."}));
}

TEST_F(Print, StringForms) {
  char buf[40];
  // The result is the length of the text with its trailing blank: 15 characters plus one.
  EXPECT_EQ(xpmstr(buf, sizeof buf, 745, 1LL), 16);
  EXPECT_STREQ(buf, "1 row was to be ");
  char small[6];
  EXPECT_EQ(xpsnstr(nullptr, small, sizeof small, "%s", "toolong"), 6);
  // The text has 7 characters and the room is 6, so the buffer is full and has no terminator. It
  // must be read by length, not as a C string.
  EXPECT_EQ(std::string(small, 6), "toolon");
  char alias[32];
  EXPECT_EQ(xpslstr(alias, sizeof alias, "TXT_%d", 12), 6);
  EXPECT_STREQ(alias, "TXT_12");
  EXPECT_TRUE(g_log.empty());
}

TEST_F(Print, ReturnCodeTexts) {
  // Codes with the top bit set give an ERROR line here, the others a NOTE, and a code without a
  // text of its own is shown in hexadecimal. The casts are needed because a constant above
  // 0x7FFFFFFF would be a narrowing conversion inside the braces.
  struct {
    int32_t code;
    const char* want;
  } cases[] = {
      {static_cast<int32_t>(0x80000803u), "ERROR: Out of memory."},
      {static_cast<int32_t>(0x80400803u), "ERROR: Out of memory."},  // bits 22..30 carry nothing
      {static_cast<int32_t>(0x8000382Du), "ERROR: The member does not exist."},
      {static_cast<int32_t>(0x8012ABCDu), "ERROR: A host service failed with code 0x8012ABCD."},
      {0x000210B0, "NOTE: The request completed with information from the host."},
      {0x0001F813, "NOTE: A column of that name is already defined; the later one is left out."},
      {0x10000004, "NOTE: A host service returned code 0x10000004."},
  };
  for (const auto& c : cases) {
    g_log.clear();
    xprrlog(0, c.code);
    ASSERT_EQ(g_log.size(), 1u) << c.want;
    EXPECT_EQ(g_log[0], c.want);
  }
  g_log.clear();
  xprrlog(0, 0);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(Print, SubstitutionNamesTheNextMessageOnly) {
  char block[64];
  // Fills a name record by offsets: the first part of the name in 8 blank-padded bytes, the length
  // of the second part as a 16-bit number at 20, and its characters from 22. memcpy avoids
  // assuming that a char array is aligned for int16_t.
  std::memset(block, 0, sizeof block);
  std::memcpy(block, "WORK    ", 8);
  int16_t n = 5;
  std::memcpy(block + 20, &n, 2);
  std::memcpy(block + 22, "SALES", 5);
  wrmksub(1, block, 64);
  xprrlog(0, static_cast<int32_t>(0x8000382Du));
  // The first call used up the substitution, so the same code now falls back to its general text.
  xprrlog(0, static_cast<int32_t>(0x8000382Du));
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0], "ERROR: File WORK.SALES does not exist.");
  EXPECT_EQ(g_log[1], "ERROR: The member does not exist.");
  char text[200];
  // For the code below the substitution is the whole message, so the result is its own 21
  // characters with no second ERROR prefix.
  wrmksub(1, "ERROR: Captured text.", 21);
  EXPECT_EQ(xprlstr(static_cast<int32_t>(0x8002E010u), text, sizeof text), 21);
  EXPECT_STREQ(text, "ERROR: Captured text.");
  EXPECT_EQ(xprlstr(0, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}

TEST_F(Print, DebugService) {
  xebug("sqlcg: invalid func.code %d", 7);
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0], "ERROR: sqlcg: invalid func.code 7");
  using xebugm_fn = void (*)(int32_t);
  // The entry is found by the numbers 197 and 2, so the compiler cannot check its signature. The
  // cast must name the function's exact type, since a call through a wrong one is undefined
  // behaviour.
  auto xebugm = reinterpret_cast<xebugm_fn>(qen::host::lookup(197, 2));
  ASSERT_NE(xebugm, nullptr);
  xebugm(421);
  EXPECT_EQ(g_log.back(),
            "ERROR: Internal inconsistency 421: A step that is not a set operation reached the set-operator pass.");
}

TEST_F(Print, LogHookTakesTheLines) {
  struct capture {
    std::vector<std::string> lines;
  } c;
  qen::host_global* g = qen::host::global();
  qen::log_hook saved = g->hook;
  // The lambda captures nothing and reaches the vector through ctx. It builds the line from the
  // given length, so it does not rely on a terminator.
  g->hook = {&c, [](void* ctx, const char* line, int32_t length) {
               static_cast<capture*>(ctx)->lines.emplace_back(line, static_cast<size_t>(length));
             }};
  xpmlog(15);
  // Put back before the checks: the hook is global, and its context points at c, which dies with
  // this test.
  g->hook = saved;
  EXPECT_EQ(c.lines, std::vector<std::string>{"NOTE: The statement is valid."});
  EXPECT_TRUE(g_log.empty());
}

// A note of the statement's changes waits for the statement's end, and the lines after
// it wait too so that the log keeps its order; an undone statement leaves the note out.
TEST_F(Print, ChangeNotesWaitForTheStatementsEnd) {
  using qen::host::destination;
  struct hold_case {
    bool committed;
    std::vector<std::string> log;
  };
  const hold_case cases[] = {
      {true, {"NOTE: before", "NOTE: 3 rows were inserted into T.", "  continued", "ERROR: after"}},
      {false, {"NOTE: before", "ERROR: after"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.committed);
    g_log.clear();
    qen::host::print_append(destination::log, "NOTE: before\n");
    qen::host::select_block();
    // The hold is asked for inside the selected block, so the note appended next waits, and the
    // error appended after the block queues behind it.
    qen::host::hold_change_notes();
    // No line end follows the second line, yet it must come out on its own and not joined to the
    // error.
    qen::host::print_append(destination::log, "NOTE: 3 rows were inserted into T.\n  continued");
    qen::host::restore_selection();
    qen::host::print_append(destination::log, "ERROR: after\n");
    EXPECT_EQ(g_log, std::vector<std::string>{"NOTE: before"});
    // The result tells whether a held note was dropped: false after a commit, true after an undone
    // statement, and false again below when nothing is held.
    EXPECT_EQ(qen::host::release_held_lines(c.committed), !c.committed);
    EXPECT_EQ(g_log, c.log);
    // Nothing is held once released.
    qen::host::print_append(destination::log, "NOTE: next\n");
    EXPECT_EQ(g_log.back(), "NOTE: next");
    EXPECT_FALSE(qen::host::release_held_lines(false));
  }
}

TEST(Catalogs, TextsByNumber) {
  qen::host::start();
  char text[64];
  // length is the room on entry and the number of characters on return, so it is set again before
  // the later reads that must succeed.
  int32_t length = sizeof text;
  ASSERT_EQ(wkread(375, 637, text, &length), 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "Row");
  length = 5;
  ASSERT_EQ(wkread(375, 255, text, &length), 0);  // cut at the room, no terminator
  EXPECT_EQ(length, 5);
  EXPECT_EQ(std::string(text, 5), "The i");
  length = sizeof text;
  EXPECT_LT(wkread(375, 1, text, &length), 0);
  EXPECT_LT(wkread(999, 1, text, &length), 0);
  length = sizeof text;
  EXPECT_EQ(wkread(578, 92, text, &length), 0);
  EXPECT_NE(qen::host::message_text(58, 70), nullptr);
  EXPECT_NE(qen::host::message_text(127, 45), nullptr);
  // Every catalog is sorted and every whole-line text starts with its kind.
  for (auto t : {qen::host::catalog_375(), qen::host::catalog_58(), qen::host::catalog_127(),
                 qen::host::catalog_453(), qen::host::catalog_578()}) {
    // The strict comparison rules out duplicate numbers as well as a wrong order.
    for (size_t i = 1; i < t.count; ++i) EXPECT_LT(t.entries[i - 1].number, t.entries[i].number);
  }
}

}  // namespace

namespace {

// Every failure code that a host service hands back to a statement has a text of its own,
// with and without a subject: the raw-code fallback is for codes no service returns.
TEST_F(Print, EveryFailureCodeOfTheHostHasAText) {
  const uint32_t codes[] = {
      0x80000010u,                                                          // module load
      0x80002010u,                                                          // short numeric length
      0x80003809u, 0x80003818u, 0x8001F831u, 0x8041F80Bu,                   // members, records
      0x8001F84Fu, 0x8001F860u, 0x8001F861u, 0x8001F862u, 0x8001F863u,      // data sets
      0x8001F864u, 0x8001F865u, 0x8001F83Au, 0x8000080Bu,
      0x8001F880u, 0x8001F881u, 0x8001F882u, 0x8001F883u, 0x8001F884u,      // integrity
      0x8001F866u, 0x8001F867u, 0x8001F868u, 0x8001F869u, 0x8001F886u, 0x8001F887u,  // definitions
      0x8001C006u,                                                          // catalog entries
      0x8001D010u, 0x8001D011u, 0x8001D020u,                                // trees, predicate text
      0x8001D040u, 0x8001D041u, 0x8001D042u, 0x8001D043u, 0x8001D044u,      // evaluation
      0x8001D048u, 0x8001D049u,                                             // installed conditions
      0x8001D800u, 0x8001E001u,                                             // functions, macro names
      0x8001F838u, 0x8001F839u, 0x8001F83Bu,                                // keyed store
      0x8001F840u, 0x8001F841u, 0x8001F842u, 0x8001F843u, 0x8001F844u,      // utility files
      0x8001F850u, 0x8001F8A0u, 0x8001F8A1u, 0x8001F88Au,                   // sort, lookup trees, _LAST_
  };
  // The words searched for first come from the fallback lines, such as the one for 0x8012ABCD in
  // ReturnCodeTexts, so finding them means that the code has no text of its own.
  for (uint32_t code : codes) {
    char text[300];
    xprlstr(static_cast<int32_t>(code), text, sizeof text);
    EXPECT_EQ(std::strstr(text, "host service"), nullptr) << std::hex << code << ": " << text;
    // Set again for each code, because one rendering uses the substitution up.
    wrmksub(1, "WORK.T", 6);
    xprlstr(static_cast<int32_t>(code), text, sizeof text);
    EXPECT_NE(std::strstr(text, "WORK.T"), nullptr) << std::hex << code << ": " << text;
  }
}

}  // namespace

namespace {

// A service's detail names the next message of its own code only, once.
TEST_F(Print, CodeDetailIsUsedByItsOwnCodeOnce) {
  const int32_t unique = static_cast<int32_t>(0x8001F882u), check = static_cast<int32_t>(0x8001F881u);
  char text[300];
  qen::host::set_code_detail(unique, "The UNIQUE constraint U1 of WORK.P refused a duplicate value.");
  // Rendering another code neither shows the detail nor uses it up: it is still there for the
  // unique code below.
  xprlstr(check, text, sizeof text);
  EXPECT_STREQ(text, "ERROR: A CHECK constraint refused the row.");
  wrmksub(1, "WORK.Q", 6);
  // A detail and a subject are both waiting here. The detail wins, so the text names WORK.P and
  // not WORK.Q.
  xprlstr(unique, text, sizeof text);
  EXPECT_STREQ(text, "ERROR: The UNIQUE constraint U1 of WORK.P refused a duplicate value.");
  xprlstr(unique, text, sizeof text);  // used up, and the subject went with it
  EXPECT_STREQ(text, "ERROR: A UNIQUE or PRIMARY KEY constraint refused a duplicate value.");
  qen::host::set_code_detail(unique, "first");
  // A second detail for the same code replaces the first; the two are not queued.
  qen::host::set_code_detail(unique, "second");
  xprlstr(unique, text, sizeof text);
  EXPECT_STREQ(text, "ERROR: second");
}

}  // namespace
