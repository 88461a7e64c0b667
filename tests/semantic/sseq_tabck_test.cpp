// The statement's collating sequence, the sort-sequence comparison, and the checks on
// an opened table (the table services stood in for by a scripted table).
#include "tests/semantic/tree_support.h"

#include "records/qxst.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/options/options.h"
#include "runtime/trantab.h"
#include "semantic/sqlsseq.h"
#include "semantic/sqltabck.h"

namespace {

using tree_test::TreeTest;

class SortSequence : public TreeTest {
 protected:
  // Options set through set_option belong to the host and not to the gcb, so they would carry over
  // into the next test unless reset here.
  void TearDown() override {
    qen::host::reset_options();
    TreeTest::TearDown();
  }
  // sqlsseq fills eight blank-padded characters and the ninth byte stays zero to end the string.
  // "No sequence" therefore reads as eight blanks, not as an empty string.
  std::string sseq() {
    char out[9] = {};
    sqlsseq(gcb, out);
    return out;
  }
};

// A name set on the statement is returned as it stands. Once it is blank the SORTSEQ option is
// consulted, and "ascii" there gives blanks without loading tables or reporting anything.
TEST_F(SortSequence, StatementNameThenOption) {
  EXPECT_EQ(sseq(), "        ");
  std::memcpy(gcb->opts.sortseq_name, "DANISH  ", 8);
  EXPECT_EQ(sseq(), "DANISH  ");
  std::memset(gcb->opts.sortseq_name, ' ', 8);
  ASSERT_EQ(qen::host::set_option("SORTSEQ", "ascii"), 0);
  EXPECT_EQ(sseq(), "        ");
  EXPECT_EQ(gcb->opts.sortseq_tables, nullptr);  // nothing loaded
  EXPECT_EQ(record.messages, std::vector<int32_t>{});
}

// An unknown name also comes back as blanks, like "ascii"; only message 424 and SQ_ERROR tell the
// two apart.
TEST_F(SortSequence, UnknownSequenceIsReported) {
  ASSERT_EQ(qen::host::set_option("SORTSEQ", "nosuchsq"), 0);
  EXPECT_EQ(sseq(), "        ");
  EXPECT_EQ(record.count(424), 1);
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, SQ_ERROR);
  EXPECT_EQ(gcb->opts.sortseq_tables, nullptr);
}

// One catalog entry, "MYSEQ", holding both tables.
struct fake_entry {
  int next;
};
fake_entry g_entry;
uint8_t g_tables[2][256];
// The match is exact, while the test sets the option as "myseq". The open succeeds only if the
// name arrives in upper case and with its length free of padding.
int32_t cat_open(const char*, const char* name, int32_t length, int32_t, void** entry) {
  if (std::string(name, static_cast<size_t>(length)) != "MYSEQ") return qen::runtime::kTrantabNotFound;
  g_entry.next = 0;
  *entry = &g_entry;
  return 0;
}
// Hands out one 256-byte table per call, the first tagged '^' and the second '_', and answers the
// third call with the end code. cat_open rewinds the position.
int32_t cat_read(void* entry, uint8_t* area, char* tag) {
  auto* e = static_cast<fake_entry*>(entry);
  if (e->next > 1) return qen::runtime::kTrantabEnd;
  std::memcpy(area, g_tables[e->next], 256);
  *tag = e->next == 0 ? '^' : '_';
  ++e->next;
  return 0;
}
int32_t cat_write(void*, const uint8_t*, char) { return 0; }
int32_t cat_close(void*, int32_t) { return 0; }

