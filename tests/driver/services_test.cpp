// The driver's small services: return codes of the status word, the yield interval,
// value comparison, debug switches, the error limit, powers of two and the statement
// pools with their out-of-memory exit.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "driver/sqxdrv.h"
#include "host/abi/m038_functions.h"
#include "records/sql_symbol.h"
#include "host/kernel/kernel.h"

namespace {

// Gives each test a zeroed control block without running the driver's initialisation. Tests that
// need pools call sqlinit and sqlsti themselves and must pair them with sqlstt and sqlterm,
// because TearDown only frees the block and puts back the host routines replaced through put.
class Services : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    gcb = static_cast<SQLGCB*>(std::calloc(1, sizeof(SQLGCB)));
    std::memcpy(gcb->tag, "ESDCB ", 6);  // keeps host modules loaded; nothing here loads any
    gcb->source_track = &scanner;         // never read by these services
  }
  void TearDown() override {
    std::free(gcb);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) qen::host::provide(it->module, it->slot, it->routine);
  }
  // Replaces a host routine for this test only.
  void put(int module, int slot, void* routine) {
    // The present routine is saved before it is replaced, and TearDown walks this list backwards
    // so that the oldest saved one wins.
    saved.push_back({module, slot, qen::host::global()->vector[module][slot + 3]});
    qen::host::provide(module, slot, routine);
  }
  struct saved_slot {
    int module, slot;
    void* routine;
  };
  std::vector<saved_slot> saved;
  SQLGCB* gcb = nullptr;
  int scanner = 0;
};

TEST_F(Services, ReturnCodeOfTheStatusWord) {
  // The highest of the six low bits decides, so 0x12 gives 24 and 0x3F gives 28. Bit 0x80 adds
  // 1000 to that, as in 0x82 giving 1008, while 0x40, 0x100 and 0x200 do not change the code.
  const struct {
    uint32_t status;
    int32_t rc;
  } cases[] = {
      {0, 0},    {0x01, 4},  {0x02, 8},  {0x04, 12},        {0x08, 16},   {0x10, 24},
      {0x20, 28}, {0x3F, 28}, {0x03, 8}, {0x12, 24},        {0x80, 1000}, {0x82, 1008},
      {0x40, 0},  {0x42, 8},  {0x100, 0}, {0x200 | 0x01, 4},
  };
  for (const auto& c : cases) EXPECT_EQ(stmt_rc(c.status), c.rc) << std::hex << c.status;
}

