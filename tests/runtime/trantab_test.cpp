// Translation tables read from and written to "TRANTAB " catalog entries, against an
// in-memory catalog: the language fall-backs, entries with one table, upper-cased names,
// writes that fail half way, and the built-in sequences; then the host's own entries.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/library/library.h"
#include "runtime/trantab.h"

namespace {

using table = std::array<uint8_t, 256>;
using record = std::pair<char, table>;

// The catalog: entries by name; an open entry is a cursor over its records or a list
// being written, committed on a keeping close.
struct fake_catalog {
  std::map<std::string, std::vector<record>> entries;
  std::vector<std::string> opened;  // names asked for, in order
  int fail_write_at = -1;           // the n-th write (from 0) fails
  int writes = 0;
  int open_now = 0;
};
// The callbacks receive no context argument, so they find the catalog through this pointer. SetUp
// aims it at the fixture's own member and TearDown clears it again.
fake_catalog* g_cat = nullptr;

// The handle behind the void pointer: c_open allocates it and c_close deletes it. Reads advance
// next; writes gather in pending and leave the stored entry alone until the close.
struct open_entry {
  std::string name;
  bool writing;
  size_t next = 0;
  std::vector<record> pending;
};

// Notes the name before looking it up, so a failed open shows in opened too. The name comes with
// its length and without blank padding, unlike the type, which is compared over 8 characters.
int32_t c_open(const char* type, const char* name, int32_t length, int32_t mode, void** out) {
  EXPECT_EQ(std::string(type, 8), "TRANTAB ");
  std::string n(name, static_cast<size_t>(length));
  g_cat->opened.push_back(n);
  // Returns before anything is allocated or counted, so a failed open owes no close. Opening for
  // writing does not need the entry to exist.
  if (mode == qen::runtime::kTrantabOpenRead && g_cat->entries.count(n) == 0) return qen::runtime::kTrantabNotFound;
  *out = new open_entry{n, mode == qen::runtime::kTrantabOpenWrite, 0, {}};
  ++g_cat->open_now;
  return 0;
}
// Hands out one record per call in stored order. At the end it returns kTrantabEnd and leaves area
// and tag as they were.
int32_t c_read(void* e, uint8_t* area, char* tag) {
  auto* o = static_cast<open_entry*>(e);
  const auto& recs = g_cat->entries[o->name];
  if (o->next == recs.size()) return qen::runtime::kTrantabEnd;
  *tag = recs[o->next].first;
  std::memcpy(area, recs[o->next].second.data(), 256);
  ++o->next;
  return 0;
}
int32_t c_write(void* e, const uint8_t* area, char tag) {
  // The count before the increment is compared, so fail_write_at = 1 lets write 0 through and
  // fails the second one. The default -1 never matches, and a failing write adds nothing to
  // pending.
  if (g_cat->writes++ == g_cat->fail_write_at) return static_cast<int32_t>(0x8001F840u);
  record r{tag, {}};
  std::memcpy(r.second.data(), area, 256);
  static_cast<open_entry*>(e)->pending.push_back(r);
  return 0;
}
// Flags of 0 keep what was written and replace the whole entry; another value drops the pending
// records. The handle is freed either way.
int32_t c_close(void* e, int32_t flags) {
  auto* o = static_cast<open_entry*>(e);
  if (o->writing && flags == 0) g_cat->entries[o->name] = o->pending;
  delete o;
  --g_cat->open_now;
  return 0;
}
const qen::runtime::trantab_catalog kCatalog = {&c_open, &c_read, &c_write, &c_close};

table filled(uint8_t v) {
  table t;
  t.fill(v);
  return t;
}

class Trantab : public ::testing::Test {
 protected:
  void SetUp() override {
    g_cat = &cat;
    qen::runtime::set_trantab_catalog(&kCatalog);
  }
  void TearDown() override {
    EXPECT_EQ(cat.open_now, 0);  // every entry closed
    // Null puts the default catalog back. The callbacks must not stay installed once g_cat is
    // null, because they follow it without a check.
    qen::runtime::set_trantab_catalog(nullptr);
    g_cat = nullptr;
  }
  fake_catalog cat;
};

// A null buffer means the table is not wanted. With both wanted, the result tells what was
// missing: kTrantabEnd for no second table, 1 for no first, 2 for neither. Asking ONLY2 for just
// table 2 gives 0, since nothing wanted is missing.
TEST_F(Trantab, ReadsOfEntriesWithOneTwoOrNoTables) {
  cat.entries["BOTH"] = {{'^', filled(1)}, {'_', filled(2)}};
  cat.entries["ONLY1"] = {{'^', filled(3)}};
  cat.entries["ONLY2"] = {{'_', filled(4)}};
  cat.entries["EMPTY"] = {};
  struct {
    const char* name;
    bool want1, want2;
    int32_t result;
    uint8_t got1, got2;  // 0xEE: the buffer is untouched
  } cases[] = {
      {"BOTH    ", true, true, 0, 1, 2},
      {"BOTH    ", true, false, 0, 1, 0xEE},
      {"BOTH    ", false, true, 0, 0xEE, 2},
      {"ONLY1   ", true, true, qen::runtime::kTrantabEnd, 3, 0xEE},
      {"ONLY1   ", true, false, 0, 3, 0xEE},
      {"ONLY2   ", true, true, 1, 0xEE, 4},
      {"ONLY2   ", false, true, 0, 0xEE, 4},
      {"EMPTY   ", true, true, 2, 0xEE, 0xEE},
      {"NOSUCH  ", true, true, qen::runtime::kTrantabNotFound, 0xEE, 0xEE},
      {"both    ", true, true, 0, 1, 2},  // lower case finds the upper-case entry
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.want1 ? " t1" : "") + (c.want2 ? " t2" : ""));
    table t1 = filled(0xEE), t2 = filled(0xEE);
    EXPECT_EQ(zgetttb(c.name, c.want1 ? t1.data() : nullptr, c.want2 ? t2.data() : nullptr), c.result);
    EXPECT_EQ(t1, filled(c.got1));
    EXPECT_EQ(t2, filled(c.got2));
  }
}

