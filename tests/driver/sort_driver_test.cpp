// The sort driver over the host's sort: inputs of 0 and 1 record without the host, key
// orders (numbers with missing values, characters, descending, collating tables) through
// each of the host's interfaces, the choice between records and blocks, zeroed slot
// padding, dropping duplicates, a source that stops or fails, and a sort that spills
// under a small page budget.
#include <algorithm>

#include "driver/sqxbuf.h"
#include "driver/sqzmem.h"
#include "host/abi/m039_utilfile.h"
#include "tests/driver/sort_support.h"

namespace exec_test {
namespace {

enum class via { records, blocks, host_read };

class SortDriver : public SortFixture {
 protected:
  void SetUp() override {
    SortFixture::SetUp();
    step = qx_step(step_node(127, "sqxsort"));
  }

  // An input buffer as the operators fill it: a count word, then the records, each
  // followed by `extra` bytes (filled with 0xEE here).
  void buffer(sqxzsrt& c, const std::vector<std::string>& records, int32_t extra = 0) {
    c.record_length = records.empty() ? 12 : static_cast<int32_t>(records[0].size());
    c.extra_length = extra;
    const int32_t entry = c.record_length + extra;
    int32_t size = entry + 4;
    c.input = sqxbini(step, 1, &size);
    char* page = static_cast<char*>(sqxbw1(c.input, 1));
    uint32_t count = 0;
    const uint32_t per_page = static_cast<uint32_t>((size - 4) / entry);
    for (const std::string& r : records) {
      if (count == per_page) {
        std::memcpy(page, &count, 4);
        sqxbwrt(c.input);
        page = static_cast<char*>(sqxbwnx(c.input));
        ASSERT_NE(page, nullptr);
        count = 0;
      }
      char* at = page + 4 + count * entry;
      std::memcpy(at, r.data(), r.size());
      std::memset(at + r.size(), 0xEE, static_cast<size_t>(extra));
      ++count;
    }
    std::memcpy(page, &count, 4);
    c.input_count = static_cast<int64_t>(records.size());
  }

  // Records through a step pulled by the driver.
  void direct(sqxzsrt& c, const std::vector<std::string>& records) {
    sql_node* n = list_source(records, static_cast<int32_t>(records[0].size()));
    c.record_length = static_cast<int32_t>(records[0].size());
    c.direct = n;
  }

  void choose(via v) {
    gcb->opts.option_bits &= ~OPT_THREADS;
    if (v == via::blocks) gcb->opts.option_bits |= OPT_THREADS;
    step->est_bytes = v == via::host_read ? 4.0e6 : 0;
  }

  std::vector<std::string> drain(sqxzsrt& c) {
    std::vector<std::string> out;
    void* r = nullptr;
    int32_t rc;
    while ((rc = sqxgsor(&c, &r)) == 0) out.emplace_back(static_cast<char*>(r), static_cast<size_t>(c.record_length));
    EXPECT_EQ(rc, QX_EOF);
    EXPECT_EQ(sqxgsor(&c, &r), QX_EOF);  // and at every later call
    return out;
  }

