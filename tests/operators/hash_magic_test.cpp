// The hash join's magic set: the distinct build-side values of a character key collected
// up to the limit (duplicates once, values longer than the probe column never, the
// 251st distinct value ending the collection), the IN list made of them in ascending
// byte order with trailing blanks dropped, the missing literal when nothing was
// collected, and the value sort itself.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "operators/sqxjhsh_magic.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "tests/driver/exec_support.h"

namespace exec_test {
namespace {

class HashMagic : public ExecFixture {
 protected:
  void TearDown() override {
    EXPECT_EQ(magic_end(gcb, &m), 0);
    std::free(probe);
    ExecFixture::TearDown();
  }

  // A magic set over a build column of `key_length` bytes at offset 0 and a probe column
  // of `probe_length` characters.
  void arm(int16_t key_length, uint16_t probe_length) {
    probe = static_cast<sql_symbol*>(std::calloc(1, sizeof(sql_symbol)));
    probe->kind = SYMK_V;
    probe->type = 2;
    probe->length = probe_length;
    std::memcpy(probe->name, "c", 1);
    probe->name_length = 1;
    probe->number = 1;
    key = magic_key{probe, 0, key_length, 2, 0};
    m = magic_set{};
    m.key = &key;
    m.key_length = key_length;
    values.assign(static_cast<size_t>(kMagicLimit) * key_length, 0);
    m.values = values.data();
    m.limit = kMagicLimit;
    m.armed = 1;
  }

  void feed(const std::string& value) {
    std::string row = value;
    row.resize(static_cast<size_t>(m.key_length), ' ');
    ASSERT_EQ(magic_collect(gcb, &m, row.data()), 0);
  }

  // The texts of the IN list, or "missing" for the literal that selects nothing.
  std::vector<std::string> listed() {
    std::vector<std::string> out;
    sql_node* tree = do_inClause(gcb, &m);
    if (tree->kind == NK_LITN) return {"missing"};
    EXPECT_EQ(tree->kind, NK_IN);
    sql_node* name = sqwget(tree, 0);
    EXPECT_EQ(name->kind, NK_NAME);
    EXPECT_EQ(name->type, static_cast<int16_t>(probe->length));
    sql_node* set = sqwget(tree, 1);
    for (int32_t i = 0; i < set->count; ++i) {
      sql_node* v = sqwget(set, i);
      EXPECT_EQ(v->kind, NK_LITC);
      out.emplace_back(leaf_text_of(v), static_cast<size_t>(leaf_text_length(v)));
    }
    return out;
  }

  sql_symbol* probe = nullptr;
  magic_key key{};
  magic_set m{};
  std::vector<char> values;
};

TEST_F(HashMagic, CollectsDistinctValuesInByteOrder) {
  const struct {
    const char* name;
    int16_t key_length;
    uint16_t probe_length;
    std::vector<std::string> fed;
    std::vector<std::string> listed;
  } cases[] = {
      {"duplicates once, sorted, blanks dropped", 3, 3, {"b", "a", "b", "ab", "a"}, {"a", "ab", "b"}},
      {"a blank value is one blank", 3, 3, {"", "x"}, {" ", "x"}},
      {"longer than the probe column: never listed", 6, 3, {"abcd", "ab", "abc   "}, {"ab", "abc"}},
      {"nothing fits the probe column", 6, 2, {"abc", "xyz"}, {"missing"}},
      {"bytes compare unsigned", 1, 1, {"\xe9", "z", "A"}, {"A", "z", "\xe9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(magic_end(gcb, &m), 0);
    std::free(probe);
    arm(c.key_length, c.probe_length);
    for (const std::string& v : c.fed) feed(v);
    EXPECT_TRUE(magic_applies(&m));
    EXPECT_EQ(listed(), c.listed);
  }
}

TEST_F(HashMagic, TheValueAfterTheLimitEndsTheCollection) {
  arm(3, 3);
  char text[4];
  for (int i = 0; i < kMagicLimit; ++i) {
    std::snprintf(text, sizeof text, "%03d", i);
    feed(text);
    feed(text);
  }
  EXPECT_EQ(m.collected, kMagicLimit);
  EXPECT_TRUE(magic_applies(&m));
  EXPECT_EQ(listed().size(), static_cast<size_t>(kMagicLimit));
  feed("000");  // seen already: the list stands
  EXPECT_TRUE(magic_applies(&m));
  feed("250");
  EXPECT_EQ(m.collected, kMagicOverflow);
  EXPECT_FALSE(magic_applies(&m));
  feed("251");
  EXPECT_EQ(m.collected, kMagicOverflow);
  // A new run collects again.
  ASSERT_EQ(magic_reset(gcb, &m), 0);
  feed("251");
  EXPECT_TRUE(magic_applies(&m));
  EXPECT_EQ(listed(), std::vector<std::string>{"251"});
}

TEST_F(HashMagic, ShellsortOrdersPointers) {
  std::vector<std::string> texts = {"dd", "ab", "zz", "aa", "ab", "b ", "  "};
  for (int n = 0; n < 40; ++n) texts.push_back(std::string(1, static_cast<char>('a' + (n * 7) % 26)) + "q");
  std::vector<char*> ptrs;
  for (std::string& t : texts) ptrs.push_back(t.data());
  Shellsort(ptrs.data(), 0, static_cast<int32_t>(ptrs.size()) - 1, 2);
  for (size_t i = 1; i < ptrs.size(); ++i) EXPECT_LE(std::memcmp(ptrs[i - 1], ptrs[i], 2), 0) << i;
  EXPECT_EQ(std::string(ptrs.front(), 2), "  ");
}

}  // namespace
}  // namespace exec_test