TEST_F(Services, YieldInterval) {
  // The interval shrinks as the figure grows, but the upper end is not monotonic: it is 1 at
  // 98000, 0 from 98001 to 99000 in the cases here, and 1 again at 99001. The neighbouring values
  // pin down those edges.
  const struct {
    int32_t v;
    int32_t interval;
  } cases[] = {
      {0, 0}, {1, 5000049}, {100, 5049}, {1000, 207}, {10000, 50}, {98000, 1}, {98001, 0}, {99000, 0}, {99001, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(yield_interval(c.v), c.interval) << c.v;
}

// The top bits make the double a NaN, so ordinary comparison operators cannot order it; the kind
// byte below them tells one missing value from another.
double missing(uint8_t kind) {
  uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(kind) << 40);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

TEST_F(Services, NumericComparisonOrdersMissingValuesBelowNumbers) {
  // A number near the lower end of the range shows that missing values are below every ordinary
  // number, not merely below zero.
  double one = 1, two = 2, minus = -1e300;
  double dot = missing(0xFE), a = missing(0xC1), z = missing(0xDA);
  EXPECT_EQ(sqxcmp2(&one, &two, 8, 8, 1), -1);
  EXPECT_EQ(sqxcmp2(&two, &one, 8, 8, 1), 1);
  EXPECT_EQ(sqxcmp2(&one, &one, 8, 8, 1), 0);
  EXPECT_EQ(sqxcmp2(&minus, &dot, 8, 8, 1), 1);
  EXPECT_EQ(sqxcmp2(&dot, &minus, 8, 8, 1), -1);
  EXPECT_EQ(sqxcmp2(&dot, &dot, 8, 8, 1), 0);
  EXPECT_NE(sqxcmp2(&a, &z, 8, 8, 1), 0);
  // Which of two different missing values comes first is left open here; the order only has to
  // exist and turn round when the operands are swapped.
  EXPECT_EQ(sqxcmp2(&a, &z, 8, 8, 1), -sqxcmp2(&z, &a, 8, 8, 1));
  EXPECT_EQ(host_compare(1.0, 1.0), 0);
}

TEST_F(Services, CharacterComparisonIsBlankPadded) {
  // The two routines part ways on "A\t" against "A". Padding compares the tab with a blank, and
  // the tab is lower in ASCII, giving -1. The collating path sees a longer remainder that is not
  // blank and gives 1.
  const struct {
    const char* a;
    const char* b;
    int32_t padded;  // blank-padded
    int32_t xlat;    // through the collating path: a longer non-blank remainder wins
  } cases[] = {
      {"A", "A  ", 0, 0}, {"A", "AB", -1, -1}, {"AB", "A", 1, 1}, {"", "   ", 0, 0}, {"a", "B", 1, 1},
      {"A\t", "A", -1, 1},
  };
  for (const auto& c : cases) {
    int32_t la = static_cast<int32_t>(std::strlen(c.a)), lb = static_cast<int32_t>(std::strlen(c.b));
    EXPECT_EQ(sqxcmp2(c.a, c.b, la, lb, 2), c.padded) << c.a << "|" << c.b;
    EXPECT_EQ(xlat_compare(gcb, c.a, la, c.b, lb), c.xlat) << c.a << "|" << c.b;
  }
  // Through a collating table that folds case, over more than one 100-byte chunk.
  uint8_t fold[512];
  // Lower case letters map to their capitals 32 positions below, and other bytes map to
  // themselves.
  for (int i = 0; i < 256; ++i) fold[i] = static_cast<uint8_t>((i >= 'a' && i <= 'z') ? i - 32 : i);
  gcb->opts.sortseq_tables = fold;
  // The 250 bytes take chunks of 100, 100 and 50, so the comparison must carry on correctly across
  // two boundaries and end on a partial chunk.
  std::string x(250, 'q'), y(250, 'Q');
  EXPECT_EQ(sqxcseq(gcb, x.data(), y.data(), 250, 250, 2), 0);
  // A length of -1 means that the string runs up to its terminator.
  EXPECT_EQ(xlat_compare(gcb, "abc", -1, "ABD", -1), -1);
  EXPECT_EQ(xlat_compare(gcb, "abc", -1, "ABC  ", -1), 0);
  EXPECT_EQ(xlat_compare(gcb, "abc", -1, "ABCD", -1), -1);
}

TEST_F(Services, DebugSwitches) {
  char text[201];
  auto set = [&](const char* t) {
    // The text is padded with blanks to the full 200 characters, the form in which the driver
    // expects it.
    std::snprintf(text, sizeof text, "%-200s", t);
    gcb->debug_text = text;
  };
  // No debug text is set yet, so a switch is off and a numeric key gives the caller's default.
  EXPECT_EQ(sqldbg(gcb, "pisetop$"), 0);
  EXPECT_EQ(sqldbgi(gcb, "zmempages=", 7), 7);
  set("reduce_put_funcs$ zmempages=40 xmempages=abc");
  EXPECT_EQ(sqldbg(gcb, "reduce_put_funcs$"), 1);
  EXPECT_EQ(sqldbg(gcb, "pisetop$"), 0);
  EXPECT_EQ(sqldbgi(gcb, "zmempages=", 7), 40);
  // The key is present, but no number follows it, so the default is returned.
  EXPECT_EQ(sqldbgi(gcb, "xmempages=", 7), 7);
  set("$all$");
  EXPECT_EQ(sqldbg(gcb, "pisetop$"), 1);
  // "$all$" turns on the switches but gives no value to numeric keys.
  EXPECT_EQ(sqldbgi(gcb, "zmempages=", 7), 7);
}

TEST_F(Services, ErrorLimit) {
  // The limit is the number of errors still tolerated: with 3, the first three calls answer 0 and
  // the fourth reports that it is exceeded.
  gcb->error_limit = 3;
  EXPECT_EQ(sqlxelr(gcb), 0);
  EXPECT_EQ(sqlxelr(gcb), 0);
  EXPECT_EQ(sqlxelr(gcb), 0);
  EXPECT_EQ(sqlxelr(gcb), 1);
}

int32_t g_printed = 0;
int32_t count_xprrlog(int32_t, int32_t) {
  ++g_printed;
  return 0;
}

TEST_F(Services, ReturnCodeCheck) {
  put(30, 25, reinterpret_cast<void*>(&count_xprrlog));
  // Only a code with the sign bit is an error; others may still be printed. 0x100210B0 joins two
  // codes that each print once and so prints twice, and 0x004210B0 prints like 0x000210B0 because
  // bit 22 is ignored.
  const struct {
    uint32_t code;
    int32_t error;
    int32_t printed;
  } cases[] = {
      {0, 0, 0},          {0x80000001u, 1, 1}, {0x10000000u, 0, 1}, {0x000210B0u, 0, 1},
      {0x100210B0u, 0, 2}, {0x40000000u, 0, 0}, {0x004210B0u, 0, 1}, {0x12345u, 0, 0},
  };
  for (const auto& c : cases) {
    g_printed = 0;
    EXPECT_EQ(sqlxver(static_cast<int32_t>(c.code)), c.error) << std::hex << c.code;
    EXPECT_EQ(g_printed, c.printed) << std::hex << c.code;
  }
  g_printed = 0;
  EXPECT_EQ(sqlxvmm(gcb, 0x40000000), 0);  // masked to 0: silent
  EXPECT_EQ(g_printed, 0);
  EXPECT_EQ(sqlxvmm(gcb, static_cast<int32_t>(0x80000002u)), 1);
  gcb->stmt_jmpbuf_armed = 1;
  if (setjmp(gcb->stmt_jmpbuf) == 0) {
    // Clearing bits 22 to 30 turns this into 0x80000803, which leaves through the armed jump
    // buffer instead of returning.
    sqlxvmm(gcb, static_cast<int32_t>(0xC0000803u));  // out of memory whatever bits 22..30 hold
    ADD_FAILURE() << "the exit returned";
  }
  EXPECT_TRUE(gcb->status_flags & SQ_FATAL);
  gcb->stmt_jmpbuf_armed = 0;
}

TEST_F(Services, OpenFileListReusesFreeEntries) {
  sqlinit(gcb);
  sqlsti(gcb);
  int a = 0, b = 0;
  open_file_entry* first = sqxcfil(gcb, nullptr);
  // An entry counts as taken only once its kind is set. Without this, the next request for a free
  // entry could get the same one.
  first->kind = OFE_UTILITY;
  first->handle = &a;
  open_file_entry* second = sqxcfil(gcb, nullptr);
  EXPECT_NE(second, first);
  second->kind = OFE_KEYED;
  second->handle = &b;
  EXPECT_EQ(sqxcfil(gcb, &b), second);
  EXPECT_EQ(sqxcfil(gcb, &a), first);
  // An entry is given back by marking it free in place, so the list keeps its length and the next
  // request finds this entry.
  first->kind = OFE_FREE;
  first->handle = nullptr;
  EXPECT_EQ(sqxcfil(gcb, nullptr), first);
  sqlstt(gcb);
  sqlterm(gcb);
}

std::vector<std::pair<int32_t, int32_t>> g_messages;  // number, first argument
int32_t capture_xpmlog(int32_t number, va_list args) {
  g_messages.push_back({number, va_arg(args, int32_t)});
  return 0;
}

TEST_F(Services, FunctionReturnCodeNotes) {
  put(30, 12, reinterpret_cast<void*>(&capture_xpmlog));
  // The argument block ends in a variable number of slots, so it is laid out in raw bytes sized
  // for four and aligned for the structure.
  alignas(qen::fn_args) unsigned char block[qen::fn_args_size(4)] = {};
  auto* args = reinterpret_cast<qen::fn_args*>(block);
  args->count = 4;
  sql_symbol f{};
  std::memcpy(f.name, "SUBSTR", 6);
  f.name_length = 6;
  f.word1 = args;
  // For 0x1D804 the argument is found by its flagged slot, and without one the general message 534
  // is used. Higher codes carry the number themselves: 0x1D80E - 0x1D804 = 10. The 6 in the other
  // messages is the length of "SUBSTR".
  const struct {
    uint32_t code;
    int32_t marked;  // argument slot flagged by the function, 0 none
    int32_t message;
    int32_t first;   // the message's first argument
  } cases[] = {
      {0x1D801, 0, 531, 6},     {0x8001D802u, 0, 532, 6}, {0x1D805, 0, 533, 1}, {0x1D80E, 0, 533, 10},
      {0x1D804, 2, 533, 2},     {0x1D804, 0, 534, 6},     {0x4001D801u, 0, 531, 6},
  };
  for (const auto& c : cases) {
    g_messages.clear();
    for (int i = 0; i < 4; ++i) args->slot[i].flags = i == c.marked && c.marked ? 0x1 : 0;
    // Cleared for each case so that the check below sees the mark made by this call.
    f.once_flag = 0;
    sqfncrc(&f, static_cast<int32_t>(c.code));
    EXPECT_EQ(f.once_flag, 1);
    ASSERT_EQ(g_messages.size(), 1u) << std::hex << c.code;
    EXPECT_EQ(g_messages[0], std::make_pair(c.message, c.first)) << std::hex << c.code;
  }
  g_messages.clear();
  sqfncrc(&f, 0);
  EXPECT_TRUE(g_messages.empty());
  // A record that does not fit a page gets one note.
  EXPECT_EQ(sqlr2bg(gcb, 100, 100), 0);
  EXPECT_EQ(sqlr2bg(gcb, 101, 100), 1);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], std::make_pair(762, 101));
}

