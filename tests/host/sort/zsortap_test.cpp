// The host sort of module 472 driven the way the statement driver drives it: record,
// host-read and block interfaces; spills to utility files past the memory limit and
// multi-pass merges; stability, descending keys, missing values, collating tables; and
// failures of the caller's routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m000_kernel.h"
#include "host/abi/m472_sort.h"
#include "host/kernel/kernel.h"
#include "host/utilfile/utilfile.h"
#include "runtime/trantab.h"

namespace {

// Records: a double at 0, 8 characters at 8, the input sequence at 16.
constexpr int32_t kRecord = 20;
struct row {
  double num;
  std::string name;  // 8 characters
  int32_t seq;
};

double missing(uint8_t kind) {
  uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(kind) << 40);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
bool is_missing(double d, int* kind) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  *kind = static_cast<int8_t>((bits >> 40) & 0xFF);
  return (bits >> 48) == 0xFFFF;
}

struct key_desc {
  int32_t offset, length, kind, order;
};

// block_records: blocks in, the sorted records out one at a time.
enum class iface { record, host_read, block, block_records };

struct harness {
  iface how = iface::record;
  std::vector<key_desc> keys;
  std::vector<row> input;
  const uint8_t* tables = nullptr;  // collating tables (512 bytes), or none
  int64_t limit = 0;
  int32_t block_size = 37;
  int32_t fail_get_at = -1, fail_put_at = -1;

  // Results.
  std::vector<row> output;
  bool finished = false;
  bool spilled = false;
  int32_t largest_block = 0;

  size_t next = 0;
  int32_t baseline_files = 0;
  std::vector<char> block;
  qen::sort_request req{};

  static harness* of(qen::sort_request* r) { return static_cast<harness*>(r->context); }

  void store(char* p, const row& r) const {
    std::memcpy(p, &r.num, 8);
    std::memcpy(p + 8, r.name.data(), 8);
    std::memcpy(p + 16, &r.seq, 4);
  }
  static row load(const char* p) {
    row r;
    std::memcpy(&r.num, p, 8);
    r.name.assign(p + 8, 8);
    std::memcpy(&r.seq, p + 16, 4);
    return r;
  }

  static int32_t init(qen::sort_request* r) {
    harness* h = of(r);
    r->key_count = static_cast<int32_t>(h->keys.size());
    r->keys = static_cast<qen::sort_key_entry*>(
        qen::host::pool_alloc(r->pool, sizeof(qen::sort_key_entry) * (h->keys.size() + 1)));
    int32_t at = 0;
    for (size_t i = 0; i < h->keys.size(); ++i) {
      const key_desc& k = h->keys[i];
      int32_t kind = k.kind == 2 && h->tables != nullptr ? -1 : k.kind;
      r->keys[i] = {k.length, k.offset, kind, k.order, at};
      at += k.length;
    }
    r->key_length = at;
    r->sort_record_length = (at + r->record_length + 3) / 4 * 4;
    return 0;
  }
  static int32_t finish(qen::sort_request* r) {
    of(r)->finished = true;
    return 0;
  }
  static int32_t host_read_init(qen::sort_request*) { return 0; }

  // The driver's key: sortable numbers, translated characters, descending complemented.
  void build_key(unsigned char* key, const char* rec) const {
    for (const key_desc& k : keys) {
      if (k.kind == 1) {
        double d;
        std::memcpy(&d, rec + k.offset, 8);
        wzcsdbl(d, key);
      } else {
        for (int32_t i = 0; i < k.length; ++i) {
          auto c = static_cast<unsigned char>(rec[k.offset + i]);
          key[i] = tables != nullptr ? tables[c] : c;
        }
      }
      if (k.order == 2) {
        for (int32_t i = 0; i < k.length; ++i) key[i] = static_cast<unsigned char>(~key[i]);
      }
      key += k.length;
    }
  }