TEST_F(Trantab, LanguageFallbacksAndTheirLimits) {
  cat.entries["DANISH"] = {{'^', filled(5)}, {'_', filled(6)}};
  cat.entries["SWEDISH"] = {{'^', filled(7)}, {'_', filled(8)}};
  table t1{}, t2{};
  EXPECT_EQ(zgetttb("NORWEGIA", t1.data(), t2.data()), 0);
  EXPECT_EQ(t1, filled(5));
  EXPECT_EQ(cat.opened, (std::vector<std::string>{"NORWEGIA", "DANISH"}));
  // zgettab takes a name with its length, here 7, while zgetttb takes 8 characters padded with
  // blanks. Lower-case finnish ends at SWEDISH, whose second table is filled with 8.
  EXPECT_EQ(zgettab("finnish", 7, t1.data(), t2.data()), 0);
  EXPECT_EQ(t2, filled(8));
  cat.opened.clear();
  EXPECT_EQ(zgetttb("NORWEGIA", t1.data(), nullptr), 0);
  // Other names do not fall back; a fall-back without its entry fails with its code.
  cat.entries.erase("DANISH");
  cat.opened.clear();
  EXPECT_EQ(zgetttb("NORWEGIA", t1.data(), t2.data()), qen::runtime::kTrantabNotFound);
  EXPECT_EQ(cat.opened, (std::vector<std::string>{"NORWEGIA", "DANISH"}));
  cat.opened.clear();
  EXPECT_EQ(zgetttb("NORWAY  ", t1.data(), t2.data()), qen::runtime::kTrantabNotFound);
  EXPECT_EQ(cat.opened, (std::vector<std::string>{"NORWAY"}));
}

// With no buffer to fill, the call succeeds without opening anything. An 11-character name and a
// blank one are refused before the catalog is asked, which the empty opened list proves.
TEST_F(Trantab, NothingRequestedReadsNothingAndBadNamesFail) {
  EXPECT_EQ(zgetttb("ANY     ", nullptr, nullptr), 0);
  EXPECT_TRUE(cat.opened.empty());
  table t{};
  EXPECT_EQ(zgettab("TOOLONGNAME", 11, t.data(), nullptr), qen::runtime::kTrantabNotFound);
  EXPECT_EQ(zgetttb("        ", t.data(), nullptr), qen::runtime::kTrantabNotFound);
  EXPECT_TRUE(cat.opened.empty());
}

