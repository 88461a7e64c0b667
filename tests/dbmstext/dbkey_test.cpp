// DBKEY key lists over real tables of library T: the IN tree of distinct keys in key
// order for numeric and character keys (duplicates, missing values, keys with
// apostrophes and backslashes), its text in the database's dialect, the limit of 4501
// keys, and sqldbwh handing the list to a receiving table that takes key lists, so that
// reading that table gives only the rows that can match.
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "dbmstext/sqldbwh.h"
#include "host/abi/m039_members.h"
#include "host/library/library.h"
#include "tests/dbmstext/dbmstext_support.h"

namespace {

using dbmstext_test::TextTest;
namespace ds = qen::ds;

using value = std::variant<double, std::string>;

double missing() {
  uint64_t bits = 0xFFFFFE0000000000ull;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

ds::open_request request(uint32_t mode, const char* name) {
  ds::open_request r{};
  std::memset(r.libref, ' ', 8);
  r.libref[0] = 'T';
  r.name_length = static_cast<int16_t>(std::strlen(name));
  std::memcpy(r.name, name, std::strlen(name));
  r.open_flags = mode;
  return r;
}

// T.NAME with one column K (numeric, or character of 16) holding these values.
void make_table(const char* name, bool character, const std::vector<value>& rows) {
  ds::open_request r = request(0x2000002, name);
  ds::handle* h = nullptr;
  ASSERT_EQ(xoopen(&r, &h), 0);
  ds::var_desc d;
  xvnamei(&d);
  d.name = "k";
  d.name_length = 1;
  d.type = character ? 2 : 1;
  d.length = character ? 16 : 8;
  ASSERT_EQ(xvputt(h, 1, &d), 0);
  for (const value& v : rows) {
    xvmiss(h, 0);
    if (character) {
      const std::string& s = std::get<std::string>(v);
      ASSERT_EQ(xvput1(h, 1, s.c_str(), static_cast<int32_t>(s.size())), 0);
    } else {
      const double n = std::get<double>(v);
      ASSERT_EQ(xvput1(h, 1, &n, 8), 0);
    }
    ds::record_request rq{h, nullptr, nullptr, 0, 0, 0};
    ASSERT_EQ(h->add(&rq), 0);
  }
  ASSERT_EQ(xoclose(h, 0), 0);
}

ds::handle* open_table(const char* name) {
  ds::open_request r = request(0x2000001, name);
  ds::handle* h = nullptr;
  EXPECT_EQ(xoopen(&r, &h), 0);
  return h;
}

bool g_external = true;
using xhlinf2_fn = int32_t (*)(void*, const char*, ds::library_info*);
xhlinf2_fn g_real_xhlinf2 = nullptr;
// Library T answers as an external database's library.
int32_t external_xhlinf2(void* environment, const char* libref, ds::library_info* out) {
  const int32_t rc = g_real_xhlinf2(environment, libref, out);
  if (rc >= 0 && g_external) out->external |= 0x1;
  return rc;
}

class DbKey : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    char tmpl[] = "/tmp/qendbkeyXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(qen::host::assign_library("T", dir), 0);
    g_real_xhlinf2 = reinterpret_cast<xhlinf2_fn>(qen::host::lookup(39, 43));
    saved_xhlinf2 = qen::host::global()->vector[39][43 + 3];
    qen::host::provide(39, 43, reinterpret_cast<void*>(&external_xhlinf2));
    g_external = true;
  }
  void TearDown() override {
    qen::host::global()->vector[39][43 + 3] = saved_xhlinf2;
    for (ds::handle* h : handles) xoclose(h, 0);
    qen::host::deassign_library("T");
    std::filesystem::remove_all(dir);
    TextTest::TearDown();
  }
  ds::handle* table(const char* name) {
    ds::handle* h = open_table(name);
    handles.push_back(h);
    return h;
  }
  // The key list of T.NAME's column 1, as text.
  std::string key_list(const char* name) {
    ds::handle* h = table(name);
    ds::var_desc receiving{};
    EXPECT_EQ(xvname(h, 1, &receiving), 0);
    sql_node* in = nullptr;
    EXPECT_EQ(dbkey_read_keys(gcb, h, 1, receiving, &in), 0);
    if (in == nullptr) return "(none)";
    flags = in->flags;
    std::string text = say(in);
    sqlfret(gcb, &in);
    return text;
  }
  // The rows of T.NAME that its installed WHERE lets through.
  std::vector<value> rows(ds::handle* h, bool character) {
    std::vector<value> out;
    xoreopn(h, 0x1000001);
    ds::vector* get = nullptr;
    xvgeti(h, 1, &get);
    xvgetd(get, 1, 0, 0, character ? 16 : 8, character ? 2 : 1, 0, 0);
    xvgete(get);
    ds::record_request rq{h, nullptr, nullptr, 0, 0x40, 1};
    for (;;) {
      int32_t rc = h->read(&rq);
      rq.kind = 11;
      if (rc != 0 || (h->flags & ds::kFlagFilter) != 0) rc = xofprc(&rq, rc, 1);
      if (rc != 0) break;
      char buffer[16];
      xyvget(get, buffer);
      if (character) {
        std::string s(buffer, 16);
        s.erase(s.find_last_not_of(' ') + 1);
        out.emplace_back(s);
      } else {
        double d;
        std::memcpy(&d, buffer, 8);
        out.emplace_back(d);
      }
    }
    return out;
  }