  static int32_t get_record(qen::sort_request* r, void** buffer) {
    harness* h = of(r);
    if (static_cast<int32_t>(h->next) == h->fail_get_at) return static_cast<int32_t>(0x8001C80Bu);
    if (h->next == h->input.size()) return qen::kSortEnd;
    const row& x = h->input[h->next++];
    if (h->how == iface::host_read) {
      if (*buffer == nullptr) *buffer = qen::host::pool_alloc(r->pool, static_cast<size_t>(r->record_length));
      char* p = static_cast<char*>(*buffer);
      h->store(p, x);
      // The driver translates character keys in place for the host-read interface.
      if (h->tables != nullptr) {
        for (const key_desc& k : h->keys) {
          if (k.kind != 2) continue;
          for (int32_t i = 0; i < k.length; ++i) p[k.offset + i] = static_cast<char>(h->tables[static_cast<unsigned char>(p[k.offset + i])]);
        }
      }
      return 0;
    }
    char* p = static_cast<char*>(*buffer);
    h->store(p + r->key_length, x);
    h->build_key(reinterpret_cast<unsigned char*>(p), p + r->key_length);
    return 0;
  }
  void note_output() {
    if (qen::host::utilfile::open_count() > baseline_files) spilled = true;
  }
  static int32_t put_record(qen::sort_request* r, void* record) {
    harness* h = of(r);
    if (static_cast<int32_t>(h->output.size()) == h->fail_put_at) return static_cast<int32_t>(0x8001C80Bu);
    h->note_output();
    const char* p = static_cast<const char*>(record);
    h->output.push_back(load(h->how == iface::record ? p + r->key_length : p));
    return 0;
  }
  static int32_t get_block(qen::sort_request* r, void** out, int32_t* count) {
    harness* h = of(r);
    if (h->next == h->input.size()) return qen::kSortEnd;
    size_t n = std::min<size_t>(100, h->input.size() - h->next);
    h->block.assign(n * kRecord, 0);
    for (size_t i = 0; i < n; ++i) h->store(h->block.data() + i * kRecord, h->input[h->next++]);
    *out = h->block.data();
    *count = static_cast<int32_t>(n);
    return 0;
  }
  static int32_t put_block(qen::sort_request* r, void* records, int32_t count) {
    harness* h = of(r);
    h->note_output();
    h->largest_block = std::max(h->largest_block, count);
    for (int32_t i = 0; i < count; ++i) h->output.push_back(load(static_cast<const char*>(records) + i * kRecord));
    return 0;
  }

  int32_t run() {
    baseline_files = qen::host::utilfile::open_count();
    req = {};
    req.init = &init;
    req.finish = &finish;
    req.pool = qen::host::pool_create(512, 1024, 0);
    req.record_length = kRecord;
    req.expected_count = static_cast<int64_t>(input.size());
    req.memory_limit = limit;
    req.context = this;
    req.tables = tables;
    req.no_tables = tables == nullptr;
    if (how == iface::block || how == iface::block_records) {
      req.block_flags = qen::kSortBlocks;
      req.block_size = block_size;
      req.get_block = &get_block;
      if (how == iface::block) req.put_block = &put_block;
      else req.put_record = &put_record;
    } else {
      req.get_record = &get_record;
      req.put_record = &put_record;
      if (how == iface::host_read) req.host_read_init = &host_read_init;
    }
    int32_t rc = zsortap(&req);
    qen::host::pool_delete(req.pool);
    return rc;
  }

  // What the output must be: a stable sort by the same keys.
  int compare_num(double a, double b) const {
    int ka, kb;
    bool ma = is_missing(a, &ka), mb = is_missing(b, &kb);
    if (ma || mb) {
      if (ma && mb) return ka == kb ? 0 : (ka > kb ? -1 : 1);
      return ma ? -1 : 1;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  std::vector<row> expected() const {
    std::vector<row> e = input;
    std::stable_sort(e.begin(), e.end(), [this](const row& a, const row& b) {
      for (const key_desc& k : keys) {
        int c;
        if (k.kind == 1) {
          c = compare_num(a.num, b.num);
        } else {
          // The key's bytes as stored (the name, then the sequence's bytes).
          char ra[kRecord], rb[kRecord];
          store(ra, a);
          store(rb, b);
          std::string x(ra + k.offset, static_cast<size_t>(k.length)), y(rb + k.offset, static_cast<size_t>(k.length));
          if (tables != nullptr) {
            for (auto& ch : x) ch = static_cast<char>(tables[static_cast<unsigned char>(ch)]);
            for (auto& ch : y) ch = static_cast<char>(tables[static_cast<unsigned char>(ch)]);
          }
          c = std::memcmp(x.data(), y.data(), x.size());
          c = c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        if (k.order == 2) c = -c;
        if (c != 0) return c < 0;
      }
      return false;
    });
    return e;
  }
};

std::vector<row> rows(int n, bool with_missing) {
  std::vector<row> out;
  const char* names[] = {"delta   ", "alpha   ", "Bravo   ", "charlie ", "alpha   ", "1two    "};
  for (int i = 0; i < n; ++i) {
    double num = static_cast<double>((i * 7919) % 41 - 20);
    if (with_missing && i % 13 == 0) num = missing(static_cast<uint8_t>(i % 3 == 0 ? '.' : (i % 3 == 1 ? 'A' : 'Z')));
    out.push_back({num, names[(i * 31) % 6], i});
  }
  return out;
}

void expect_same(const std::vector<row>& got, const std::vector<row>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].seq, want[i].seq) << "at " << i;
  }
}

