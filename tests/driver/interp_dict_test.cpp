// The keyed dictionary: insert, find, delete, duplicate keys, the empty key and the
// statement's open-file entry of its store.
#include "host/abi/m205_index.h"
#include "records/join_keys.h"
#include "tests/driver/interp_support.h"

namespace {

// Runs the keyed dictionary through its whole life, then evaluates index-lookup nodes against
// replaced host index routines. The dictionary tests check results by code: 0 for success, -1 for
// a key that is not there and -2 for a null dictionary. The lookup tests need no data set, because
// the hooked functions describe the column, build the key, position on it and report whether it
// exists. These functions share their state with the test through g_probe, which SetUp sets before
// an expression is evaluated.
class Dict : public interp_test::InterpFixture {};

TEST_F(Dict, DuplicateKeysKeepTheFirstValue) {
  keyed_dict* d = sqxdcre(gcb, 4, 8);
  ASSERT_NE(d, nullptr);
  void* value = nullptr;
  EXPECT_EQ(sqxdfnd(d, "key1", &value), -1);  // empty dictionary
  EXPECT_EQ(sqxdput(d, "key1", "value-01"), 0);
  EXPECT_EQ(sqxdput(d, "key2", "value-02"), 0);
  EXPECT_EQ(sqxdput(d, "key1", "value-99"), 0);  // the duplicate counts as success
  ASSERT_EQ(sqxdfnd(d, "key1", &value), 0);
  EXPECT_EQ(std::memcmp(value, "value-01", 8), 0);
  // With a null third argument the find still succeeds, and the value is read from the
  // dictionary's own value_buffer.
  ASSERT_EQ(sqxdfnd(d, "key2", nullptr), 0);
  EXPECT_EQ(std::memcmp(d->value_buffer, "value-02", 8), 0);
  EXPECT_EQ(sqxddel(d, "key1"), 0);
  EXPECT_EQ(sqxddel(d, "key1"), -1);
  EXPECT_EQ(sqxdfnd(d, "key1", nullptr), -1);
  EXPECT_EQ(sqxdclr(d), d);
  EXPECT_EQ(sqxdfnd(d, "key2", nullptr), -1);
  // The store is on the statement's open-file list until the dictionary ends.
  void* store = d->store;
  // The entry is looked up while the dictionary still lives. Ending the dictionary leaves the
  // entry readable and only marks it OFE_FREE, so e is checked again below.
  open_file_entry* e = sqxcfil(gcb, store);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->kind, OFE_KEYED);
  EXPECT_EQ(sqxdtrm(d), 1);
  EXPECT_EQ(e->kind, OFE_FREE);
}

// With no key bytes to compare, all keys are the same key: the second put is a duplicate, "other"
// finds the entry put under null, and one delete empties the dictionary.
TEST_F(Dict, KeyLengthZeroHoldsOneEntry) {
  keyed_dict* d = sqxdcre(gcb, 0, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->value_buffer, nullptr);
  EXPECT_EQ(sqxdfnd(d, nullptr, nullptr), -1);
  EXPECT_EQ(sqxdput(d, nullptr, nullptr), 0);
  EXPECT_EQ(sqxdput(d, "anything", nullptr), 0);
  EXPECT_EQ(sqxdfnd(d, "other", nullptr), 0);
  EXPECT_EQ(sqxddel(d, nullptr), 0);
  EXPECT_EQ(sqxdfnd(d, nullptr, nullptr), -1);
  EXPECT_EQ(sqxdtrm(d), 1);
}

TEST_F(Dict, NullDictionaries) {
  EXPECT_EQ(sqxdclr(nullptr), nullptr);
  EXPECT_EQ(sqxdtrm(nullptr), 1);
  EXPECT_EQ(sqxdfnd(nullptr, "k", nullptr), -2);
  EXPECT_EQ(sqxdput(nullptr, "k", "v"), -2);
  EXPECT_EQ(sqxddel(nullptr, "k"), -2);
}

}  // namespace

namespace {

namespace ds = qen::ds;

// A one-column index over a 2-byte character column holding the keys "AB" and "CD".
struct probe_record {
  std::string key;
  int32_t puts = 0;
  // Counts positionings of the index. An unchanged count shows that a lookup was decided without
  // touching it.
  int32_t points = 0;
};
// The hooks get no pointer to the fixture, so they reach the running test's record through this
// one.
probe_record* g_probe = nullptr;
int32_t on_xvname(ds::handle*, int32_t, ds::var_desc* out) {
  out->length = 2;
  out->type = 2;
  return 0;
}
// Blank-pads or cuts the value to the 2-byte column, so an empty text becomes two blanks.
int32_t on_xvkput1(ds::handle*, const ds::index_entry*, void* key, int32_t, const void* value, int32_t length) {
  ++g_probe->puts;
  std::string k(static_cast<const char*>(value), static_cast<size_t>(length));
  k.resize(2, ' ');
  std::memcpy(key, k.data(), 2);
  return 0;
}
int32_t on_xikpnt(ds::handle*, const ds::index_entry*, const void* low, int32_t, const void*, int32_t) {
  ++g_probe->points;
  g_probe->key.assign(static_cast<const char*>(low), 2);
  return 0;
}
// Judges the key that on_xikpnt stored last, so positioning has to come before this call.
int32_t on_xikget(ds::handle*, void*) { return g_probe->key == "AB" || g_probe->key == "CD" ? 0 : ds::kEnd; }

class Lookup : public interp_test::InterpFixture {
 protected:
  void SetUp() override {
    InterpFixture::SetUp();
    g_probe = &probe;
    hook(39, 42, reinterpret_cast<void*>(&on_xvname));
    hook(205, 15, reinterpret_cast<void*>(&on_xvkput1));
    hook(205, 8, reinterpret_cast<void*>(&on_xikpnt));
    hook(205, 16, reinterpret_cast<void*>(&on_xikget));
    index.count = 1;
    index.key_length = 2;
    lookup.handle = &dummy;
    lookup.index = &index;
    lookup.key_column_count = 1;
    lookup.key_buffer = key;
    lookup.second_key_buffer = key;
    lookup.row_buffer = found;
  }
  // The INX node over the LKUP node whose link holds the probe record.
  sql_node* inx(int32_t kind, sql_node* operand) {
    sql_node* scan = op(NK_LKUP, {});
    sql_node* n = op(kind, {operand, scan});
    scan->link = &lookup;
    return n;
  }
  probe_record probe;
  ds::index_entry index{};
  index_probe lookup{};
  int dummy = 0;
  char found[16] = {};
  char key[2] = {};
};

// "AB   " loses three blanks and matches "AB". "ABC" would lose a C, so it cannot equal a 2-byte
// key and gives 0 at once.
TEST_F(Lookup, KeysAreCutToTheColumnOnlyWhenTheExcessIsBlank) {
  EXPECT_EQ(number(inx(NK_INX, str("AB   "))), 1);
  EXPECT_EQ(number(inx(NK_INX, str("CD"))), 1);
  EXPECT_EQ(number(inx(NK_INX, str("XY"))), 0);
  EXPECT_EQ(number(inx(NK_NINX, str("XY"))), 1);
  const int32_t points = probe.points;
  EXPECT_EQ(number(inx(NK_INX, str("ABC"))), 0);  // no read of the index
  EXPECT_EQ(probe.points, points);
  EXPECT_EQ(number(inx(NK_INX, str(""))), 0);     // the empty text probes " "
  EXPECT_EQ(probe.key, "  ");
}

}  // namespace