TEST_F(Trantab, WritesAndReadsBack) {
  table a = filled(9), b = filled(10);
  EXPECT_EQ(zputttb("mine    ", a.data(), b.data()), 0);
  ASSERT_EQ(cat.entries.count("MINE"), 1u);
  EXPECT_EQ(cat.entries["MINE"].size(), 2u);
  // The tag tells the tables apart on reading: '^' marks table 1 and '_' table 2.
  EXPECT_EQ(cat.entries["MINE"][0].first, '^');
  EXPECT_EQ(cat.entries["MINE"][1].first, '_');
  table t1{}, t2{};
  EXPECT_EQ(zgetttb("MINE    ", t1.data(), t2.data()), 0);
  EXPECT_EQ(t1, a);
  EXPECT_EQ(t2, b);
  EXPECT_EQ(zputtab("TWO", 3, nullptr, b.data()), 0);
  EXPECT_EQ(zgetttb("TWO     ", t1.data(), t2.data()), 1);
}

// The first table is already pending when the second write fails. The close must then carry
// nonzero flags, or c_close would replace KEEP with a lone new table; the old fill of 7 shows it
// did not.
TEST_F(Trantab, AFailedWriteLeavesNoHalfEntry) {
  table a = filled(1), b = filled(2);
  cat.entries["KEEP"] = {{'^', filled(7)}};
  cat.fail_write_at = 1;  // the second table
  EXPECT_EQ(zputtab("KEEP", 4, a.data(), b.data()), static_cast<int32_t>(0x8001F840u));
  EXPECT_EQ(cat.entries["KEEP"].size(), 1u);
  EXPECT_EQ(cat.entries["KEEP"][0].second, filled(7));
}

TEST_F(Trantab, BuiltInSequencesInstallAndInvert) {
  EXPECT_EQ(qen::runtime::ztraninst(), 0);
  for (const char* name : {"ASCII   ", "EBCDIC  "}) {
    SCOPED_TRACE(name);
    table t1{}, t2{};
    ASSERT_EQ(zgetttb(name, t1.data(), t2.data()), 0);
    // Holding for all 256 values also means that table 1 maps no two characters to the same code.
    for (int c = 0; c < 256; ++c) EXPECT_EQ(t2[t1[c]], c);  // table 2 undoes table 1
  }
  const uint8_t* e1;
  ASSERT_TRUE(qen::runtime::ztranbi("ebcdic  ", &e1, nullptr));
  EXPECT_EQ(e1[' '], 0x40);
  EXPECT_EQ(e1['A'], 0xC1);
  EXPECT_EQ(e1['a'], 0x81);
  EXPECT_EQ(e1['0'], 0xF0);
  EXPECT_FALSE(qen::runtime::ztranbi("KLINGON ", &e1, nullptr));
}

// The host's own catalog entries, through the default.
TEST(TrantabHost, EntriesKeepTheirTablesAndTags) {
  qen::host::start({QEN_MODULE_DIR});
  ASSERT_EQ(qen::host::make_work_library(), 0);
  qen::runtime::set_trantab_catalog(nullptr);
  ASSERT_EQ(qen::runtime::ztraninst(), 0);
  const uint8_t* e1;
  const uint8_t* e2;
  ASSERT_TRUE(qen::runtime::ztranbi("EBCDIC  ", &e1, &e2));
  table t1{}, t2{};
  ASSERT_EQ(zgetttb("ebcdic  ", t1.data(), t2.data()), 0);
  EXPECT_EQ(0, std::memcmp(t1.data(), e1, 256));
  EXPECT_EQ(0, std::memcmp(t2.data(), e2, 256));
  table only2 = filled(0x42);
  ASSERT_EQ(zputtab("QENT2", 5, nullptr, only2.data()), 0);
  t1 = filled(0xEE);
  // The same result codes as with the in-memory catalog: 1 with the first buffer left at 0xEE. For
  // QENT1 below, kTrantabEnd comes back although table 1 was delivered.
  EXPECT_EQ(zgettab("QENT2", 5, t1.data(), t2.data()), 1);
  EXPECT_EQ(t1, filled(0xEE));
  EXPECT_EQ(t2, only2);
  table only1 = filled(0x17);
  ASSERT_EQ(zputtab("QENT1", 5, only1.data(), nullptr), 0);
  EXPECT_EQ(zgettab("QENT1", 5, t1.data(), t2.data()), qen::runtime::kTrantabEnd);
  EXPECT_EQ(t1, only1);
  EXPECT_EQ(zgetttb("NOSUCHTB", t1.data(), nullptr), qen::runtime::kTrantabNotFound);
}

}  // namespace
