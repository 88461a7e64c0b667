// Binding of dictionary-table references: the name is found in the host's list (all 30
// entries, any case) and numbered by its position; an unknown name is reported with
// messages 85 and 86 and fails the statement; every bound reference takes the next table
// number with its tag, up to the statement's limit of 256 tables (message 366 once).
#include <cstring>
#include <string>

#include "host/abi/m272_dictionary.h"
#include "host/abi/m477_sqx.h"
#include "semantic/rslv_later.h"
#include "semantic/sqlrslv.h"
#include "tests/semantic/tree_support.h"

namespace {

using tree_test::TreeTest;

// A full list: "T1" .. "T30".
struct full_list {
  // The entries hold pointers into these strings, so the strings must stay unchanged while the
  // list is in use, and a copied full_list would still point into the original.
  std::string names[qen::dict::kTables];
  qen::dict::table_entry entries[qen::dict::kTables];
  full_list() {
    for (int i = 0; i < qen::dict::kTables; ++i) {
      names[i] = "T" + std::to_string(i + 1);
      // Entry i carries the name T(i+1), so the digits in a name equal its position counted from
      // 1: index 29 holds "T30".
      entries[i] = {names[i].c_str(), static_cast<int32_t>(names[i].size()), 1};
    }
  }
};
// The hooked functions are plain functions without access to the fixture, so SetUp points these
// globals at its members and TearDown clears them.
full_list* g_list = nullptr;
std::string* g_printed = nullptr;

const qen::dict::table_entry* on_sqxsobt() { return g_list->entries; }
// Writes just the number in brackets, while on_sqlpma appends the bare name to the same string. An
// unknown name therefore reads "[85]NOSUCH[86]", which checks the order of the three calls as
// well.
int32_t on_block_message(int32_t number, va_list) {
  *g_printed += "[" + std::to_string(number) + "]";
  return 0;
}
void on_sqlpma(SQLGCB*, int32_t, int32_t length, const char* name) { g_printed->append(name, static_cast<size_t>(length)); }

class DictionaryBinding : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    g_list = &list;
    g_printed = &printed;
    hook(272, 3, reinterpret_cast<void*>(&on_sqxsobt));
    hook(30, xpm_slot, reinterpret_cast<void*>(&on_block_message));
    hook(30, xpmout_slot, reinterpret_cast<void*>(&on_block_message));
    hook(477, 38, reinterpret_cast<void*>(&on_sqlpma));
  }
  void TearDown() override {
    // The base class is torn down first, while the globals still point at live fixture members.
    TreeTest::TearDown();
    g_list = nullptr;
    g_printed = nullptr;
  }
  sql_node* sobt(const char* name) {
    sql_node* n = sqlaloc(gcb, NK_SOBT);
    std::memcpy(as_sobt(n)->name, name, std::strlen(name));
    // The length is stored beside the name, and the name is copied without its terminator, so the
    // two must be set together.
    as_sobt(n)->length = static_cast<int16_t>(std::strlen(name));
    return n;
  }
  full_list list;
  std::string printed;
};

TEST_F(DictionaryBinding, NamesAreNumberedByTheirPlaceInTheList) {
  struct bound_case {
    const char* name;
    const char* alias;
    int32_t dictionary;
  } cases[] = {
      {"T1", nullptr, 1},
      {"t30", nullptr, 30},  // the last entry, any case
      {"T7", "dt", 7},
  };
  int32_t table = 0;
  // Two numberings run side by side: dictionary is the place in the list, table_number the order
  // of binding. "t30" is bound second and so gets dictionary 30 but table number 2.
  for (const bound_case& c : cases) {
    SCOPED_TRACE(c.name);
    sql_node* leaf = sobt(c.name);
    const int32_t alias_length = c.alias != nullptr ? static_cast<int32_t>(std::strlen(c.alias)) : 0;
    rslv_sob(gcb, leaf, c.alias, alias_length);
    ++table;
    EXPECT_EQ(as_sobt(leaf)->dictionary, c.dictionary);
    EXPECT_EQ(as_sobt(leaf)->table_number, table);
    EXPECT_EQ(gcb->table_count, table);
    // The tag set holds the reference's own table number and nothing from the earlier ones.
    EXPECT_EQ(tag_text(leaf->tags), tag_text(tags_of({table})));
    if (c.alias != nullptr) {
      ASSERT_NE(as_sobt(leaf)->alias, nullptr);
      EXPECT_NE(as_sobt(leaf)->alias, c.alias);  // a copy of its own
      EXPECT_EQ(std::string(as_sobt(leaf)->alias, static_cast<size_t>(as_sobt(leaf)->alias_length)), c.alias);
    } else {
      EXPECT_EQ(as_sobt(leaf)->alias, nullptr);
      EXPECT_EQ(as_sobt(leaf)->alias_length, 0);
    }
  }
  EXPECT_EQ(gcb->status_flags, 0u);
  EXPECT_TRUE(printed.empty());
}

TEST_F(DictionaryBinding, AnUnknownNameIsReportedAndStaysUnbound) {
  // The names probe the edges of the comparison: T31 lies one past the list, T is a prefix of the
  // entries, and T300 begins with the valid T30. A match must cover the full length.
  for (const char* name : {"T31", "T", "T300", "NOSUCH"}) {
    SCOPED_TRACE(name);
    printed.clear();
    gcb->status_flags = 0;
    sql_node* leaf = sobt(name);
    rslv_sob(gcb, leaf, "x", 1);
    EXPECT_EQ(printed, std::string("[85]") + name + "[86]");
    EXPECT_EQ(gcb->status_flags, static_cast<uint32_t>(SQ_ERROR | SQ_OPEN_FAILED));
    EXPECT_EQ(as_sobt(leaf)->dictionary, 0);
    EXPECT_EQ(as_sobt(leaf)->table_number, 0);
    // A failed binding uses up no table number, so the count stays at 0 through the whole loop.
    EXPECT_EQ(gcb->table_count, 0);
  }
}

TEST_F(DictionaryBinding, TheTableLimitIsReportedOnce) {
  // Starting at 255 leaves room for exactly one more table, which takes number 256 without a
  // message.
  gcb->table_count = 255;
  sql_node* last = sobt("T2");
  rslv_sob(gcb, last, nullptr, 0);
  EXPECT_EQ(as_sobt(last)->table_number, 256);
  EXPECT_EQ(record.count(366), 0);
  EXPECT_EQ(gcb->status_flags, 0u);
  // Two references go past the limit to show that message 366 is not repeated. The name is still
  // looked up, so dictionary is 3, but no tag is set.
  for (int i = 0; i < 2; ++i) {
    sql_node* over = sobt("T3");
    rslv_sob(gcb, over, nullptr, 0);
    EXPECT_EQ(as_sobt(over)->dictionary, 3);
    EXPECT_EQ(tag_text(over->tags), tag_text(tagset_bits{}));  // no tag past the limit
  }
  EXPECT_EQ(record.count(366), 1);
  EXPECT_TRUE(gcb->status_flags & SQ_RESOLVE);
}

}  // namespace
