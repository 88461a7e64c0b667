// The in-memory keyed store of module 338: add, find, delete, iterate, clear, and the
// codes for duplicates, absent keys, stale handles and bad requests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/abi/m338_keyed.h"
#include "host/kernel/kernel.h"

namespace {

class Keyed : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start({QEN_MODULE_DIR}); }
  void* open(int32_t key_length, int32_t value_length) {
    void* h = nullptr;
    qen::keyed_open_request r{"", 2, key_length, 2, value_length, qen::host::task(), &h};
    EXPECT_EQ(xciopen(&r), 0);
    return h;
  }
  // Keys read with the cursor from where it was set.
  static std::vector<std::string> keys(void* s, int32_t key_length) {
    std::vector<std::string> out;
    std::string k(static_cast<size_t>(key_length), '\0');
    while (xcigetn(s, k.data(), nullptr) == 0) out.push_back(k);
    return out;
  }
};

TEST_F(Keyed, AddFindDelete) {
  void* s = open(4, 8);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(xciinsv(s, "bbbb", "value-b."), 0);
  EXPECT_EQ(xciinsv(s, "aaaa", "value-a."), 0);
  // A duplicate is refused with its code and the first value stays.
  EXPECT_EQ(xciinsv(s, "aaaa", "other..."), qen::kKeyedDuplicate);
  char v[8];
  ASSERT_EQ(xcipnt(s, "aaaa", qen::kKeyedEqual), 0);
  ASSERT_EQ(xcigetn(s, nullptr, v), 0);
  EXPECT_EQ(std::string(v, 8), "value-a.");
  EXPECT_EQ(xcigetn(s, nullptr, v), qen::kKeyedEnd);  // equal on both bounds: one entry
  ASSERT_EQ(xcipnt(s, "abcd", qen::kKeyedEqual), 0);
  EXPECT_EQ(xcigetn(s, nullptr, v), qen::kKeyedEnd);
  EXPECT_EQ(xcidltv(s, "aaaa"), 0);
  EXPECT_EQ(xcidltv(s, "aaaa"), qen::kKeyedNotFound);
  ASSERT_EQ(xcipnt(s, "aaaa", qen::kKeyedEqual), 0);
  EXPECT_EQ(xcigetn(s, nullptr, v), qen::kKeyedEnd);
  EXPECT_EQ(xciclos(s), 0);
}

TEST_F(Keyed, IteratesInUnsignedKeyOrder) {
  void* s = open(2, 0);
  for (const char* k : {"\xff\x01", "b1", "a2", "a1", "\x01z"}) ASSERT_EQ(xciinsv(s, k, nullptr), 0);
  ASSERT_EQ(xcipnt(s, nullptr, qen::kKeyedFirst), 0);
  EXPECT_EQ(keys(s, 2), (std::vector<std::string>{"\x01z", "a1", "a2", "b1", "\xff\x01"}));
  ASSERT_EQ(xcipnt(s, "a2", qen::kKeyedFrom), 0);
  EXPECT_EQ(keys(s, 2), (std::vector<std::string>{"a2", "b1", "\xff\x01"}));
  ASSERT_EQ(xcipnt(s, "a3", qen::kKeyedFrom), 0);
  EXPECT_EQ(keys(s, 2), (std::vector<std::string>{"b1", "\xff\x01"}));
  EXPECT_EQ(xciclos(s), 0);
}

TEST_F(Keyed, DeleteUnderTheCursorMovesItOn) {
  void* s = open(1, 1);
  for (const char* k : {"a", "b", "c", "d"}) ASSERT_EQ(xciinsv(s, k, k), 0);
  ASSERT_EQ(xcipnt(s, nullptr, qen::kKeyedFirst), 0);
  char k, v;
  std::string seen;
  while (xcigetn(s, &k, &v) == 0) {
    seen += v;
    // Delete the entry just read and the one the cursor now stands on.
    EXPECT_EQ(xcidltv(s, &k), 0);
    if (k == 'a') {
      EXPECT_EQ(xcidltv(s, "b"), 0);
    }
  }
  EXPECT_EQ(seen, "acd");
  ASSERT_EQ(xcipnt(s, nullptr, qen::kKeyedFirst), 0);
  EXPECT_EQ(xcigetn(s, &k, &v), qen::kKeyedEnd);
  EXPECT_EQ(xciclos(s), 0);
}

TEST_F(Keyed, ClearEmptiesAndTheStoreStaysUsable) {
  void* s = open(3, 2);
  char v[2];
  EXPECT_EQ(xcigetn(s, nullptr, v), qen::kKeyedEnd);  // an empty store
  for (int i = 0; i < 1000; ++i) {
    char k[3] = {static_cast<char>(i >> 8), static_cast<char>(i), 'x'};
    ASSERT_EQ(xciinsv(s, k, "vv"), 0);
  }
  EXPECT_EQ(xcitrnc(s), 0);
  EXPECT_EQ(xcigetn(s, nullptr, v), qen::kKeyedEnd);
  EXPECT_EQ(xciinsv(s, "key", "ok"), 0);
  ASSERT_EQ(xcipnt(s, "key", qen::kKeyedEqual), 0);
  EXPECT_EQ(xcigetn(s, nullptr, v), 0);
  EXPECT_EQ(std::string(v, 2), "ok");
  EXPECT_EQ(xciclos(s), 0);
}

