// The hash join's key hash: packed keys that differ only in a few bits (even whole
// numbers, multiples of 1024, dates a week apart, numbered texts) spread evenly over the
// partitions, the table's start slots and its probe steps, and the hash keeps apart
// exactly the keys the word fold keeps apart.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "operators/sqxjhsh_key.h"

namespace {

// The key buffer of one numeric key of width 8 (zero packs as zero bytes).
std::vector<unsigned char> number_key(double d) {
  std::vector<unsigned char> key(8, 0);
  if (d != 0) std::memcpy(key.data(), &d, 8);
  return key;
}

std::vector<unsigned char> text_key(const std::string& s) {
  std::vector<unsigned char> key((s.size() + 3) / 4 * 4, 0);
  std::memcpy(key.data(), s.data(), s.size());
  return key;
}

uint32_t hash_of(const std::vector<unsigned char>& key) {
  return xform_key(key.data(), static_cast<int32_t>(key.size()));
}

TEST(HashKey, RegularKeysSpreadEvenlyOverPartitionsAndSlots) {
  struct {
    const char* label;
    std::function<std::vector<unsigned char>(int)> key;
  } cases[] = {
      {"even whole numbers", [](int i) { return number_key(2.0 * i); }},
      {"multiples of 1024", [](int i) { return number_key(1024.0 * i); }},
      {"days a week apart", [](int i) { return number_key(21915.0 + 7.0 * i); }},
      {"halves", [](int i) { return number_key(0.5 * i); }},
      {"numbered texts", [](int i) { return text_key("cust" + std::to_string(100000 + i)); }},
  };
  const int n = 24000;
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint32_t> hashes;
    for (int i = 0; i < n; ++i) hashes.push_back(hash_of(c.key(i)));
    // Partitions: every partition within a fifth of its share.
    for (uint32_t parts : {12u, 13u, 16u, 32u}) {
      std::vector<int> count(parts, 0);
      for (uint32_t h : hashes) ++count[h % parts];
      const double share = static_cast<double>(n) / parts;
      for (uint32_t p = 0; p < parts; ++p) {
        EXPECT_GT(count[p], 0.8 * share) << parts << " partitions, partition " << p;
        EXPECT_LT(count[p], 1.2 * share) << parts << " partitions, partition " << p;
      }
    }
    // Start slots and steps of a table of a prime number of slots, as many keys as
    // slots: random placement fills about 63% of the slots.
    const uint32_t slots = 4093;
    std::set<uint32_t> starts, steps;
    for (int i = 0; i < static_cast<int>(slots); ++i) {
      starts.insert(hashes[i] % slots);
      steps.insert((hashes[i] / slots) % slots);
    }
    EXPECT_GT(starts.size(), 0.58 * slots);
    EXPECT_GT(steps.size(), 0.58 * slots);
  }
}

TEST(HashKey, EqualFoldsAndOnlyThoseHashAlike) {
  // Keys of two words whose XOR is equal hash alike; different folds never collide.
  const unsigned char a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  unsigned char b[8];
  for (int i = 0; i < 4; ++i) {
    b[i] = a[i + 4];
    b[i + 4] = a[i];
  }
  EXPECT_EQ(xform_key(a, 8), xform_key(b, 8));
  std::set<uint32_t> seen;
  for (uint32_t w = 0; w < 200000; ++w) {
    unsigned char k[4];
    std::memcpy(k, &w, 4);
    seen.insert(xform_key(k, 4));
  }
  EXPECT_EQ(seen.size(), 200000u);
  EXPECT_EQ(xform_key(nullptr, 0), 0u);  // no key bytes
}

}  // namespace