int32_t g_pools_left = 0;
// Succeeds as many times as g_pools_left says and then fails. The count is lowered after the test,
// so 1 allows exactly one pool. A failed call leaves a null pool pointer.
int32_t failing_wmrpc(qen::host_pool** pool, int32_t, int32_t, int32_t, void*) {
  *pool = nullptr;
  if (g_pools_left-- > 0) {
    *pool = qen::host::pool_create(0, 1024, 0);
    return 0;
  }
  return static_cast<int32_t>(0x80000803u);
}

TEST_F(Services, FailedProcedureInitialisationLeavesTheErrorBit) {
  put(0, 6, reinterpret_cast<void*>(&failing_wmrpc));
  for (int32_t pools : {0, 1}) {  // the procedure pool fails, or the page pool after it
    std::memset(static_cast<void*>(gcb), 0, sizeof(SQLGCB));
    g_pools_left = pools;
    sqlinit(gcb);
    EXPECT_TRUE(gcb->status_flags & SQ_ERROR) << pools;
    EXPECT_EQ(gcb->page_pool, nullptr);
    sqlterm(gcb);  // termination copes with the half-made block
    EXPECT_EQ(gcb->proc_pool, nullptr);
  }
}

int32_t g_clock = 0;
int32_t fake_wttinfo(qen::host_task*, int32_t* c) {
  // The seven counters are multiples of the clock, so a step of 3 shows as 3, 6, 9 and so on up to
  // 21, and swapped counters would be noticed.
  for (int i = 0; i < 7; ++i) c[i] = g_clock * (i + 1);
  return 0;
}
std::vector<std::vector<int32_t>> g_phases;
// Stores the number, the label's first letter and the seven counters, which puts the first counter
// at index 2.
int32_t capture_phase(int32_t number, va_list args) {
  std::vector<int32_t> v{number};
  const char* label = va_arg(args, const char*);
  v.push_back(label[0]);
  for (int i = 0; i < 7; ++i) v.push_back(va_arg(args, int32_t));
  g_phases.push_back(v);
  return 0;
}