class Sort : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start({QEN_MODULE_DIR}); }
};

const key_desc kNumAsc{0, 8, 1, 1}, kNumDesc{0, 8, 1, 2}, kNameAsc{8, 8, 2, 1}, kNameDesc{8, 8, 2, 2};

// One table of cases over interface, keys, memory limit and input size.
TEST_F(Sort, OrdersStablyInMemoryAndThroughSpills) {
  struct {
    const char* label;
    iface how;
    std::vector<key_desc> keys;
    int n;
    int64_t limit;
    bool spills;
  } cases[] = {
      {"record, in memory, one numeric key", iface::record, {kNumAsc}, 3000, 0, false},
      {"record, spilled, numeric then name descending", iface::record, {kNumAsc, kNameDesc}, 20000, 64 << 10, true},
      {"record, more runs than one merge takes", iface::record, {kNameAsc}, 30000, 8 << 10, true},
      {"record, descending number, missing values last", iface::record, {kNumDesc}, 5000, 0, false},
      {"host-read, spilled, name then number", iface::host_read, {kNameAsc, kNumAsc}, 20000, 32 << 10, true},
      {"host-read, descending number", iface::host_read, {kNumDesc}, 4000, 0, false},
      {"block, spilled, number descending then name", iface::block, {kNumDesc, kNameAsc}, 20000, 32 << 10, true},
      {"block, in memory, no keys keeps input order", iface::block, {}, 500, 0, false},
      {"block in, records out, spilled, number then name", iface::block_records, {kNumAsc, kNameAsc}, 20000, 32 << 10, true},
      {"block in, records out, in memory, name descending", iface::block_records, {kNameDesc}, 3000, 0, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    harness h;
    h.how = c.how;
    h.keys = c.keys;
    h.input = rows(c.n, true);
    h.limit = c.limit;
    ASSERT_EQ(h.run(), 0);
    EXPECT_TRUE(h.finished);
    EXPECT_EQ(h.spilled, c.spills);
    expect_same(h.output, h.expected());
    if (c.how == iface::block) {
      EXPECT_LE(h.largest_block, h.block_size);
    }
    EXPECT_EQ(qen::host::utilfile::open_count(), h.baseline_files);  // runs deleted
  }
}

TEST_F(Sort, MissingValuesSortFirstAscendingAndLastDescending) {
  for (iface how : {iface::record, iface::block}) {
    harness h;
    h.how = how;
    h.keys = {kNumAsc};
    h.input = {{1.0, "a       ", 0}, {missing('.'), "b       ", 1}, {-1.0, "c       ", 2},
               {0.0, "d       ", 3}, {missing('Z'), "e       ", 4}, {-0.0, "f       ", 5}};
    ASSERT_EQ(h.run(), 0);
    std::vector<int32_t> seqs;
    for (auto& r : h.output) seqs.push_back(r.seq);
    // Missing first (the later kind first), then -1, 0 and -0 in input order, then 1.
    EXPECT_EQ(seqs, (std::vector<int32_t>{4, 1, 2, 3, 5, 0}));
    h.keys = {kNumDesc};
    h.output.clear();
    h.next = 0;
    ASSERT_EQ(h.run(), 0);
    seqs.clear();
    for (auto& r : h.output) seqs.push_back(r.seq);
    EXPECT_EQ(seqs, (std::vector<int32_t>{0, 3, 5, 2, 1, 4}));
  }
}

// The EBCDIC collating tables: the translation and the table after it.
std::vector<uint8_t> ebcdic_tables() {
  const uint8_t* t1 = nullptr;
  const uint8_t* t2 = nullptr;
  EXPECT_TRUE(qen::runtime::ztranbi("EBCDIC  ", &t1, &t2));
  if (t1 == nullptr || t2 == nullptr) return {};
  std::vector<uint8_t> tables(t1, t1 + 256);
  tables.insert(tables.end(), t2, t2 + 256);
  return tables;
}

TEST_F(Sort, CollatingTablesOrderByTranslatedBytes) {
  const std::vector<uint8_t> tables = ebcdic_tables();
  ASSERT_EQ(tables.size(), 512u);
  for (iface how : {iface::record, iface::block}) {
    harness h;
    h.how = how;
    h.keys = {kNameAsc};
    h.tables = tables.data();
    h.input = {{0, "1two    ", 0}, {0, "Bravo   ", 1}, {0, "alpha   ", 2}, {0, "Alpha   ", 3}};
    ASSERT_EQ(h.run(), 0);
    std::vector<std::string> names;
    for (auto& r : h.output) names.push_back(r.name);
    // EBCDIC order: lower case, then upper case, then digits.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha   ", "Alpha   ", "Bravo   ", "1two    "}));
  }
}

// A character key longer than 8 bytes: records whose first 8 key bytes are equal are
// ordered by the rest of the key (here the name, then the sequence's bytes), in every
// interface, ascending and descending, in memory and through spills.
TEST_F(Sort, KeysLongerThanEightBytesOrderByTheirWholeLength) {
  for (iface how : {iface::record, iface::host_read, iface::block, iface::block_records}) {
    for (int32_t order : {1, 2}) {
      for (int64_t limit : {int64_t{0}, int64_t{16} << 10}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(how)) + " order " + std::to_string(order) + " limit " +
                     std::to_string(limit));
        harness h;
        h.how = how;
        h.keys = {{8, 12, 2, order}};
        h.limit = limit;
        for (int i = 0; i < 6000; ++i) h.input.push_back({0, (i % 3 == 0) ? "same    " : "other   ", (i * 7919) % 6007});
        ASSERT_EQ(h.run(), 0);
        std::vector<row> want = h.input;
        auto bytes = [&](const row& r) {
          char b[kRecord];
          h.store(b, r);
          return std::string(b + 8, 12);
        };
        std::stable_sort(want.begin(), want.end(), [&](const row& a, const row& b) {
          return order == 2 ? bytes(b) < bytes(a) : bytes(a) < bytes(b);
        });
        expect_same(h.output, want);
      }
    }
  }
}