  QxSt* step = nullptr;
};

TEST_F(SortDriver, EmptyAndSingleInputsNeedNoHostSort) {
  for (size_t n : {0u, 1u}) {
    sqxzsrt c{};
    std::vector<std::string> records;
    if (n == 1) records.push_back(num_text(7, "only", 4));
    buffer(c, records);
    EXPECT_EQ(sqxzssp(step, &c), static_cast<int64_t>(n));
    EXPECT_EQ(std::string(c.eye, 8), "SQXZSRT!");
    EXPECT_EQ(drain(c), records);
    EXPECT_EQ(c.input, nullptr);  // consumed and freed
    sqxzspf(gcb, &c);
    EXPECT_EQ(c.result, nullptr);
  }
  EXPECT_TRUE(watch.calls.empty());
}

struct order_case {
  const char* what;
  std::vector<sqxz_key> keys;
  std::vector<std::string> in;
  std::vector<std::string> out;
};

// Collating tables that swap 'a' and 'b' (and back): a round trip.
const uint8_t* swap_ab() {
  static uint8_t t[512];
  for (int i = 0; i < 256; ++i) t[i] = t[256 + i] = static_cast<uint8_t>(i);
  t['a'] = t[256 + 'a'] = 'b';
  t['b'] = t[256 + 'b'] = 'a';
  return t;
}

TEST_F(SortDriver, KeyOrdersThroughEveryInterface) {
  const double miss = missing_code('.'), miss_a = missing_code('A'), miss_u = missing_code('_');
  auto r = [](double v, const char* t) { return num_text(v, t, 4); };
  const sqxz_key num_asc{0, 8, 1, 1}, num_desc{0, 8, 1, 2}, text_asc{8, 4, 2, 1}, text_desc{8, 4, 2, 2};
  const std::vector<order_case> cases = {
      {"numbers, missing values first and among themselves by code",
       {num_asc},
       {r(1, "p"), r(-1, "q"), r(miss, "r"), r(0, "s"), r(miss_a, "t"), r(miss_u, "u"), r(-0.0, "v")},
       {r(miss_u, "u"), r(miss, "r"), r(miss_a, "t"), r(-1, "q"), r(0, "s"), r(-0.0, "v"), r(1, "p")}},
      {"numbers descending", {num_desc}, {r(miss, "r"), r(2, "s"), r(-3, "t")}, {r(2, "s"), r(-3, "t"), r(miss, "r")}},
      {"characters descending", {text_desc}, {r(1, "a"), r(2, "b"), r(3, "ab")}, {r(2, "b"), r(3, "ab"), r(1, "a")}},
      {"characters, shorter values blank padded", {text_asc}, {r(1, "ab c"), r(2, "ab"), r(3, "a")},
       {r(3, "a"), r(2, "ab"), r(1, "ab c")}},
      {"two keys, equal keys keep their input order", {text_asc, num_desc},
       {r(1, "x"), r(5, "y"), r(2, "x"), r(1, "x"), r(9, "w")},
       {r(9, "w"), r(2, "x"), r(1, "x"), r(1, "x"), r(5, "y")}},
  };
  for (via v : {via::records, via::blocks, via::host_read}) {
    for (const order_case& oc : cases) {
      SCOPED_TRACE(std::string(oc.what) + " via " + std::to_string(static_cast<int>(v)));
      choose(v);
      sqxzsrt c{};
      if (v == via::blocks) direct(c, oc.in);
      else buffer(c, oc.in);
      std::vector<sqxz_key> keys = oc.keys;
      c.keys = keys.data();
      c.key_count = static_cast<int32_t>(keys.size());
      ASSERT_EQ(sqxzssp(step, &c), static_cast<int64_t>(oc.in.size()));
      EXPECT_EQ(drain(c), oc.out);
      ASSERT_FALSE(watch.calls.empty());
      EXPECT_EQ(watch.calls.back().blocks, v == via::blocks);
      EXPECT_EQ(watch.calls.back().host_read, v == via::host_read);
      sqxzspf(gcb, &c);
    }
  }
  // With collating tables the translated bytes decide: 'b' now sorts before 'a'.
  gcb->opts.sortseq_tables = const_cast<uint8_t*>(swap_ab());
  for (via v : {via::records, via::blocks, via::host_read}) {
    choose(v);
    sqxzsrt c{};
    const std::vector<std::string> in = {r(1, "a"), r(2, "c"), r(3, "b")};
    if (v == via::blocks) direct(c, in);
    else buffer(c, in);
    sqxz_key key = text_asc;
    c.keys = &key;
    c.key_count = 1;
    ASSERT_EQ(sqxzssp(step, &c), 3);
    EXPECT_EQ(drain(c), (std::vector<std::string>{r(3, "b"), r(1, "a"), r(2, "c")}));
    sqxzspf(gcb, &c);
  }
  gcb->opts.sortseq_tables = nullptr;
}

// Tables that fold 'A' into 'a' cannot give the bytes back: the host-read variant, which
// translates records in place, is not used, and every record comes back as it was.
TEST_F(SortDriver, LossyCollatingTablesKeepRecordsIntact) {
  static uint8_t fold[512];
  for (int i = 0; i < 256; ++i) fold[i] = fold[256 + i] = static_cast<uint8_t>(i);
  fold['A'] = 'a';
  gcb->opts.sortseq_tables = fold;
  choose(via::host_read);
  sqxzsrt c{};
  const std::vector<std::string> in = {num_text(1, "b", 4), num_text(2, "A", 4), num_text(3, "a", 4)};
  buffer(c, in);
  sqxz_key key{8, 4, 2, 1};
  c.keys = &key;
  c.key_count = 1;
  ASSERT_EQ(sqxzssp(step, &c), 3);
  EXPECT_EQ(drain(c), (std::vector<std::string>{num_text(2, "A", 4), num_text(3, "a", 4), num_text(1, "b", 4)}));
  EXPECT_FALSE(watch.calls.back().host_read);
  gcb->opts.sortseq_tables = nullptr;
  sqxzspf(gcb, &c);
}

// Under THREADS a known count of up to four result pages of records goes one record at a
// time; one more goes in blocks.
TEST_F(SortDriver, ThreadsChooseBlocksAboveFourPages) {
  gcb->opts.page_size = 256;
  const int32_t slots = (sqxbsiz(gcb) - 4) / 16;  // 16-byte records fill 16-byte slots
  gcb->opts.option_bits |= OPT_THREADS;
  for (int32_t extra : {0, 1}) {
    std::vector<std::string> in;
    for (int32_t i = 4 * slots + extra; i > 0; --i) in.push_back(num_text(i, "abcdefgh", 8));
    sqxzsrt c{};
    buffer(c, in);
    sqxz_key key{0, 8, 1, 1};
    c.keys = &key;
    c.key_count = 1;
    ASSERT_EQ(sqxzssp(step, &c), static_cast<int64_t>(in.size()));
    EXPECT_EQ(c.slots_per_page, slots);
    EXPECT_EQ(watch.calls.back().blocks, extra == 1);
    std::vector<std::string> out = drain(c);
    std::reverse(in.begin(), in.end());
    EXPECT_EQ(out, in);
    sqxzspf(gcb, &c);
  }
}

// A 13-byte record takes a 16-byte slot whose 3 spare bytes are zero, whatever followed
// the record in the input.
TEST_F(SortDriver, SlotPaddingIsZero) {
  for (via v : {via::records, via::blocks}) {
    choose(v);
    sqxzsrt c{};
    std::vector<std::string> in;
    for (int i = 40; i > 0; --i) in.push_back(num_text(i, "12345", 5));
    buffer(c, in, 3);
    if (v == via::blocks) c.input_count = 1000;  // reported large: blocks
    sqxz_key key{0, 8, 1, 1};
    c.keys = &key;
    c.key_count = 1;
    ASSERT_EQ(sqxzssp(step, &c), 40);
    EXPECT_EQ(c.slot_length, 16);
    EXPECT_EQ(c.spare, 3);
    void* r = nullptr;
    for (int i = 1; i <= 40; ++i) {
      ASSERT_EQ(sqxgsor(&c, &r), 0);
      const auto* p = static_cast<const unsigned char*>(r);
      EXPECT_EQ(number_of(p), i);
      EXPECT_EQ(p[13] | p[14] | p[15], 0);
    }
    sqxzspf(gcb, &c);
  }
}

// Duplicates are whole records: equal keys with other bytes differing stay, and equal
// records that the keys alone would not bring together still meet.
TEST_F(SortDriver, DropsDuplicateRecords) {
  auto r = [](double v, const char* t) { return num_text(v, t, 4); };
  const std::vector<std::string> in = {r(1, "x"), r(1, "y"), r(1, "x"), r(2, "x"), r(1, "y"), r(2, "x")};
  for (via v : {via::records, via::blocks, via::host_read}) {
    SCOPED_TRACE(static_cast<int>(v));
    choose(v);
    sqxzsrt c{};
    if (v == via::blocks) direct(c, in);
    else buffer(c, in);
    sqxz_key key{0, 8, 1, 1};
    c.keys = &key;
    c.key_count = 1;
    c.host_word = SQXZ_NODUP;
    ASSERT_EQ(sqxzssp(step, &c), 3);
    EXPECT_EQ(drain(c), (std::vector<std::string>{r(1, "x"), r(1, "y"), r(2, "x")}));
    sqxzspf(gcb, &c);
  }
}

// Zeros of either sign are one value: with duplicates dropped, records that differ only
// in the sign of a zero key are one record (kept as +0); without, they stay in input order.
TEST_F(SortDriver, ZerosOfEitherSignAreOneValue) {
  auto r = [](double v, const char* t) { return num_text(v, t, 4); };
  const std::vector<std::string> in = {r(-0.0, "b"), r(0, "a"), r(-1, "a"), r(-0.0, "a"), r(0, "b"), r(-0.0, "a")};
  const sqxz_key num_text_keys[] = {{0, 8, 1, 1}, {8, 4, 2, 1}};
  const sqxz_key text_num_keys[] = {{8, 4, 2, 1}, {0, 8, 1, 2}};
  struct zero_case {
    const char* what;
    const sqxz_key* keys;
    uint32_t word;
    std::vector<std::string> out;
  };
  const zero_case cases[] = {
      {"distinct, number first", num_text_keys, SQXZ_NODUP, {r(-1, "a"), r(0, "a"), r(0, "b")}},
      {"distinct, number descending second", text_num_keys, SQXZ_NODUP, {r(0, "a"), r(-1, "a"), r(0, "b")}},
      {"plain order keeps every record as it was", num_text_keys, 0,
       {r(-1, "a"), r(0, "a"), r(-0.0, "a"), r(-0.0, "a"), r(-0.0, "b"), r(0, "b")}},
  };
  for (via v : {via::records, via::blocks, via::host_read}) {
    for (const zero_case& zc : cases) {
      SCOPED_TRACE(std::string(zc.what) + " via " + std::to_string(static_cast<int>(v)));
      choose(v);
      sqxzsrt c{};
      if (v == via::blocks) direct(c, in);
      else buffer(c, in);
      std::vector<sqxz_key> keys(zc.keys, zc.keys + 2);
      c.keys = keys.data();
      c.key_count = 2;
      c.host_word = zc.word;
      ASSERT_EQ(sqxzssp(step, &c), static_cast<int64_t>(zc.out.size()));
      EXPECT_EQ(drain(c), zc.out);
      sqxzspf(gcb, &c);
    }
  }
}

// A stop from a step pulled through the check comes back as the sort's result; a table
// scan that fails is named in message 525 and fails the statement.
TEST_F(SortDriver, SourceStopsAndFailures) {
  std::vector<std::string> in;
  for (int i = 0; i < 5; ++i) in.push_back(num_text(i, "r", 4));
  for (via v : {via::records, via::blocks}) {
    choose(v);
    sqxzsrt c{};
    direct(c, in);
    list_of(c.direct)->fail_at = 3;
    list_of(c.direct)->fail_with = QX_STOP;
    EXPECT_EQ(sqxzssp(step, &c), QX_STOP);
    EXPECT_EQ(c.step_code, QX_STOP);
    sqxzspf(gcb, &c);

    sqxzsrt s{};
    sql_node* scan = list_source(in, 12, 122);
    list_of(scan)->fail_at = 2;
    list_of(scan)->fail_with = QX_ERROR;
    s.source_step = qx_step(scan);
    s.record_length = 12;
    record.failed_step.clear();
    gcb->status_flags = 0;
    EXPECT_EQ(sqxzssp(step, &s), QX_ERROR);
    EXPECT_EQ(record.failed_step, "listsrc");
    EXPECT_NE(gcb->status_flags & SQ_FATAL, 0u);
    EXPECT_EQ(s.step_code, 0);
    sqxzspf(gcb, &s);
  }
}

// Records read from a utility file, rewound first; a file holding no record where one
// was announced sorts to nothing.
TEST_F(SortDriver, RecordsFromAFile) {
  const struct {
    int64_t announced;
    std::vector<double> in;
  } cases[] = {{0, {}}, {1, {}}, {1, {4}}, {5, {5, 3, 1, 4, 2}}};
  for (const auto& fc : cases) {
    SCOPED_TRACE(fc.announced);
    sqxzsrt c{};
    ASSERT_EQ(sqxcopn(gcb, &c.input_file), 1);
    std::vector<std::string> want;
    for (double v : fc.in) {
      want.push_back(num_text(v, "file", 4));
      ASSERT_EQ(xcwrite(c.input_file, want.back().data(), 12), 0);
    }
    std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
      return number_of(a.data()) < number_of(b.data());
    });
    c.record_length = 12;
    c.input_count = fc.announced;
    sqxz_key key{0, 8, 1, 1};
    c.keys = &key;
    c.key_count = 1;
    EXPECT_EQ(sqxzssp(step, &c), static_cast<int64_t>(fc.in.size()));
    EXPECT_EQ(drain(c), want);
    sqxzspf(gcb, &c);
    EXPECT_EQ(sqxcclo(gcb, &c.input_file, 1), 1);
  }
  EXPECT_EQ(watch.calls.size(), 1u);
}