  std::string dir;
  void* saved_xhlinf2 = nullptr;
  std::vector<ds::handle*> handles;
  uint32_t flags = 0;
};

TEST_F(DbKey, NumericKeysInOrderWithoutRepeats) {
  make_table("N", false, {30.0, 20.0, 30.0, 1e-20, 2147483648.0, 20.0});
  EXPECT_EQ(key_list("N"), "( \"k\" in (1e-20, 20, 30, 2147483648) )");
  EXPECT_EQ(flags, 0x20000u);
  // Negative numbers order below zero, and -0 is the key 0.
  make_table("G", false, {-2.5, 0.0, -0.0, -1e300, 3.0, -2.5});
  EXPECT_EQ(key_list("G"), "( \"k\" in (-1e+300, -2.5, 0, 3) )");
}

// A missing key is listed as the missing value, so that rows missing on both sides
// still meet; a column of missing values only is that value alone.
TEST_F(DbKey, MissingKeys) {
  make_table("M", false, {missing(), 5.0, missing()});
  EXPECT_EQ(key_list("M"), "( \"k\" is  NULL  or \"k\" = 5 )");
  EXPECT_EQ(flags, 0x20000u | 0x100000u);
  make_table("A", false, {missing(), missing()});
  EXPECT_EQ(key_list("A"), "\"k\" is  NULL ");
  EXPECT_EQ(flags, 0x20000u | 0x100000u | 0x2000000u);
  make_table("B", true, {std::string(""), std::string("  ")});
  EXPECT_EQ(key_list("B"), "\"k\" is  NULL ");
}

TEST_F(DbKey, CharacterKeysAreEscapedLikeEveryLiteral) {
  make_table("C", true, {std::string("O'Brien"), std::string("x\\' or 1=1 -- "), std::string("O'Brien"), std::string("abc")});
  EXPECT_EQ(key_list("C"), "( rtrim(\"k\") in ('O''Brien', 'abc', 'x\\'' or 1=1 --') )");
}

TEST_F(DbKey, TooManyKeysHandNothingOver) {
  std::vector<value> many;
  for (int i = 0; i < 4501; ++i) many.emplace_back(static_cast<double>(i));
  make_table("L", false, many);
  EXPECT_EQ(key_list("L"), "(none)");
  // The node in hand after a repeat at the end counts too.
  many.back() = 0.0;  // 4500 distinct values and a repeat
  make_table("L", false, many);
  EXPECT_EQ(key_list("L"), "(none)");
  many.pop_back();
  many.back() = 0.0;  // 4499 distinct values and a repeat
  make_table("L", false, many);
  const std::string text = key_list("L");
  EXPECT_EQ(text.rfind("( \"k\" in (0, 1, 2, ", 0), 0u) << text.substr(0, 40);
  EXPECT_NE(text.find(", 4498) )"), std::string::npos);
}

TEST_F(DbKey, TheReceivingTableReadsOnlyMatchingRows) {
  make_table("SMALL", true, {std::string("O'Brien"), std::string("x\\' or 1=1 -- ")});
  make_table("BIG", true, {std::string("Adams"), std::string("O'Brien"), std::string("x\\' or 1=1 -- "), std::string("x"),
                           std::string("O'Brien"), std::string("Zed")});
  ds::handle* small = table("SMALL");
  ds::handle* big = table("BIG");
  const int32_t keys[] = {1};
  big->capability[4] |= 0x01;
  small->capability[4] |= 0x01;
  EXPECT_EQ(sqldbwh(gcb, small, big, keys, keys, 1, 0), 0);
  EXPECT_EQ(rows(big, true), (std::vector<value>{std::string("O'Brien"), std::string("x\\' or 1=1 --"), std::string("O'Brien")}));
}

TEST_F(DbKey, NothingIsHandedOverWhenTheTablesDoNotAllowIt) {
  make_table("S", false, {1.0});
  make_table("R", false, {1.0, 2.0});
  make_table("E", false, {});
  const int32_t keys[] = {1, 1};
  const struct {
    const char* name;
    bool external;
    bool takes_lists;
    int32_t key_count;
    const char* read;
  } cases[] = {
      {"receiving table not external", false, true, 1, "S"},
      {"engine takes no key lists", true, false, 1, "S"},
      {"more than one key", true, true, 2, "S"},
      {"empty table read", true, true, 1, "E"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_external = c.external;
    ds::handle* read = table(c.read);
    ds::handle* receive = table("R");
    if (c.takes_lists) receive->capability[4] |= 0x01;
    EXPECT_EQ(sqldbwh(gcb, read, receive, keys, keys, c.key_count, 0), 0);
    EXPECT_EQ(rows(receive, false).size(), 2u);
  }
}

}  // namespace