TEST_F(Services, PhaseTimer) {
  put(0, 13, reinterpret_cast<void*>(&fake_wttinfo));
  put(30, 12, reinterpret_cast<void*>(&capture_phase));
  int32_t first[7], second[7];
  g_clock = 10;
  sqltime(first, second, "    ", 0x31);  // start: both cleared, the sample into the first
  EXPECT_EQ(first[0], 10);
  EXPECT_EQ(second[0], 0);
  g_clock = 13;
  // Flag 12 prints the time since the mark and then moves the mark, so "exec" below measures 20 -
  // 13 = 7. Flag 4 only prints, so "stmt" and "clos" both measure 25 - 20 = 5.
  sqltime(first, second, "prep", 12);  // since the start, then a new mark
  g_clock = 20;
  sqltime(first, second, "exec", 12);  // since the previous mark
  g_clock = 25;
  sqltime(first, second, "stmt", 4);   // no new mark
  sqltime(first, second, "clos", 4);
  ASSERT_EQ(g_phases.size(), 4u);
  EXPECT_EQ(g_phases[0], (std::vector<int32_t>{5, 'p', 3, 6, 9, 12, 15, 18, 21}));
  EXPECT_EQ(g_phases[1][2], 7);
  EXPECT_EQ(g_phases[2][2], 5);
  EXPECT_EQ(g_phases[3][2], 5);
}