// Keys of a case and whether they are compared in the EBCDIC collating sequence.
struct key_case {
  const char* label;
  std::vector<key_desc> keys;
  bool collate;
};

// A xorshift generator: the same inputs on every run.
struct xorshift {
  uint64_t seed;
  uint64_t operator()() {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  }
};

// Sorts `input` by the case's keys in every interface, in memory and in runs spilled
// past `spill_limit`, and compares the output with the stable sort.
void expect_stable_everywhere(const key_case& c, const std::vector<row>& input, int64_t spill_limit,
                              const std::string& what) {
  static const std::vector<uint8_t> ebcdic = ebcdic_tables();
  ASSERT_EQ(ebcdic.size(), 512u);
  for (iface how : {iface::record, iface::host_read, iface::block, iface::block_records}) {
    for (int64_t limit : {int64_t{0}, spill_limit}) {
      SCOPED_TRACE(std::string(c.label) + ", " + what + ", interface " + std::to_string(static_cast<int>(how)) +
                   ", limit " + std::to_string(limit));
      harness h;
      h.how = how;
      h.keys = c.keys;
      h.tables = c.collate ? ebcdic.data() : nullptr;
      h.input = input;
      h.limit = limit;
      ASSERT_EQ(h.run(), 0);
      EXPECT_EQ(h.spilled, limit != 0);
      expect_same(h.output, h.expected());
    }
  }
}

