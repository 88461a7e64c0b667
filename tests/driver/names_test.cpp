// Member names in messages (quoted, kept or upper-cased) and the note of a created table.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/sqxdrv.h"
#include "host/abi/m039_members.h"
#include "host/abi/m203_dataset.h"
#include "host/kernel/kernel.h"

namespace {

// Checks how sqlpma prints names, how sqlpfn3 lays out a name record and which note sqxclom
// writes, with the host routines replaced by fakes. The fixture installs the fakes first and then
// initializes a zeroed control block. The output fakes record what they receive in g_out and
// g_notes for the tests to compare. The dataset fakes answer from g_rows and g_columns, which a
// test sets before its calls.
struct printed {
  std::string format;
  std::string text;  // the (length, text) pair of the first %*s or %*v
};
std::vector<printed> g_out;
std::vector<std::vector<long long>> g_notes;  // message number and its numeric arguments

int32_t fake_xpsn(const char* format, va_list args) {
  printed p{format, ""};
  // The arguments are read only when the format takes a length and text pair; otherwise the text
  // stays empty.
  if (std::strstr(format, "%*")) {
    int n = va_arg(args, int);
    const char* t = va_arg(args, const char*);
    p.text.assign(t, static_cast<size_t>(n));
  }
  g_out.push_back(p);
  return 0;
}
int32_t fake_xpmout(int32_t number, va_list args) {
  std::vector<long long> v{number};
  int n = va_arg(args, int);
  const char* name = va_arg(args, const char*);
  g_out.push_back({"note", std::string(name, static_cast<size_t>(n))});
  // Arguments must be read in the order and width they were passed: 737 carries a 64-bit row count
  // before the column count, so {737, 12, 3} means 12 rows and 3 columns.
  if (number == 737) v.push_back(va_arg(args, long long));
  v.push_back(va_arg(args, int));
  g_notes.push_back(v);
  return 0;
}
int32_t fake_select(int32_t, int32_t) { return 0; }
int32_t fake_lib(void*, const char*, qen::ds::library_info* out) {
  out->attributes = 0;  // names are upper-cased
  return 0;
}
int64_t g_rows = 0;
int32_t g_columns = 0;
int32_t fake_xoinfo(qen::ds::handle*, int32_t item, void* area) {
  if (item == 81) std::strcpy(static_cast<char*>(area), "WORK.NEWT");
  if (item == 97) *static_cast<int32_t*>(area) = g_columns;
  if (item == 2) *static_cast<int64_t*>(area) = g_rows;
  return 0;
}
int32_t g_closed = 0;
int32_t fake_xoclose(qen::ds::handle*, int32_t) {
  ++g_closed;
  return 0;
}

class Names : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    put(30, 14, &fake_xpsn);
    put(30, 11, &fake_xpmout);
    put(30, 20, &fake_select);
    put(39, 43, &fake_lib);
    put(203, 4, &fake_xoinfo);
    put(203, 2, &fake_xoclose);
    gcb = static_cast<SQLGCB*>(std::calloc(1, sizeof(SQLGCB)));
    std::memcpy(gcb->tag, "ESDCB ", 6);
    gcb->source_track = &scanner;
    sqlinit(gcb);
    sqlsti(gcb);
    // Drops anything printed during initialization, so the tests can index from 0.
    g_out.clear();
    g_notes.clear();
  }
  void TearDown() override {
    sqlstt(gcb);
    sqlterm(gcb);
    std::free(gcb);
    // Runs last so that sqlstt and sqlterm still meet the fakes, and in reverse so that a slot
    // replaced twice ends with its first routine.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) qen::host::provide(it->module, it->slot, it->routine);
  }
  template <class F>
  void put(int module, int slot, F f) {
    saved.push_back({module, slot, qen::host::global()->vector[module][slot + 3]});
    qen::host::provide(module, slot, reinterpret_cast<void*>(f));
  }
  struct saved_slot {
    int module, slot;
    void* routine;
  };
  std::vector<saved_slot> saved;
  SQLGCB* gcb = nullptr;
  int scanner = 0;
};

TEST_F(Names, MemberNames) {
  sqlpma(gcb, 0, 5, "MyTab");
  sqlpma(gcb, 1, 5, "MyTab");
  std::string long_name = "a_member_name_longer_than_32_chars_x";
  sqlpma(gcb, 0, static_cast<int32_t>(long_name.size()), long_name.c_str());
  // With this option the case is kept although the second argument is 0 again.
  gcb->opts.option_bits |= OPT_QUOTE_NAMES;
  sqlpma(gcb, 0, 5, "MyTab");
  ASSERT_EQ(g_out.size(), 4u);
  EXPECT_EQ(g_out[0].format, "%*v");
  EXPECT_EQ(g_out[0].text, "MYTAB");
  EXPECT_EQ(g_out[1].text, "MyTab");
  EXPECT_EQ(g_out[2].text, "A_MEMBER_NAME_LONGER_THAN_32_CHARS_X");
  EXPECT_EQ(g_out[3].format, "\"%*s\"");
  EXPECT_EQ(g_out[3].text, "MyTab");  // quoted names print exactly as written
}

TEST_F(Names, QualifiedNameRecord) {
  char record[64];
  sqlpfn3(gcb, "WORK    ", "abc", 3, record);
  EXPECT_EQ(std::string(record, 8), "WORK    ");
  int16_t n = 0;
  // The length is a two-byte integer at offset 20 and the name follows at 22, so three characters
  // put the closing zero at 25.
  std::memcpy(&n, record + 20, 2);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::string(record + 22, 3), "ABC");
  EXPECT_EQ(record[25], 0);
}

TEST_F(Names, CreatedTableNote) {
  auto* table = reinterpret_cast<qen::ds::handle*>(&scanner);
  g_columns = 3;
  g_rows = 12;
  EXPECT_EQ(sqxclom(gcb, table, 0, 5, 1), 0);  // the table's own count is printed
  EXPECT_EQ(sqxclom(gcb, table, 0, 0, 1), 0);
  // A negative count selects note 738, which has no row figure; 5 shows the 12 from g_rows, and 0
  // shows 0.
  EXPECT_EQ(sqxclom(gcb, table, 0, -1, 1), 0);
  ASSERT_EQ(g_notes.size(), 3u);
  EXPECT_EQ(g_notes[0], (std::vector<long long>{737, 12, 3}));
  EXPECT_EQ(g_notes[1], (std::vector<long long>{737, 0, 3}));
  EXPECT_EQ(g_notes[2], (std::vector<long long>{738, 3}));
  EXPECT_EQ(g_out.back().text, "WORK.NEWT");
  EXPECT_EQ(g_closed, 3);
  // A null table still returns 0 and closes nothing, so the count stays at 3.
  EXPECT_EQ(sqxclom(gcb, nullptr, 0, 5, 1), 0);
  EXPECT_EQ(g_closed, 3);
}

}  // namespace
