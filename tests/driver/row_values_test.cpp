// Keyed column comparison through a step's row table, the value dump of a cell, the
// procedure's output objects at termination and on the out-of-memory exit, and the
// host's capability bits at procedure initialisation.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "records/qxst.h"
#include "driver/sqxcmp.h"
#include "driver/sqxdrv.h"
#include "driver/sqxinterp.h"
#include "host/abi/m039_members.h"
#include "host/abi/m326_objects.h"
#include "host/catalog/xhcinfo.h"
#include "host/kernel/kernel.h"

namespace {

// One recorded call of an output object method. The first attribute's object is kept only when
// attributes were passed; otherwise it is null.
struct call {
  void* object;
  int32_t method;
  int32_t count;
  void* first_object;
};
std::vector<call> g_calls;
// The result that fake_wobmth hands back, set by a test to play a failing or a quiet method.
int32_t g_method_result = 0;
int32_t fake_wobmth(void* object, void*, int32_t method, int32_t count, object_attribute* attrs) {
  g_calls.push_back({object, method, count, count > 0 ? attrs[0].value.object : nullptr});
  return g_method_result;
}
std::vector<std::string> g_log;
// The arguments must be fetched in the order and with the types the caller passed: a title, then a
// double for message 730, or a length and a text pointer for the others. The precision in the
// format limits the text to its length, so it needs no terminator.
int32_t fake_xpmlog(int32_t number, va_list args) {
  const char* title = va_arg(args, const char*);
  std::string line = std::to_string(number) + " " + title;
  char buf[64];
  if (number == 730) {
    std::snprintf(buf, sizeof buf, " %g", va_arg(args, double));
  } else {
    int n = va_arg(args, int);
    const char* t = va_arg(args, const char*);
    std::snprintf(buf, sizeof buf, " '%.*s'", n, t);
  }
  g_log.push_back(line + buf);
  return 0;
}
int32_t g_reported = 0;
int32_t fake_xprrlog(int32_t, int32_t) {
  ++g_reported;
  return 0;
}

class RowValues : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    gcb = static_cast<SQLGCB*>(std::calloc(1, sizeof(SQLGCB)));
    std::memcpy(gcb->tag, "ESDCB ", 6);
    gcb->source_track = &scanner;
    // The recorders are globals and outlive a fixture, so each test has to start by emptying them.
    g_calls.clear();
    g_log.clear();
    g_method_result = 0;
    g_reported = 0;
  }
  void TearDown() override {
    std::free(gcb);
    // Undone in reverse order, so a slot replaced twice in one test ends up with the routine it
    // had first.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) qen::host::provide(it->module, it->slot, it->routine);
    // The capability test leaves other bits behind in the host's catalog information, which is
    // shared by the tests that follow.
    qen::host::catalog::set_info(qen::host::catalog::kInfoCapability, 0x1);
  }
  void put(int module, int slot, void* routine) {
    // A module's slots begin three entries into its vector, hence the 3. The old routine has to be
    // read before provide overwrites it.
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

// Builds a missing value: the top 16 bits set make the double a NaN, and the kind sits in the next
// byte, so 'A' gives 0xFFFF410000000000. Plain < and > are false for a NaN, which is why the
// comparison needs its own rule for these.
double special(uint8_t kind) {
  uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(kind) << 40);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

TEST_F(RowValues, KeyedComparisonReadsTheNamedRows) {
  QxSt step{};
  char left[32], right[32];
  std::memset(left, ' ', sizeof left);
  std::memset(right, ' ', sizeof right);
  double a = 2.5, b = 7, m = special('A');
  std::memcpy(left, &a, 8);
  std::memcpy(right + 8, &b, 8);
  std::memcpy(right + 16, &m, 8);
  std::memcpy(left + 8, "ABC", 3);
  std::memcpy(right, "ABC  ", 5);
  // Rows 0 and 3 stay null from the initialisation, which the cases for absent rows rely on.
  step.rows[1] = left;
  step.rows[2] = right;
  // A key is row, offset, length and type, with type 1 for numbers and 2 for text. For example {1,
  // 8, 4, 2} reads "ABC " and {2, 0, 2, 2} reads "AB", so the first is greater. A key without a
  // row sorts first, and two such keys are equal.
  const struct {
    row_key a, b;
    int32_t want;
  } cases[] = {
      {{1, 0, 8, 1}, {2, 8, 8, 1}, -1},   // 2.5 < 7
      {{2, 8, 8, 1}, {1, 0, 8, 1}, 1},
      {{1, 0, 8, 1}, {2, 16, 8, 1}, 1},   // a number is above a missing value
      {{2, 16, 8, 1}, {2, 16, 8, 1}, 0},
      {{1, 8, 3, 2}, {2, 0, 5, 2}, 0},    // blank padded
      {{1, 8, 4, 2}, {2, 0, 2, 2}, 1},
      {{3, 0, 8, 1}, {1, 0, 8, 1}, -1},   // no row 3: ordered first, nothing read
      {{9, 0, 8, 1}, {-1, 0, 8, 1}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sqxcmp(&step, &c.a, &c.b), c.want) << c.a.row << "/" << c.a.offset << " " << c.b.row << "/" << c.b.offset;
}

TEST_F(RowValues, ValueDumpOfNumberAndText) {
  put(30, 12, reinterpret_cast<void*>(&fake_xpmlog));
  value_cell n{};
  n.kind = VC_NUMBER;
  n.number = 42.5;
  sqxdval("xsubq: IN value is", &n);
  char text[] = "Smith   ";
  value_cell t{};
  t.kind = VC_CHAR;
  t.text = text;
  // The length ends the text, so the blanks behind "Smith" must not appear in the message.
  t.length = 5;
  sqxdval("name", &t);
  value_cell empty{};
  empty.kind = VC_CHAR;
  sqxdval("empty", &empty);
  // A null cell writes nothing, which is why the log below has three lines for four calls.
  sqxdval("none", nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"730 xsubq: IN value is 42.5", "731 name 'Smith'", "731 empty ''"}));
}