// Random inputs large enough for the radix sort of prefixes, in memory and in spilled
// runs each above its threshold, in every interface, against a stable sort by the same
// keys: repeated and distinct numbers of both signs, zero of either sign, missing values
// of several kinds, names sharing long beginnings, collating tables.
TEST_F(Sort, LargeRandomInputsOrderAsTheStableSortDoes) {
  const key_case cases[] = {
      {"number", {kNumAsc}, false},
      {"number descending", {kNumDesc}, false},
      {"name", {kNameAsc}, false},
      {"name descending, then number", {kNameDesc, kNumAsc}, false},
      {"number, then name descending", {kNumAsc, kNameDesc}, false},
      {"name in a collating sequence, then number descending", {kNameAsc, kNumDesc}, true},
      {"name and sequence bytes, then number descending", {{8, 12, 2, 1}, kNumDesc}, false},
      {"number descending, name and sequence bytes descending", {kNumDesc, {8, 12, 2, 2}}, false},
  };
  xorshift next{0x9E3779B97F4A7C15ull};
  const char* stems[] = {"aaaa", "aaab", "Aaaa", "zz  ", "1aaa"};
  std::vector<row> input;
  for (int i = 0; i < 20000; ++i) {
    const uint64_t r = next();
    double num;
    switch (r % 8) {
      case 0: num = static_cast<double>(static_cast<int>(r >> 8) % 7 - 3); break;  // many repeats
      case 1: num = (r >> 8) % 2 == 0 ? 0.0 : -0.0; break;
      case 2: num = missing(static_cast<uint8_t>("._AZ"[(r >> 8) % 4])); break;
      case 3: num = static_cast<double>(static_cast<int64_t>(r >> 11)) * ((r & 0x100) != 0 ? -1e-9 : 1e-9); break;
      default: num = static_cast<double>(static_cast<int>(r >> 16) % 100000) / 8 - 6000; break;
    }
    std::string name = stems[(r >> 20) % 5];
    for (int j = 0; j < 4; ++j) name += static_cast<char>("aAb "[(r >> (24 + 2 * j)) % 4]);
    input.push_back({num, name, i});
  }
  for (const key_case& c : cases) expect_stable_everywhere(c, input, int64_t{256} << 10, "random");
}

// Keys taking few values, around the most that are placed by rank (256 prefixes) and
// beyond it, in every interface, in memory and in spilled runs, against a stable sort:
// zero of either sign as one value, missing values of several kinds, negative and
// fractional numbers, names in and out of a collating sequence, a key whose first 8
// bytes repeat and whose rest differs, descending keys.
TEST_F(Sort, FewDistinctKeysOrderAsTheStableSortDoes) {
  const key_case cases[] = {
      {"number", {kNumAsc}, false},
      {"number descending, then name", {kNumDesc, kNameAsc}, false},
      {"name in a collating sequence, then number descending", {kNameAsc, kNumDesc}, true},
      {"name descending, then number", {kNameDesc, kNumAsc}, false},
      {"name and sequence bytes descending", {{8, 12, 2, 2}}, false},
  };
  xorshift next{0x2545F4914F6CDD1Dull};
  for (int distinct : {1, 2, 100, 255, 256, 257, 400}) {
    // Value j of `distinct`: 0 and -0 (one value), three kinds of missing value, then
    // numbers on both sides of zero; names spell j in four letters of mixed case.
    std::vector<row> input;
    for (int i = 0; i < 5000; ++i) {
      const int j = static_cast<int>(next() % static_cast<uint64_t>(distinct));
      double num;
      if (j == 0) num = (i % 2 == 0) ? 0.0 : -0.0;
      else if (j <= 3) num = missing(static_cast<uint8_t>("._Z"[j - 1]));
      else num = static_cast<double>(j - distinct / 2) * 0.75;
      std::string name;
      for (int k = 0, v = j; k < 5; ++k, v /= 4) name += "aAb1"[v % 4];
      name += "   ";
      input.push_back({num, name, i});
    }
    for (const key_case& c : cases)
      expect_stable_everywhere(c, input, int64_t{64} << 10, std::to_string(distinct) + " values");
  }
}