// Small pages and a budget of three: the input and the result go to the page file, the
// host's sort merges runs back from its own, and every record comes back once, in order.
TEST_F(SortDriver, SpillsUnderAPageBudget) {
  char text[200] = "xmempages=3";
  gcb->debug_text = text;
  gcb->opts.page_size = 256;
  sqxmini(gcb);
  for (via v : {via::records, via::blocks}) {
    choose(v);
    std::vector<std::string> in;
    for (int i = 0; i < 1500; ++i) in.push_back(num_text((i * 7919) % 1500, "spill", 8));
    sqxzsrt c{};
    buffer(c, in);
    sqxz_key key{0, 8, 1, 2};
    c.keys = &key;
    c.key_count = 1;
    ASSERT_EQ(sqxzssp(step, &c), 1500);
    EXPECT_GT(watch.calls.back().memory_limit, 0);
    EXPECT_LE(watch.calls.back().memory_limit, 2 * 256);
    std::vector<std::string> out = drain(c);
    ASSERT_EQ(out.size(), 1500u);
    for (int i = 0; i < 1500; ++i) EXPECT_EQ(number_of(out[static_cast<size_t>(i)].data()), 1499 - i);
    sqxzspf(gcb, &c);
  }
  gcb->debug_text = nullptr;
}

}  // namespace
}  // namespace exec_test
