// Indexes: definition and listing, keyed probes over composite keys with missing
// values, UNIQUE and NOMISS, statistics, maintenance on update and delete, dropping.
#include "tests/host/dataset/ds_fixture.h"

namespace dstest {
namespace {

class Index : public DataSet {
 protected:
  handle* h = nullptr;

  void define(const char* name, std::vector<int32_t> vars, uint32_t flags, int32_t expected = 0) {
    index_definition d{name, static_cast<int16_t>(std::strlen(name)), 5, flags, vars.data(),
                       static_cast<int32_t>(vars.size())};
    EXPECT_EQ(xikdef2(h, &d, 0), expected) << name;
  }

  const index_entry* entry(const char* name) {
    index_entry* first = nullptr;
    EXPECT_EQ(xikobtn(h, &first), 0);
    for (auto* e = first; e; e = e->next)
      if (std::string(e->name, e->name_length) == name) return e;
    return nullptr;
  }

  // Records equal to the key (a number and a 4-character text), through a key vector.
  std::vector<std::string> probe(const char* index, double a, const char* b) {
    const index_entry* e = entry(index);
    if (!e) return {"<no index>"};
    key_vector* kv = nullptr;
    char text[4];
    std::memset(text, ' ', 4);
    std::memcpy(text, b, std::strlen(b));
    EXPECT_EQ(xvkdefi(h, e, &kv), 0);
    EXPECT_EQ(xvkdefd(kv, 1, 0, &a, 8), 0);
    EXPECT_EQ(xvkdefd(kv, 2, 0, text, 4), 0);
    EXPECT_EQ(xvkdefe(kv), 0);
    uint8_t key[12];
    EXPECT_EQ(xvkput(kv, nullptr, key), 0);
    EXPECT_EQ(xikset(h, e), 0);
    EXPECT_EQ(xikpnt(h, e, key, 69, key, 69), 0);
    std::vector<std::string> out;
    record_request r{h, nullptr, nullptr, 0, 0x40, 11};
    int32_t code;
    while ((code = xoget(&r)) == 0) out.push_back(current(h));
    EXPECT_EQ(code, kEnd);
    return out;
  }
};

const std::vector<column> kCols = {{"A", 1, 8}, {"B", 2, 4}, {"V", 1, 8}};

TEST_F(Index, CompositeProbesWithMissingValues) {
  create("T", kCols,
         {{1.0, "x", 10.0}, {1.0, "y", 11.0}, {cell::miss(), "x", 12.0}, {cell::miss(), "x", 13.0},
          {2.0, "", 14.0}, {1.0, "x", 15.0}});
  ASSERT_EQ(open("T", 0x18000008, &h), 0);
  define("AB", {1, 2}, 0);
  double miss = missing_value();
  EXPECT_EQ(probe("AB", 1, "x"), (std::vector<std::string>{"1,x,10", "1,x,15"}));
  EXPECT_EQ(probe("AB", miss, "x"), (std::vector<std::string>{".,x,12", ".,x,13"}));
  EXPECT_EQ(probe("AB", 2, ""), (std::vector<std::string>{"2,,14"}));
  EXPECT_EQ(probe("AB", 3, "x"), (std::vector<std::string>{}));
  // Kept up to date by update and delete.
  EXPECT_EQ(probe("AB", 1, "y").size(), 1u);  // positioned on 1,y
  record_request first{h, nullptr, nullptr, 0, 0, 1};
  ASSERT_EQ(xopnt(&first), 0);
  record_request r{h, nullptr, nullptr, 0, 0x40, 11};
  ASSERT_EQ(xoget(&r), 0);                   // 1,x,10
  std::memcpy(h->record + 8, "y   ", 4);
  ASSERT_EQ(xoupd(&r), 0);
  ASSERT_EQ(xoget(&r), 0);                   // 1,y,11
  ASSERT_EQ(xodel(h), 0);
  EXPECT_EQ(probe("AB", 1, "y"), (std::vector<std::string>{"1,y,10"}));
  EXPECT_EQ(probe("AB", 1, "x"), (std::vector<std::string>{"1,x,15"}));
  // A text longer than the column, other than blanks, can match nothing.
  const index_entry* e = entry("AB");
  uint8_t key[13];
  double one = 1;
  std::memcpy(key, &one, 8);
  std::memcpy(key + 8, "x   z", 5);
  key_vector* kv = nullptr;
  ASSERT_EQ(xvkdefi(h, e, &kv), 0);
  xvkdefd(kv, 1, 0, key, 8);
  xvkdefd(kv, 2, 0, key + 8, 5);
  xvkdefe(kv);
  ASSERT_EQ(xikpnt(h, e, key, 69, key, 69), 0);
  EXPECT_EQ(xoget(&r), kEnd);
  xoclose(h, 0);
}

TEST_F(Index, ListStatisticsUniqueAndNomiss) {
  create("T", kCols, {{1.0, "x", 1.0}, {2.0, "x", cell::miss()}, {3.0, "y", cell::miss()}});
  ASSERT_EQ(open("T", 0x18000008, &h), 0);
  define("A", {1}, 0x2);
  define("V", {3}, 0x4);                   // NOMISS: the two missing V are not indexed
  define("BV", {2, 3}, 0);
  define("a", {2}, 0, static_cast<int32_t>(0x8001F866u));  // name taken (case-insensitive)
  define("BAD", {9}, 0, kNoVariable);
  define("DUPCOL", {1, 1}, 0, kBadArgument);
  define("UB", {2}, 0x2, kDuplicateKey);   // existing rows break it: nothing is left
  EXPECT_EQ(entry("UB"), nullptr);
  const index_entry* a = entry("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->flags & 0x2, 0x2u);
  EXPECT_EQ(a->count, 1);
  EXPECT_EQ(a->keys[0].var, 1);
  EXPECT_EQ(a->keys[0].var2, 1);
  const index_entry* bv = entry("BV");
  ASSERT_NE(bv, nullptr);
  EXPECT_EQ(bv->count, 2);
  EXPECT_EQ(bv->keys[1].var, 3);
  EXPECT_EQ(bv->key_length, 12);
  struct {
    const char* index;
    int64_t distinct;
    int32_t rows;
  } stats[] = {{"A", 3, 3}, {"V", 1, 1}, {"BV", 3, 3}};
  for (auto& s : stats) {
    index_stats st{};
    ASSERT_EQ(xikstat(h, entry(s.index), &st), 0);
    int64_t d;
    std::memcpy(&d, st.distinct, 8);
    EXPECT_EQ(d, s.distinct) << s.index;
    EXPECT_EQ(st.rows, s.rows) << s.index;
  }
  // UNIQUE refuses a duplicate on add and on update; nothing of the refused row stays.
  EXPECT_EQ(add(h, {2.0, "z", 5.0}), kDuplicateKey);
  record_request r{h, nullptr, nullptr, 0, 0x40, 11};
  ASSERT_EQ(xoget(&r), 0);
  double two = 2;
  std::memcpy(h->record, &two, 8);
  EXPECT_EQ(xoupd(&r), kDuplicateKey);
  EXPECT_EQ(add(h, {4.0, "z", 5.0}), 0);
  // The statistics read above are not given again once the rows changed.
  for (auto& s : stats) {
    index_stats st{};
    ASSERT_EQ(xikstat(h, entry(s.index), &st), 0);
    int64_t d;
    std::memcpy(&d, st.distinct, 8);
    EXPECT_EQ(d, s.distinct + 1) << s.index;
    EXPECT_EQ(st.rows, s.rows + 1) << s.index;
  }
  ASSERT_EQ(xikdrop(h, entry("V")), 0);
  EXPECT_EQ(entry("V"), nullptr);
  xoclose(h, 0);
  EXPECT_EQ(rows("T"), (std::vector<std::string>{"1,x,1", "2,x,.", "3,y,.", "4,z,5"}));
  // The definitions are kept with the table.
  ASSERT_EQ(open("T", 0x2000001, &h), 0);
  EXPECT_NE(entry("BV"), nullptr);
  EXPECT_EQ(entry("V"), nullptr);
  xoclose(h, 0);
}

}  // namespace
}  // namespace dstest