// Inputs that arrive in key order, or against it: ties must keep their input order
// whichever way the rest runs.
TEST_F(Sort, PresortedAndReversedInputsKeepTiesInInputOrder) {
  struct {
    const char* label;
    double (*num)(int i);
  } cases[] = {
      {"ascending with repeats", [](int i) { return static_cast<double>(i / 3); }},
      {"strictly descending", [](int i) { return static_cast<double>(-i); }},
      {"descending with repeats", [](int i) { return static_cast<double>(-(i / 3)); }},
      {"descending, one tie at the end", [](int i) { return static_cast<double>(i == 4999 ? -4998 : -i); }},
  };
  for (auto& c : cases) {
    for (const key_desc& key : {kNumAsc, kNumDesc}) {
      for (iface how : {iface::record, iface::block}) {
        SCOPED_TRACE(std::string(c.label) + (key.order == 2 ? ", descending key" : ", ascending key"));
        harness h;
        h.how = how;
        h.keys = {key};
        for (int i = 0; i < 5000; ++i) h.input.push_back({c.num(i), "name    ", i});
        ASSERT_EQ(h.run(), 0);
        expect_same(h.output, h.expected());
      }
    }
  }
}

// A key that is not a number (no missing value either) orders nothing against the
// others: the sort still delivers every record exactly once, in every interface, in
// memory and spilled.
TEST_F(Sort, NotANumberKeysStillDeliverEveryRecordOnce) {
  const double nan = std::nan("");
  for (iface how : {iface::record, iface::host_read, iface::block, iface::block_records}) {
    for (int64_t limit : {int64_t{0}, int64_t{16} << 10}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(how)) + " limit " + std::to_string(limit));
      harness h;
      h.how = how;
      h.keys = {kNumAsc};
      h.limit = limit;
      for (int i = 0; i < 3000; ++i) h.input.push_back({i % 500 == 7 ? nan : static_cast<double>((i * 37) % 101), "n       ", i});
      ASSERT_EQ(h.run(), 0);
      ASSERT_EQ(h.output.size(), h.input.size());
      std::vector<int32_t> seqs;
      for (const row& r : h.output) seqs.push_back(r.seq);
      std::sort(seqs.begin(), seqs.end());
      for (int32_t i = 0; i < static_cast<int32_t>(seqs.size()); ++i) ASSERT_EQ(seqs[static_cast<size_t>(i)], i);
    }
  }
}

TEST_F(Sort, EmptyInputPutsNothing) {
  for (iface how : {iface::record, iface::host_read, iface::block, iface::block_records}) {
    harness h;
    h.how = how;
    h.keys = {kNumAsc};
    ASSERT_EQ(h.run(), 0);
    EXPECT_TRUE(h.output.empty());
    EXPECT_TRUE(h.finished);
  }
}

TEST_F(Sort, FailuresOfTheCallersRoutinesStopTheSort) {
  struct {
    const char* label;
    int fail_get, fail_put;
    int64_t limit;
  } cases[] = {
      {"input fails in memory", 500, -1, 0},
      {"input fails after spills", 9000, -1, 16 << 10},
      {"output fails during the merge", -1, 100, 16 << 10},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    harness h;
    h.keys = {kNumAsc};
    h.input = rows(10000, false);
    h.limit = c.limit;
    h.fail_get_at = c.fail_get;
    h.fail_put_at = c.fail_put;
    EXPECT_EQ(h.run(), static_cast<int32_t>(0x8001C80Bu));
    EXPECT_TRUE(h.finished);
    EXPECT_EQ(qen::host::utilfile::open_count(), h.baseline_files);
  }
}

TEST_F(Sort, BadRequestsAreRefused) {
  qen::sort_request r{};
  EXPECT_EQ(zsortap(&r), qen::kSortBadRequest);  // no routines
  EXPECT_EQ(zsortap(nullptr), qen::kSortBadRequest);
  harness h;
  h.keys = {{16, 8, 2, 1}};  // beyond the 20-byte record
  h.how = iface::block;
  h.input = rows(10, false);
  EXPECT_EQ(h.run(), qen::kSortBadRequest);
  EXPECT_TRUE(h.finished);
}

}  // namespace