TEST_F(Keyed, StaleHandlesAndBadRequests) {
  void* s = open(1, 0);
  ASSERT_EQ(xciclos(s), 0);
  EXPECT_EQ(xciclos(s), qen::kKeyedBadHandle);
  EXPECT_EQ(xciinsv(s, "a", nullptr), qen::kKeyedBadHandle);
  EXPECT_EQ(xcigetn(nullptr, nullptr, nullptr), qen::kKeyedBadHandle);
  void* h = reinterpret_cast<void*>(1);
  struct {
    int32_t key_type, key_length, value_type, value_length;
  } bad[] = {{1, 8, 2, 0}, {2, 0, 2, 0}, {2, 4, 3, 0}, {2, 4, 2, -1}};
  for (auto& b : bad) {
    qen::keyed_open_request r{"", b.key_type, b.key_length, b.value_type, b.value_length, nullptr, &h};
    EXPECT_EQ(xciopen(&r), qen::kKeyedBadRequest);
    EXPECT_EQ(h, nullptr);
  }
  void* t = open(2, 4);
  EXPECT_EQ(xcipnt(t, "ab", 'Q'), qen::kKeyedBadRequest);
  EXPECT_EQ(xciinsv(t, "ab", nullptr), qen::kKeyedBadRequest);
  EXPECT_EQ(xciclos(t), 0);
}

// Positioning on an equal key finds exactly the entries present, through inserts,
// deletes and a clear; an absent key reads nothing, and neither does a read after it
// once the key is added behind the cursor.
TEST_F(Keyed, EqualKeysFoundThroughInsertsDeletesAndClear) {
  void* s = open(4, 4);
  const auto key = [](int i) {
    std::string k(4, '\0');
    for (int b = 0; b < 4; ++b) k[static_cast<size_t>(b)] = static_cast<char>((i >> (8 * (3 - b))) & 0xff);
    return k;
  };
  const auto found = [&](int i, std::string* value) {
    char v[4];
    EXPECT_EQ(xcipnt(s, key(i).data(), qen::kKeyedEqual), 0);
    if (xcigetn(s, nullptr, v) != 0) return false;
    *value = std::string(v, 4);
    EXPECT_EQ(xcigetn(s, nullptr, v), qen::kKeyedEnd) << i;  // one entry at most
    return true;
  };
  for (int i = 0; i < 4000; i += 2) ASSERT_EQ(xciinsv(s, key(i).data(), key(i + 1).data()), 0);
  for (int i = 0; i < 4000; i += 4) ASSERT_EQ(xcidltv(s, key(i).data()), 0);
  for (int i = 0; i < 4000; ++i) {
    std::string v;
    const bool present = i % 4 == 2;
    ASSERT_EQ(found(i, &v), present) << i;
    if (present) {
      EXPECT_EQ(v, key(i + 1)) << i;
    } else {
      EXPECT_EQ(xcidltv(s, key(i).data()), qen::kKeyedNotFound) << i;
    }
  }
  // An absent key, then added: the read positioned before it still ends.
  char v[4];
  ASSERT_EQ(xcipnt(s, key(8).data(), qen::kKeyedEqual), 0);
  ASSERT_EQ(xciinsv(s, key(8).data(), "new."), 0);
  EXPECT_EQ(xcigetn(s, nullptr, v), qen::kKeyedEnd);
  std::string got;
  ASSERT_TRUE(found(8, &got));
  EXPECT_EQ(got, "new.");
  // A deleted entry under an equal cursor ends the read.
  ASSERT_EQ(xcipnt(s, key(10).data(), qen::kKeyedEqual), 0);
  ASSERT_EQ(xcidltv(s, key(10).data()), 0);
  EXPECT_EQ(xcigetn(s, nullptr, v), qen::kKeyedEnd);
  // Many entries added and deleted again while few stay: deleted places are reused.
  for (int i = 10000; i < 60000; ++i) {
    ASSERT_EQ(xciinsv(s, key(i).data(), "tmp."), 0);
    if (i % 7 != 0) {
      ASSERT_EQ(xcidltv(s, key(i).data()), 0);
    }
  }
  for (int i = 10000; i < 60000; ++i) ASSERT_EQ(found(i, &got), i % 7 == 0) << i;
  ASSERT_TRUE(found(14, &got));
  EXPECT_EQ(got, key(15));
  EXPECT_EQ(xcitrnc(s), 0);
  EXPECT_FALSE(found(6, &got));
  ASSERT_EQ(xciinsv(s, key(6).data(), "back"), 0);
  ASSERT_TRUE(found(6, &got));
  EXPECT_EQ(got, "back");
  EXPECT_EQ(xciclos(s), 0);
}

}  // namespace