TEST_F(Services, PowersOfTwo) {
  // The top bit alone is a power of two only if the value is treated as unsigned. Zero needs its
  // own check, because it also passes the usual test of x & (x - 1).
  EXPECT_EQ(sqlisp2(0x80000000u), 1);
  EXPECT_EQ(sqlisp2(1), 1);
  EXPECT_EQ(sqlisp2(0), 0);
  EXPECT_EQ(sqlisp2(6), 0);
}

TEST_F(Services, PoolsAndTheOutOfMemoryExit) {
  sqlinit(gcb);
  ASSERT_EQ(gcb->status_flags & SQ_ERROR, 0u);
  EXPECT_EQ(gcb->ts.capacity, 30);
  // -1 marks the stack as empty, and sqlstt must bring it back to that after a statement.
  EXPECT_EQ(gcb->ts.top, -1);
  EXPECT_EQ(gcb->opts.loop_limit, -1);
  EXPECT_EQ(gcb->opts.long_list_threshold, 200);
  sqlsti(gcb);
  ASSERT_NE(gcb->stmt_pool, nullptr);
  auto* block = static_cast<uint8_t*>(sqlmem(gcb, 64, 0));
  ASSERT_NE(block, nullptr);
  // Callers get zeroed memory and may rely on unset fields being 0 or null.
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
  EXPECT_NE(sqsmem(gcb, 16, 0), nullptr);
  // With flag 1 an allocation that cannot be made returns null and sets no status.
  EXPECT_EQ(sqlmem(gcb, -1, 1), nullptr);
  EXPECT_EQ(gcb->status_flags, 0u);
  // Without it the exit jumps to the armed recovery point with status 0x10.
  gcb->stmt_jmpbuf_armed = 1;
  if (setjmp(gcb->stmt_jmpbuf) == 0) {
    sqlmem(gcb, -1, 0);
    ADD_FAILURE() << "the exit returned";
  }
  EXPECT_EQ(gcb->status_flags & SQ_FATAL, SQ_FATAL);
  // Disarmed at once, because a later failure must not jump into a recovery point that is no
  // longer meant to be used.
  gcb->stmt_jmpbuf_armed = 0;
  sqlstt(gcb);
  EXPECT_EQ(gcb->stmt_pool, nullptr);
  EXPECT_EQ(gcb->current_stmt, nullptr);
  EXPECT_EQ(gcb->parse_tree, nullptr);
  EXPECT_EQ(gcb->ts.top, -1);
  sqlterm(gcb);
  EXPECT_EQ(gcb->proc_pool, nullptr);
}

}  // namespace
