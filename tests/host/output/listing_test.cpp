// Output delivery driven the way the select result drives it: the output manager, a
// table with labelled and formatted columns, rows read at their bound addresses at each
// add, publication, and the listing as a text table or as CSV. Also the host options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m030_supervisor.h"
#include "host/abi/m047_objfactory.h"
#include "host/abi/m320_delivery.h"
#include "host/abi/m326_objects.h"
#include "host/kernel/kernel.h"
#include "host/options/options.h"
#include "host/output/output.h"

namespace {

// Drives the output objects through numbered method calls to wobmth and compares the lines that
// reach the listing sink. A factory makes a manager, the manager makes a table, columns are bound
// to addresses, and a row is added after those addresses have been filled. Results come back
// inside the attribute arrays, so the position of an entry matters. Further tests cover the
// renderers, the option getters, the last-used name and the collection classes. The Listing
// fixture puts the listing format, sinks and options back after each test.
std::vector<std::string> g_listing;
void to_listing(void*, std::string_view line) { g_listing.emplace_back(line); }
std::vector<std::string> g_log;
void to_log(void*, std::string_view line) { g_log.emplace_back(line); }

void* text(const char* s) { return prztxt(s, static_cast<int32_t>(std::strlen(s))); }

class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    qen::host::start();
    qen::host::set_listing_sink(&to_listing, nullptr);
    qen::host::set_log_sink(&to_log, nullptr);
    qen::host::listing_reset();
    g_listing.clear();
    g_log.clear();
  }
  void TearDown() override {
    qen::host::set_listing_format(qen::host::listing_format::text);
    qen::host::set_listing_sink(nullptr, nullptr);
    qen::host::set_log_sink(nullptr, nullptr);
    qen::host::reset_options();
  }

  // One query: a "Row" column, a numeric column with a label and COMMA10.2, a character
  // column without a label and a numeric column with the default format.
  void run_query(bool row_numbers) {
    void* factory = nullptr;
    ASSERT_EQ(xobinit(&factory, 0), 0);
    // The manager is made once and kept in the fixture, so a second query in the same test runs
    // under the same one. wobmth writes the new object into the entry for 144, which is why it is
    // read back from a[2].
    if (manager == nullptr) {
      object_attribute a[] = {oa_string(143, "prz", 3), oa_string(146, "manager", 7), oa_object(144, nullptr),
                              oa_text(138, text("SQL"))};
      ASSERT_EQ(wobmth(factory, nullptr, 147, 4, a), 0);
      manager = a[2].value.object;
    }
    object_attribute t[] = {oa_string(143, "prz", 3), oa_string(146, "data", 4), oa_object(144, nullptr),
                            oa_integer(148, -1), oa_text(138, text("SQL_Results"))};
    ASSERT_EQ(wobmth(manager, nullptr, 147, 5, t), 0);
    void* table = t[2].value.object;
    if (row_numbers) {
      object_attribute c[] = {oa_integer(103, 5), oa_text(138, text("Row")), oa_text(296, przmsg(375, 637)),
                              oa_address(285, &row), oa_text(339, text("Obsno")), oa_text(340, text("F6.0"))};
      ASSERT_EQ(wobmth(table, nullptr, 338, 6, c), 0);
    }
    // The column is bound to the address of value, so that member must stay in place while rows
    // are added. Entries 272 and 270 carry the width 10 and the 2 decimals, which turn 1234.5 into
    // 1,234.50.
    object_attribute amount[] = {oa_integer(103, 5), oa_text(138, text("amount")), oa_text(296, text("Amount Paid")),
                                 oa_integer(289, 8), oa_address(285, &value), oa_text(339, text("numeric")),
                                 oa_text(340, text("COMMA")), oa_integer(272, 10), oa_integer(270, 2)};
    ASSERT_EQ(wobmth(table, nullptr, 338, 9, amount), 0);
    // An empty label falls back to the column name as the heading, while the single blank given to
    // the next column leaves its heading empty.
    object_attribute name[] = {oa_integer(103, 6), oa_text(138, text("name")), oa_text(296, text("")),
                               oa_integer(289, 8), oa_address(285, who), oa_text(339, text("character"))};
    ASSERT_EQ(wobmth(table, nullptr, 338, 6, name), 0);
    object_attribute plain[] = {oa_integer(103, 5), oa_text(138, text("#TEMA001")), oa_text(296, text(" ")),
                                oa_integer(289, 8), oa_address(285, &ratio), oa_text(339, text("numeric"))};
    ASSERT_EQ(wobmth(table, nullptr, 338, 6, plain), 0);
    ASSERT_EQ(wobmth(table, nullptr, 298, 0, nullptr), 0);
    // Entry 0 receives the output object, and entry 1 hands in the table.
    object_attribute p[] = {oa_object(0, nullptr), oa_object(0, table), oa_text(339, text("Brev.SQL")),
                            oa_text(138, text("SQL_Results")), oa_text(296, przmsg(375, 644))};
    ASSERT_EQ(wobmth(manager, nullptr, 422, 5, p), 0);
    void* output = p[0].value.object;
    ASSERT_NE(output, nullptr);
    // Each w is exactly 8 characters, since 8 bytes are copied into who without a terminator. The
    // second has a quote and a comma for the CSV test, and the third pairs a missing number with a
    // blank name.
    struct r {
      double v;
      const char* w;
      double q;
    } rows[] = {{1234.5, "Ann     ", 1.0 / 3}, {-7, "O\"Neil, ", 12}, {missing(), "        ", 1e20}};
    for (const auto& x : rows) {
      // row is not set back between queries, so a second numbered query in one test would go on
      // from 4.
      row += 1;
      value = x.v;
      std::memcpy(who, x.w, 8);
      ratio = x.q;
      // The add reads the bound addresses, so the members must be filled before it.
      ASSERT_EQ(wobmth(table, nullptr, 329, 0, nullptr), 0);
    }
    // The table is ended with 299 before its output goes to 428. CancelledTableIsNotWritten makes
    // these two calls the other way round and gets no listing.
    ASSERT_EQ(wobmth(table, nullptr, 299, 0, nullptr), 0);
    object_attribute rel[] = {oa_object(0, output)};
    ASSERT_EQ(wobmth(manager, nullptr, 428, 1, rel), 0);
    ASSERT_EQ(wobmth(manager, nullptr, 438, 0, nullptr), 0);
  }

  // The exponent bits are all ones and the fraction is not zero, so this is a NaN. It prints as a
  // period, or as the character set with the MISSING option. memcpy sets the exact bits without
  // breaking the aliasing rules.
  static double missing() {
    double d;
    uint64_t bits = 0xFFFFFE0000000000ull;
    std::memcpy(&d, &bits, 8);
    return d;
  }

  void* manager = nullptr;
  double row = 0, value = 0, ratio = 0;
  char who[8] = {};
};