TEST_F(RowValues, TerminationReleasesTheOutputManager) {
  put(326, 1, reinterpret_cast<void*>(&fake_wobmth));
  put(30, 25, reinterpret_cast<void*>(&fake_xprrlog));
  int manager = 0, table = 0;
  for (int32_t result : {0, static_cast<int32_t>(0x80008099u), kObjectQuiet}) {
    // Each pass needs a block as it was before initialisation, since the previous pass ended with
    // sqlterm.
    std::memset(static_cast<void*>(gcb), 0, sizeof(SQLGCB));
    gcb->source_track = &scanner;
    g_calls.clear();
    g_reported = 0;
    g_method_result = result;
    sqlinit(gcb);
    gcb->output_manager = &manager;
    gcb->output_table = &table;
    sqlterm(gcb);
    ASSERT_EQ(g_calls.size(), 1u) << result;
    EXPECT_EQ(g_calls[0].object, &manager);
    EXPECT_EQ(g_calls[0].method, 4);
    // Both pointers are cleared whatever the method returned. Only the failure that is not the
    // quiet one is reported, and just once.
    EXPECT_EQ(gcb->output_manager, nullptr);
    EXPECT_EQ(gcb->output_table, nullptr);
    EXPECT_EQ(g_reported, result == static_cast<int32_t>(0x80008099u) ? 1 : 0) << result;
  }
  // Without a manager there is nothing to release.
  std::memset(static_cast<void*>(gcb), 0, sizeof(SQLGCB));
  g_calls.clear();
  sqlinit(gcb);
  sqlterm(gcb);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(RowValues, OutOfMemoryExitCancelsTheTableBeingWritten) {
  put(326, 1, reinterpret_cast<void*>(&fake_wobmth));
  int manager = 0, table = 0;
  sqlinit(gcb);
  sqlsti(gcb);
  gcb->output_manager = &manager;
  gcb->output_table = &table;
  gcb->stmt_jmpbuf_armed = 1;
  // The size -1 cannot be met, and flag 0 makes sqlmem leave through the armed jump buffer.
  // Control comes back here with a nonzero value and skips the block.
  if (setjmp(gcb->stmt_jmpbuf) == 0) {
    sqlmem(gcb, -1, 0);
    ADD_FAILURE() << "the exit returned";
  }
  gcb->stmt_jmpbuf_armed = 0;
  // The order counts: first 428 with the table as its single attribute, then 438.
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0].method, 428);
  EXPECT_EQ(g_calls[0].count, 1);
  EXPECT_EQ(g_calls[0].first_object, &table);
  EXPECT_EQ(g_calls[1].method, 438);
  EXPECT_EQ(gcb->output_table, nullptr);
  EXPECT_EQ(gcb->output_manager, &manager);  // the manager stays for the procedure
  sqlstt(gcb);
  g_calls.clear();
  // The manager is a local variable of this test, so it is taken out by hand and termination finds
  // nothing to release.
  gcb->output_manager = nullptr;
  sqlterm(gcb);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(RowValues, HostCapabilityFromTheCatalogInformation) {
  // Either of the two lowest bits makes the host capable and higher bits have no say: 0x10004
  // gives 0 and 0x10001 gives 1.
  const struct {
    int32_t bits;
    int32_t capable;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {0x10004, 0}, {0x10001, 1}};
  for (const auto& c : cases) {
    std::memset(static_cast<void*>(gcb), 0, sizeof(SQLGCB));
    ASSERT_TRUE(qen::host::catalog::set_info(qen::host::catalog::kInfoCapability, c.bits));
    sqlinit(gcb);
    EXPECT_EQ(gcb->host_capable, c.capable) << c.bits;
    sqlterm(gcb);
  }
  int32_t v = -1;
  // An unknown item returns an error and still overwrites the caller's -1 with 0.
  EXPECT_NE(xhcinfo(2, &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(qen::host::catalog::set_info(2, 1));
  // The speed figure sets the statement's yield interval.
  ASSERT_TRUE(qen::host::catalog::set_info(qen::host::catalog::kInfoSpeed, 10000));
  std::memset(static_cast<void*>(gcb), 0, sizeof(SQLGCB));
  gcb->source_track = &scanner;
  sqlinit(gcb);
  sqlsti(gcb);
  EXPECT_EQ(gcb->check_interval, 50);
  sqlstt(gcb);
  sqlterm(gcb);
  // TearDown resets only the capability, so the speed has to be put back here.
  qen::host::catalog::set_info(qen::host::catalog::kInfoSpeed, 0);
}

}  // namespace