TEST_F(SortSequence, StoredSequenceIsLoaded) {
  for (int i = 0; i < 256; ++i) {
    // The first table is reversed and the second is the identity, so they differ in every entry
    // and loading them in the wrong order would show.
    g_tables[0][i] = static_cast<uint8_t>(255 - i);
    g_tables[1][i] = static_cast<uint8_t>(i);
  }
  static const qen::runtime::trantab_catalog catalog{cat_open, cat_read, cat_write, cat_close};
  qen::runtime::set_trantab_catalog(&catalog);
  ASSERT_EQ(qen::host::set_option("SORTSEQ", "myseq"), 0);
  QxSt step{};
  sqlpsss(gcb, &step);
  // Detached before the checks, so that an assertion ending the test early does not leave the
  // scripted catalog installed.
  qen::runtime::set_trantab_catalog(nullptr);
  EXPECT_EQ(std::string(step.order.sortseq, 8), "MYSEQ   ");
  ASSERT_NE(gcb->opts.sortseq_tables, nullptr);
  // Both tables lie in one block: the '^' table in bytes 0 to 255, the '_' table from byte 256 on.
  EXPECT_EQ(std::memcmp(gcb->opts.sortseq_tables, g_tables[0], 256), 0);
  EXPECT_EQ(std::memcmp(gcb->opts.sortseq_tables + 256, g_tables[1], 256), 0);
  EXPECT_EQ(record.messages, std::vector<int32_t>{});
}

// The record holds the name in bytes 0 to 7 and a 16-bit code at offset 8. Code 2 gives 1 when the
// names are equal, code 0 gives 1 when they differ, and code 1 gives 0 even for equal names.
TEST(SortSequenceCompare, CodeAndNames) {
  struct { const char* table; uint16_t code; const char* name; int32_t expect; } cases[] = {
      {"DANISH  ", 2, "DANISH  ", 1}, {"DANISH  ", 2, "SWEDISH ", 0},
      {"DANISH  ", 0, "SWEDISH ", 1}, {"DANISH  ", 0, "DANISH  ", 0}, {"DANISH  ", 1, "DANISH  ", 0},
  };
  for (const auto& c : cases) {
    char info[12] = {};
    std::memcpy(info, c.table, 8);
    std::memcpy(info + 8, &c.code, 2);
    EXPECT_EQ(sqlpess(info, c.name), c.expect) << c.code << c.name;
  }
}

// A scripted table: its control word, whether reopening gets member-level control, and
// its indexes with their statistics.
struct scripted_table {
  int64_t control = 0;
  bool grant_on_reopen = false;
  int16_t asked_level = 0;
  int reopens = 0;
  int fetches = 0;
  int32_t stat_rc = 0;
  qen::ds::index_entry* indexes = nullptr;
};
scripted_table* g_table = nullptr;

// The two items run in opposite directions: 26 writes the 8-byte control word into the caller's
// area, 27 reads a 2-byte level from it.
int32_t fake_xoinfo(qen::ds::handle*, int32_t item, void* area) {
  if (item == 26) std::memcpy(area, &g_table->control, 8);
  if (item == 27) std::memcpy(&g_table->asked_level, area, 2);
  return 0;
}
// Control is granted only if level 2 was requested through item 27 beforehand, so a reopen without
// that request changes nothing but the counter.
int32_t fake_xoreopn(qen::ds::handle*, uint32_t) {
  ++g_table->reopens;
  if (g_table->grant_on_reopen && g_table->asked_level == 2) g_table->control = 1;
  return 0;
}
int32_t fake_xikobtn(qen::ds::handle*, qen::ds::index_entry** out) {
  ++g_table->fetches;
  *out = g_table->indexes;
  return 0;
}
// The statistics are filled in even when the scripted return code reports failure, so the caller
// has to judge by the code.
int32_t fake_xikstat(qen::ds::handle*, const qen::ds::index_entry*, qen::ds::index_stats* s) {
  s->rows = 10;
  s->distinct_low = 10;
  return g_table->stat_rc;
}

class TableChecks : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    g_table = &script;
    hook(203, 4, reinterpret_cast<void*>(&fake_xoinfo));
    hook(203, 3, reinterpret_cast<void*>(&fake_xoreopn));
    hook(205, 11, reinterpret_cast<void*>(&fake_xikobtn));
    hook(205, 10, reinterpret_cast<void*>(&fake_xikstat));
    ref = table(1);
    ref->handle = &fake_handle;
    // Bit 0x1 marks the table as having indexes; without it no index list is fetched, as the bare
    // table below shows.
    ref->info38 = 1;
  }
  void TearDown() override {
    g_table = nullptr;
    TreeTest::TearDown();
  }
  scripted_table script;
  qen::ds::handle fake_handle{};
  ds_ref* ref = nullptr;
};