TEST_F(Listing, TextTableWithLabelsAndFormats) {
  run_query(true);
  // A column widens to its heading: Amount Paid has 11 characters, so numbers formatted to 10 get
  // one more blank. The name column is as wide as its longest value without trailing blanks, 7
  // characters.
  std::vector<std::string> want = {
      "Query results",
      "",
      "Row  Amount Paid  name",
      "---  -----------  -------  --------",
      "  1     1,234.50  Ann      0.333333",
      "  2        -7.00  O\"Neil,        12",
      "  3            .               1E20",
  };
  EXPECT_EQ(g_listing, want);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(Listing, BlankLineBetweenTablesAndMissingOption) {
  ASSERT_EQ(qen::host::set_option("missing", "-"), 0);
  run_query(false);
  size_t first = g_listing.size();
  run_query(false);
  // One table takes 7 lines here: title, blank, heading, rule and three rows. Two tables and the
  // blank line between them make 15, so the last row is at index 7 + 7 = 14.
  ASSERT_EQ(g_listing.size(), 2 * first + 1);
  EXPECT_EQ(g_listing[first], "");
  EXPECT_EQ(g_listing[first + 7], "          -               1E20");
}

TEST_F(Listing, CsvWithQuoting) {
  qen::host::set_listing_format(qen::host::listing_format::csv);
  run_query(false);
  // CSV has no title or rule, and a labelled column is headed by its name, amount, not by its
  // label. A field with a comma or a quote is quoted and its quotes are doubled; trailing blanks
  // are dropped.
  std::vector<std::string> want = {
      "amount,name,",
      "\"1,234.50\",Ann,0.333333",
      "-7.00,\"O\"\"Neil,\",12",
      ".,,1E20",
  };
  EXPECT_EQ(g_listing, want);
}

TEST_F(Listing, CancelledTableIsNotWritten) {
  void* factory = nullptr;
  xobinit(&factory, 0);
  object_attribute a[] = {oa_string(143, "prz", 3), oa_string(146, "manager", 7), oa_object(144, nullptr)};
  ASSERT_EQ(wobmth(factory, nullptr, 147, 3, a), 0);
  void* m = a[2].value.object;
  // There is no entry for 143 here, so the new object comes back at index 1, not 2.
  object_attribute t[] = {oa_string(146, "data", 4), oa_object(144, nullptr)};
  ASSERT_EQ(wobmth(m, nullptr, 147, 2, t), 0);
  double v = 1;
  object_attribute c[] = {oa_integer(103, 5), oa_text(138, text("x")), oa_address(285, &v)};
  ASSERT_EQ(wobmth(t[1].value.object, nullptr, 338, 3, c), 0);
  object_attribute p[] = {oa_object(0, nullptr), oa_object(0, t[1].value.object)};
  ASSERT_EQ(wobmth(m, nullptr, 422, 2, p), 0);
  ASSERT_EQ(wobmth(t[1].value.object, nullptr, 329, 0, nullptr), 0);
  object_attribute rel[] = {oa_object(0, p[0].value.object)};
  // Handing the output to 428 while the table is still open cancels it. The 299 that follows still
  // returns 0, but nothing is written.
  ASSERT_EQ(wobmth(m, nullptr, 428, 1, rel), 0);
  ASSERT_EQ(wobmth(t[1].value.object, nullptr, 299, 0, nullptr), 0);
  EXPECT_TRUE(g_listing.empty());
  // Unknown methods and classes answer as the callers expect.
  EXPECT_EQ(wobmth(m, nullptr, 9999, 0, nullptr), kObjectNoMethod);
  EXPECT_EQ(wobmth(factory, nullptr, 147, 0, nullptr), kObjectBadAttribute);
  EXPECT_EQ(wobmth(m, nullptr, 4, 0, nullptr), 0);
}

TEST_F(Listing, FlowingColumnWrapsWithinItsWidth) {
  qen::host::listing_table t;
  qen::host::listing_column id{"id", "id", true, 0, 0, {"1", "2"}};
  qen::host::listing_column note{"note", "note", false, 4, 10, {"a rather long remark", "short"}};
  t.columns = {id, note};
  t.rows = 2;
  // The width of 10 breaks the text at blanks: its first three words would take 13 characters and
  // its last two 11, so it needs three lines. The id stands on the first of them only.
  std::vector<std::string> want = {"id  note", "--  ----------", " 1  a rather", "    long", "    remark",
                                   " 2  short"};
  EXPECT_EQ(qen::host::render_table(t, qen::host::listing_format::text), want);
  // CSV never wraps.
  EXPECT_EQ(qen::host::render_table(t, qen::host::listing_format::csv)[1], "1,a rather long remark");
}

TEST_F(Listing, NumberRendering) {
  using qen::host::render_number;
  // The result is not padded to w. Nine digits do not fit in 8, so 123456789 becomes 1.2346E8, and
  // 12345678 in a width of 4 becomes 1E7. The value 2.5 is an exact tie and goes to the even
  // digit, 2.
  struct {
    double v;
    const char* format;
    int w, d;
    const char* want;
  } cases[] = {
      {42, "", 8, -1, "42"},           {0.1 + 0.2, "BEST", 8, 0, "0.3"},
      {123456789, "", 8, -1, "1.2346E8"}, {-0.0, "", 8, -1, "0"},
      {2.5, "F", 6, 0, "2"},           {1234567.891, "COMMA", 12, 2, "1,234,567.89"},
      {-1234, "DOLLAR", 10, 0, "-$1,234"}, {0.256, "PERCENT", 8, 1, "25.6%"},
      {42, "Z", 5, 0, "00042"},        {12345678, "F", 4, 0, "1E7"},
  };
  for (const auto& c : cases) EXPECT_EQ(render_number(c.v, c.format, c.w, c.d), c.want) << c.v << c.format;
}

TEST_F(Listing, Options) {
  double d = 0;
  EXPECT_EQ(xyrngef("THREADS", &d), 0);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(wyrnget("DBIDIRECTEXEC", 13, 0, 0, 0, &d, 0), 0);
  EXPECT_EQ(d, 0);
  ASSERT_EQ(qen::host::set_option("dbidirectexec", "yes"), 0);
  EXPECT_EQ(xyrngef("DBIDIRECTEXEC", &d), 0);
  EXPECT_EQ(d, 1);
  int32_t on = -1;
  // xoptbgt answers non-zero for a known option and zero for an unknown one, the reverse of
  // xyrngef, where zero is success.
  EXPECT_NE(xoptbgt("LABEL", &on), 0);
  EXPECT_EQ(on, 1);
  ASSERT_EQ(qen::host::set_option("NOTES", "no"), 0);
  EXPECT_NE(xoptbgt("NOTES", &on), 0);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(xoptbgt("NOSUCH", &on), 0);
  // Starts at 5 so that the 0 is seen to be written. SORTSEQ and an unknown option both give one
  // blank as text, so only rc tells them apart.
  int32_t rc = 5;
  EXPECT_STREQ(xoptcgt("SORTSEQ", &rc), " ");
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(qen::host::set_option("MSGLEVEL", "i"), 0);
  EXPECT_STREQ(xoptcgt("MSGLEVEL", &rc), "I");
  EXPECT_STREQ(xoptcgt("NOSUCH", &rc), " ");
  EXPECT_LT(rc, 0);
  int32_t year = 0;
  EXPECT_EQ(xoptigt("YEARCUTOFF", &year), 0);
  EXPECT_EQ(year, 1940);
  int64_t limit = 0;
  // Negative while option 4308 has no value; once it is set, the same call returns 0 and fills
  // limit.
  EXPECT_LT(xyrn6gf(4308, &limit), 0);
  ASSERT_EQ(qen::host::set_option("4308", "500"), 0);
  EXPECT_EQ(xyrn6gf(4308, &limit), 0);
  EXPECT_EQ(limit, 500);
  EXPECT_EQ(xwcgbit(9), 0);
  EXPECT_EQ(wurrqst("Continue?", "PROMPT"), 0);  // tests never have a terminal on stdin
  // Refusals name the problem and change nothing.
  const char* bad[][2] = {{"NOSUCH", "1"}, {"THREADS", "x"}, {"YEARCUTOFF", "1900.5"},
                          {"MISSING", "ab"}, {"SORTSEQ", "TOOLONGNAME"}, {"NOTES", "maybe"},
                          {"MSGLEVEL", "X"}};
  for (auto& b : bad) EXPECT_LT(qen::host::set_option(b[0], b[1]), 0) << b[0];
  // One line for each of the seven refusals, which also shows that the getters above logged
  // nothing.
  EXPECT_EQ(g_log.size(), 7u);
  EXPECT_EQ(g_log[0], "ERROR: Unknown option NOSUCH.");
  EXPECT_EQ(xoptigt("YEARCUTOFF", &year), 0);
  EXPECT_EQ(year, 1940);
}

TEST_F(Listing, LastUsedName) {
  unsigned char rec[64], back[64];
  std::memset(rec, 0, sizeof rec);
  // The first part of the name takes 8 blank-padded bytes, its second part has a 16-bit length at
  // 20 and characters from 22. Setting that length to 0 below is what makes the record nameless.
  std::memcpy(rec, "WORK    ", 8);
  int16_t n = 4;
  std::memcpy(rec + 20, &n, 2);
  std::memcpy(rec + 22, "LAST", 4);
  ASSERT_EQ(xoslast(rec), 0);
  ASSERT_EQ(xoglast(nullptr, back), 0);
  EXPECT_EQ(std::memcmp(rec, back, 64), 0);
  n = 0;
  std::memcpy(rec + 20, &n, 2);
  EXPECT_LT(xoslast(rec), 0);  // a nameless record is refused; the old name stays
  ASSERT_EQ(xoglast(nullptr, back), 0);
  EXPECT_EQ(std::memcmp(back + 22, "LAST", 4), 0);
}

}  // namespace