// Control word 2 is enough at once. With 0 the table is reopened and the word read again, which
// now finds the 1 set by fake_xoreopn.
TEST_F(TableChecks, ExclusiveControl) {
  script.control = 2;
  EXPECT_EQ(sqlexcl(gcb, ref), 1);
  EXPECT_EQ(script.reopens, 0);
  script.control = 0;
  script.grant_on_reopen = true;
  EXPECT_EQ(sqlexcl(gcb, ref), 1);
  EXPECT_EQ(script.reopens, 1);
  // The user chose the control level: no reopen.
  script.control = 0;
  // The option follows another one and has extra blanks before the equals sign, so the search has
  // to cope with both.
  static const char kOptions[] = "where=(x>1) cntllev  = rec";
  ref->options_text = kOptions;
  ref->options_length = sizeof kOptions - 1;
  EXPECT_EQ(sqlexcl(gcb, ref), 0);
  EXPECT_EQ(script.reopens, 1);
  ref->options_text = nullptr;
  ref->options_length = 0;
  script.grant_on_reopen = false;
  EXPECT_EQ(sqlexcl(gcb, ref), 0);
}

// The chain is plain (1), unique2 (2, 1), unique_nomiss (3). Columns 1 and 2 cover unique2
// although its keys are in the other order. Columns 1 and 3 fail, because unique2 lacks column 2
// and the index on 3 is NOMISS.
TEST_F(TableChecks, UniqueKeyAndIndexListOnce) {
  qen::ds::index_entry plain{}, unique2{}, unique_nomiss{};
  plain.count = 1;
  plain.keys[0].var = 1;
  unique2.flags = 0x2;
  unique2.count = 2;
  unique2.keys[0].var = 2;
  unique2.keys[1].var = 1;
  unique_nomiss.flags = 0x2 | 0x4;
  unique_nomiss.count = 1;
  unique_nomiss.keys[0].var = 3;
  plain.next = &unique2;
  unique2.next = &unique_nomiss;
  script.indexes = &plain;
  auto keys = [&](std::vector<std::pair<const char*, int32_t>> cols) {
    sql_node* l = node(NK_OBJ);
    for (auto& c : cols) sqlset(gcb, l, -1, column(c.first, c.second, ref));
    return l;
  };
  EXPECT_EQ(sqlfuk(keys({{"A", 1}, {"B", 2}}), ref), 1);
  EXPECT_EQ(sqlfuk(keys({{"A", 1}}), ref), 0);      // only a non-unique index
  EXPECT_EQ(sqlfuk(keys({{"C", 3}}), ref), 0);      // unique but NOMISS
  EXPECT_EQ(sqlfuk(keys({{"A", 1}, {"C", 3}}), ref), 0);
  // Four lookups cost one fetch, so the list is kept with the table. The statistics are still
  // asked for later, since changing stat_rc alters the next answer without another fetch.
  EXPECT_EQ(script.fetches, 1);
  // Statistics not available: reported and skipped unless the table allows it.
  script.stat_rc = static_cast<int32_t>(0x8001F84Fu);
  EXPECT_EQ(sqlfuk(keys({{"A", 1}, {"B", 2}}), ref), 0);
  // Bit 0x1 has to stay set beside 0x8, or the table would count as having no indexes.
  ref->info38 = 1 | 0x8;
  EXPECT_EQ(sqlfuk(keys({{"A", 1}, {"B", 2}}), ref), 1);
  // No indexes: no list is fetched.
  ds_ref* bare = table(2);
  bare->handle = &fake_handle;
  sqlsdsk(bare);
  EXPECT_EQ(bare->index_list, nullptr);
  EXPECT_EQ(script.fetches, 1);
}

}  // namespace