namespace {

TEST(Collections, ArrayBagAndIterator) {
  qen::host::start();
  void* factory = nullptr;
  xobinit(&factory, 0);
  auto make = [&](const char* cls) {
    object_attribute a[] = {oa_string(143, "Collection", 10),
                            oa_string(146, cls, static_cast<uint16_t>(std::strlen(cls))), oa_object(144, nullptr)};
    EXPECT_EQ(wobmth(factory, nullptr, 147, 3, a), 0);
    return a[2].value.object;
  };
  void* array = make("AssociativeArray");
  void* bag = make("Bag");
  // These four serve as distinct addresses; the test never sets or reads their values.
  int k1, k2, v1, v2;
  object_attribute add1[] = {oa_object(0, &k1), oa_object(0, &v1)};
  object_attribute add2[] = {oa_object(0, &k2), oa_object(0, &v2)};
  EXPECT_EQ(wobmth(array, nullptr, 164, 2, add1), 0);
  EXPECT_EQ(wobmth(array, nullptr, 164, 2, add2), 0);
  object_attribute look[] = {oa_object(0, &k2), oa_object(0, nullptr)};
  EXPECT_EQ(wobmth(array, nullptr, 175, 2, look), 0);
  EXPECT_EQ(look[1].value.object, &v2);
  // v1 was stored as a value, not as a key, so the lookup must fail. The mask clears bits 22 to 30
  // of the code before the comparison.
  object_attribute miss[] = {oa_object(0, &v1), oa_object(0, nullptr)};
  EXPECT_EQ(static_cast<uint32_t>(wobmth(array, nullptr, 175, 2, miss)) & ~0x7FC00000u, 0x80008026u);
  object_attribute put[] = {oa_object(0, array)};
  EXPECT_EQ(wobmth(bag, nullptr, 164, 1, put), 0);
  object_attribute iter[] = {oa_object(0, nullptr)};
  EXPECT_EQ(wobmth(bag, nullptr, 178, 1, iter), 0);
  // Starts at -1 so that the 0 is seen to be written. Here 0 goes with an element still to come,
  // which the next call fetches.
  object_attribute end[] = {oa_flag(0, -1)};
  EXPECT_EQ(wobmth(iter[0].value.object, nullptr, 196, 1, end), 0);
  EXPECT_EQ(end[0].value.number, 0);
  object_attribute next[] = {oa_object(0, nullptr)};
  EXPECT_EQ(wobmth(iter[0].value.object, nullptr, 195, 1, next), 0);
  EXPECT_EQ(next[0].value.object, array);
  // The bag holds one element, so a second step runs off the end. Only the low 22 bits of the code
  // are compared.
  EXPECT_EQ(static_cast<uint32_t>(wobmth(iter[0].value.object, nullptr, 195, 1, next)) & 0x3FFFFF, 0x801u);
  EXPECT_EQ(wobmth(iter[0].value.object, nullptr, 4, 0, nullptr), 0);
  EXPECT_EQ(wobmth(array, nullptr, 4, 0, nullptr), 0);
  EXPECT_EQ(wobmth(bag, nullptr, 4, 0, nullptr), 0);
}

}  // namespace
