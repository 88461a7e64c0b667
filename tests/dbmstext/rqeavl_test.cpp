// The kernel's balanced-tree extension as the DBKEY key lists and the symbol cache use
// it: trees of double and whole-number keys kept by the extension and of character keys
// kept through `avl_charp`, one tree object over roots of the caller's, a table of
// insertion cases each followed by a check of the whole tree (order, balance marks,
// threads) and of the in-order walk, a long run against the host's numeric order, the
// lock modes each method takes, the empty tree and the parameters it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "dbmstext/avl_charp.h"
#include "host/abi/m000_kernel.h"
#include "host/kernel/kernel.h"
#include "records/avl_tree.h"
#include "records/global.h"

namespace {

// Drives the tree through its method table with nodes the tests own and judges it by the link
// words it leaves in them. make builds a tree for one key kind; add_all feeds it a case and calls
// check after each add, which compares the links read by walk with the tree's own first and next.
// In a link word bit 0 marks the deeper side, and bit 1 means there is no child and the rest is a
// thread to the in-order neighbour. Linked nodes must keep their address, so the longer cases hold
// them in deques.
struct key_node {
  uintptr_t left = 0, right = 0;
  // The three views share one word, so a single kKeyOffset serves all key kinds, and writing key
  // replaces a value set before it.
  union {
    const uint8_t* key;
    double value;
    int64_t whole;
  };
  char bytes[4] = {};
  key_node() : key(nullptr) {}
};
// The tree reaches a key by this offset, which has to lie past both link words; with 8-byte
// pointers it is 16.
constexpr int32_t kKeyOffset = static_cast<int32_t>(offsetof(key_node, key));
constexpr int32_t kCharLength = 4;

// Copies the pattern without converting it, since a cast would give the number of that size and
// not the NaN wanted below.
double bits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}
uint64_t bits_of(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
// Both patterns have all exponent bits set and a fraction other than zero, so they are NaNs and
// compare unequal even to themselves. As raw integers kUnder is the larger, yet the cases expect
// it before kDot.
const double kDot = bits(0xFFFFFE0000000000ull);    // the ordinary missing value
const double kUnder = bits(0xFFFFFF0000000000ull);  // another missing value

// Starts the host on each call, so that a test can run alone or in any order. The length 6 counts
// the UTF-16 units of the name without its terminator.
avl_extension* extension() {
  qen::host::start();
  auto* e = static_cast<avl_extension*>(qen::host::global()->kernel->load_extension(u"rqeavl", 6, 0));
  EXPECT_NE(e, nullptr);
  return e;
}

// Character keys get a length of 4 bytes and the avl_charp callbacks. The numeric kinds pass a
// length of 1 and no callbacks, as make_tree refuses a length of 8 for them.
avl_tree* make(int32_t kind, int32_t locked = 1) {
  const bool callbacks = kind == kAvlKeysByCallbacks;
  const avl_tree_params p{callbacks ? kCharLength : 1, kKeyOffset, kind, locked, callbacks ? &avl_charp : nullptr};
  avl_extension* e = extension();
  return e->make_tree(e, &p, nullptr, "treekeeper");
}

// Checks balance marks and threads of every node; returns the nodes in order.
int walk(key_node* n, std::vector<key_node*>& order) {
  if (n == nullptr) return 0;
  EXPECT_FALSE((n->left & 1) && (n->right & 1));
  // Bit 1 makes the word a thread, which counts as no child here; following it would lead back to
  // a neighbour already in the walk. Otherwise both low bits are masked off to get the address.
  key_node* l = (n->left & 2) ? nullptr : reinterpret_cast<key_node*>(n->left & ~uintptr_t{3});
  key_node* r = (n->right & 2) ? nullptr : reinterpret_cast<key_node*>(n->right & ~uintptr_t{3});
  const int hl = walk(l, order);
  order.push_back(n);
  const int hr = walk(r, order);
  // hr - hl must be 1 with only the right mark set, -1 with only the left and 0 with neither. As
  // the marks can give no other value, this also proves that the two sides differ in height by at
  // most one.
  EXPECT_EQ(hr - hl, (n->right & 1 ? 1 : 0) - (n->left & 1 ? 1 : 0)) << "balance marks";
  return 1 + std::max(hl, hr);
}
std::vector<key_node*> check_root(void* root) {
  std::vector<key_node*> order;
  walk(static_cast<key_node*>(root), order);
  // The position in the order tells where a thread must lead: from node i to node i - 1 on the
  // left and i + 1 on the right, with null at either end. A null root gives an empty order and
  // nothing to check.
  for (size_t i = 0; i < order.size(); ++i) {
    key_node* n = order[i];
    if (n->left & 2) {
      EXPECT_EQ(reinterpret_cast<key_node*>(n->left & ~uintptr_t{3}), i > 0 ? order[i - 1] : nullptr);
    }
    if (n->right & 2) {
      EXPECT_EQ(reinterpret_cast<key_node*>(n->right & ~uintptr_t{3}), i + 1 < order.size() ? order[i + 1] : nullptr);
    }
  }
  return order;
}
std::vector<key_node*> check(avl_tree* t) {
  std::vector<key_node*> order = check_root(t->header.root);
  // The extension's own walk gives the same nodes.
  std::vector<key_node*> walked;
  // next takes the node just visited and answers null after the last. Node addresses are compared,
  // not keys, so a skipped or repeated node shows.
  for (void* n = t->first(t); n != nullptr; n = t->next(t, n)) walked.push_back(static_cast<key_node*>(n));
  EXPECT_EQ(walked, order);
  return order;
}

// Each case: keys added in turn (a number, or a character key), the keys in order
// afterwards and the positions of the adds that found their key already there.
struct number_case {
  const char* name;
  std::vector<double> add;
  std::vector<double> in_order;
  // Counted from 0: in the adds 4, 4, 2, 4, 2 those at 1, 3 and 4 repeat a key.
  std::vector<int> duplicates;
};
// The expected order also shows which of two equal keys stays: 0.0 and then -0.0 leaves the bits
// of 0.0. In the zig-zag case 10, 2, 6 must end with 6 above the other two, since a chain of three
// is out of balance.
const number_case kNumberCases[] = {
    {"ascending adds rotate", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}, {}},
    {"descending adds rotate", {7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7}, {}},
    {"zig-zag adds double-rotate", {10, 2, 6, 4, 5, 3}, {2, 3, 4, 5, 6, 10}, {}},
    {"negatives order below zero", {3, -1, 0, -2.5, -1e300, 1e-300}, {-1e300, -2.5, -1, 0, 1e-300, 3}, {}},
    {"negative zero is zero", {0.0, -0.0, 1}, {0.0, 1}, {1}},
    {"missing values order below every number", {-5, kDot, 2, kUnder, kDot}, {kUnder, kDot, -5, 2}, {4}},
    {"duplicates give the node that holds the key", {4, 4, 2, 4, 2}, {2, 4}, {1, 3, 4}},
    {"one key", {8}, {8}, {}},
};

// Adds one node per key (`fill` sets its key word), checking the whole tree after each
// add; returns the adds that found their key there, with the node the tree answered.
template <class Key, class Fill>
std::vector<std::pair<int, key_node*>> add_all(avl_tree* t, std::deque<key_node>& nodes, const std::vector<Key>& keys,
                                              Fill fill) {
  std::vector<std::pair<int, key_node*>> repeats;
  for (size_t i = 0; i < keys.size(); ++i) {
    // A deque does not move its elements when it grows at the end, so the addresses linked in the
    // tree stay good. A node that is turned away remains in the deque too, which keeps nodes[i]
    // matched to keys[i].
    key_node* n = &nodes.emplace_back();
    fill(n, keys[i]);
    auto* got = static_cast<key_node*>(t->add(t, n));
    if (got != n) {
      repeats.emplace_back(static_cast<int>(i), got);
      // A new node starts with both words 0, while a linked one has a child address or a thread
      // bit in each, so 0 shows that add wrote no link.
      EXPECT_EQ(n->left | n->right, 0u) << "a node not added stays untouched";
    }
    // Checking after each add ties a wrong rotation to the key that caused it.
    check(t);
  }
  return repeats;
}

TEST(KernelTreeExtension, DoubleKeysKeepTheHostsNumericOrder) {
  for (const number_case& c : kNumberCases) {
    SCOPED_TRACE(c.name);
    avl_tree* t = make(kAvlKeysDouble);
    ASSERT_NE(t, nullptr);
    std::deque<key_node> nodes;
    std::vector<int> duplicates;
    for (auto [i, got] : add_all(t, nodes, c.add, [](key_node* n, double v) { n->value = v; })) {
      duplicates.push_back(i);
      // The first comparison accepts -0.0 answered by the node of 0.0; the second is for missing
      // values, as a NaN fails == with itself.
      EXPECT_TRUE(got->value == c.add[i] || bits_of(got->value) == bits_of(c.add[i]));
    }
    EXPECT_EQ(duplicates, c.duplicates);
    // The bits are compared because a vector of doubles with a NaN in it never equals another, and
    // because == would not tell -0.0 from 0.0.
    std::vector<uint64_t> got, want;
    for (key_node* n : check(t)) got.push_back(bits_of(n->value));
    for (double v : c.in_order) want.push_back(bits_of(v));
    EXPECT_EQ(got, want);
    t->destroy(t);
  }
}

struct whole_case {
  const char* name;
  std::vector<int64_t> add;
  std::vector<int64_t> in_order;
  std::vector<int> duplicates;
};
// Comparing 5 with INT64_MIN by subtraction would overflow and give the wrong sign. In the last
// case 1 and 2^40 + 1 have the same low 32 bits, so a comparison of those alone would take the
// third add for a duplicate.
const whole_case kWholeCases[] = {
    {"signed order across zero and the extremes",
     {5, -1, 0, INT64_MIN, INT64_MAX, -1},
     {INT64_MIN, -1, 0, 5, INT64_MAX},
     {5}},
    {"ascending adds rotate", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}, {}},
    {"keys apart only in the high word", {int64_t{1} << 40, 1, (int64_t{1} << 40) + 1, int64_t{1} << 40},
     {1, int64_t{1} << 40, (int64_t{1} << 40) + 1}, {3}},
};

TEST(KernelTreeExtension, WholeNumberKeysOrderAsSignedWords) {
  for (const whole_case& c : kWholeCases) {
    SCOPED_TRACE(c.name);
    avl_tree* t = make(kAvlKeysInteger);
    ASSERT_NE(t, nullptr);
    std::deque<key_node> nodes;
    std::vector<int> duplicates;
    for (auto [i, got] : add_all(t, nodes, c.add, [](key_node* n, int64_t v) { n->whole = v; })) {
      duplicates.push_back(i);
      EXPECT_EQ(got->whole, c.add[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(duplicates, c.duplicates);
    std::vector<int64_t> got;
    for (key_node* n : check(t)) got.push_back(n->whole);
    EXPECT_EQ(got, c.in_order);
    for (int64_t v : c.in_order) {
      // find takes the address of a root and the address of a key, not a node.
      auto* found = static_cast<key_node*>(t->find(t, &t->header.root, &v));
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->whole, v);
    }
    const int64_t absent = 123456789;
    EXPECT_EQ(t->find(t, &t->header.root, &absent), nullptr);
    t->destroy(t);
  }
}

// One tree object keeps nodes under roots of the caller's: each root is a tree of its
// own, the tree's own root stays empty, and a search finds a key only under its root.
TEST(KernelTreeExtension, InsertAndFindWorkOnTheCallersRoots) {
  avl_tree* t = make(kAvlKeysInteger);
  ASSERT_NE(t, nullptr);
  // A null pointer is all a caller needs to start a tree, as insert writes the root through the
  // address it is given.
  void* roots[4] = {};
  std::deque<key_node> nodes;
  // v & 3 lies in 0 to 3 for negative v as well: -37 & 3 is 3. The 80 keys from -40 to 197 run
  // through the remainders 0, 3, 2, 1 in turn, so each root gets 20.
  for (int64_t v = -40; v < 200; v += 3) {
    key_node* n = &nodes.emplace_back();
    n->whole = v;
    EXPECT_EQ(t->insert(t, &roots[v & 3], n), n);
    key_node* again = &nodes.emplace_back();
    again->whole = v;
    EXPECT_EQ(t->insert(t, &roots[v & 3], again), n) << "the node held for the key";
  }
  EXPECT_EQ(t->header.root, nullptr);
  size_t held = 0;
  for (void* r : roots) {
    std::vector<key_node*> order = check_root(r);
    held += order.size();
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1]->whole, order[i]->whole);
  }
  // Two nodes were made for each key and one of them was linked: 160 nodes, 80 held.
  EXPECT_EQ(held, nodes.size() / 2);
  for (int64_t v = -40; v < 200; ++v) {
    // The keys start at -40 in steps of 3, so -37 was added and -38 was not.
    const bool added = (v + 40) % 3 == 0;
    EXPECT_EQ(t->find(t, &roots[v & 3], &v) != nullptr, added) << v;
    // One root further on even an added key must be missed: 197 is held under roots[1] and sought
    // here under roots[2].
    EXPECT_EQ(t->find(t, &roots[(v + 1) & 3], &v), nullptr) << v;
  }
  // Without a root address both methods answer null, even though this key is held under roots[0].
  EXPECT_EQ(t->insert(t, nullptr, &nodes.front()), nullptr);
  EXPECT_EQ(t->find(t, nullptr, &nodes.front().whole), nullptr);
  t->destroy(t);

  // Character keys: the callbacks work under the caller's root too; the key of a search
  // is the address of a key pointer.
  avl_tree* c = make(kAvlKeysByCallbacks);
  ASSERT_NE(c, nullptr);
  void* root = nullptr;
  const char* keys[] = {"mno ", "abc ", "xyz ", "abc "};
  std::deque<key_node> cnodes;
  // Each key is exactly 4 bytes with its blank. The second "abc " finds the first, so three of the
  // four nodes are linked.
  for (const char* k : keys) {
    key_node* n = &cnodes.emplace_back();
    n->key = reinterpret_cast<const uint8_t*>(k);
    c->insert(c, &root, n);
  }
  EXPECT_EQ(check_root(root).size(), 3u);
  EXPECT_EQ(c->header.root, nullptr);
  const uint8_t* probe = reinterpret_cast<const uint8_t*>("xyz ");
  auto* found = static_cast<key_node*>(c->find(c, &root, &probe));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, &cnodes[2]);
  probe = reinterpret_cast<const uint8_t*>("abd ");
  EXPECT_EQ(c->find(c, &root, &probe), nullptr);
  c->destroy(c);
}

struct char_case {
  const char* name;
  std::vector<std::string> add;
  std::vector<std::string> in_order;
  std::vector<int> duplicates;
};
// Bytes compare unsigned: B is 0x42, a is 0x61 and 0xE9 comes last, where a signed comparison
// would put it first. The padding blank is 0x20, which places a before ab.
const char_case kCharCases[] = {
    {"bytewise order", {"b", "a", "B", "ab", "\xE9"}, {"B   ", "a   ", "ab  ", "b   ", "\xE9   "}, {}},
    {"duplicates", {"x", "y", "x", "y", "x"}, {"x   ", "y   "}, {2, 3, 4}},
    {"bytes after the key length compare equal", {"abcdZ", "abcdY"}, {"abcd"}, {1}},
};

TEST(KernelTreeExtension, CharacterKeysGoThroughTheCallerCallbacks) {
  for (const char_case& c : kCharCases) {
    SCOPED_TRACE(c.name);
    avl_tree* t = make(kAvlKeysByCallbacks);
    ASSERT_NE(t, nullptr);
    std::deque<key_node> nodes;
    std::deque<std::string> keys;
    std::vector<int> duplicates;
    auto fill = [&keys](key_node* n, const std::string& key) {
      // The node keeps just a pointer, so the padded string must stay in place while the tree uses
      // it. Short strings usually hold their bytes inside the object, which a growing vector would
      // move.
      std::string& k = keys.emplace_back(key);
      // Short keys are filled with blanks, as the comparison covers 4 bytes; longer ones keep
      // their tail to show that it is ignored.
      k.resize(std::max<size_t>(k.size(), kCharLength), ' ');
      n->key = reinterpret_cast<const uint8_t*>(k.data());
    };
    for (auto [i, got] : add_all(t, nodes, c.add, fill)) {
      duplicates.push_back(i);
      EXPECT_EQ(std::memcmp(got->key, nodes[static_cast<size_t>(i)].key, kCharLength), 0);
    }
    EXPECT_EQ(duplicates, c.duplicates);
    std::vector<std::string> got;
    for (key_node* n : check(t)) got.emplace_back(reinterpret_cast<const char*>(n->key), kCharLength);
    EXPECT_EQ(got, c.in_order);
    t->destroy(t);
  }
}

TEST(KernelTreeExtension, ManyDoublesWalkInTheOrderOfTheirOrderKeys) {
  avl_tree* t = make(kAvlKeysDouble);
  ASSERT_NE(t, nullptr);
  std::deque<key_node> nodes;
  uint64_t x = 88172645463325252ull;
  size_t distinct = 0;
  std::vector<double> seen;
  for (int i = 0; i < 3000; ++i) {
    // A xorshift generator from a fixed start adds the same keys on each run. The start must not
    // be 0, which the shifts would leave at 0.
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // x % 2001 - 1000 runs from -1000 to 1000, so v lies between -125 and 125 in steps of 0.125,
    // which are exact in binary. At most 2001 values for 3000 adds make repeats certain.
    const double v = static_cast<double>(static_cast<int64_t>(x % 2001) - 1000) / 8;
    key_node* n = &nodes.emplace_back();
    n->value = v;
    if (t->add(t, n) == n) ++distinct;
    // This list counts the distinct values without the tree, to hold against the answers of add.
    if (std::find(seen.begin(), seen.end(), v) == seen.end()) seen.push_back(v);
  }
  EXPECT_EQ(distinct, seen.size());
  const std::vector<key_node*> order = check(t);
  ASSERT_EQ(order.size(), distinct);
  for (size_t i = 1; i < order.size(); ++i) {
    uint8_t a[8], b[8];
    // The 8 bytes wzcsdbl gives for neighbours must rise strictly under memcmp, so two nodes with
    // one key would fail as well.
    wzcsdbl(order[i - 1]->value, a);
    wzcsdbl(order[i]->value, b);
    EXPECT_LT(std::memcmp(a, b, 8), 0);
  }
  t->destroy(t);
}

// A lock that records each call: "A1.1" acquire mode 1 with wait 1, "R" release.
struct recording_lock {
  // Must stay the first member: the callbacks receive the address of base and cast it back to the
  // whole recording_lock.
  avl_lock_object base;
  std::string calls;
};
int32_t record_acquire(avl_lock_object* l, int32_t mode, int32_t wait) {
  reinterpret_cast<recording_lock*>(l)->calls += "A" + std::to_string(mode) + "." + std::to_string(wait) + " ";
  return 0;
}
int32_t record_release(avl_lock_object* l) {
  reinterpret_cast<recording_lock*>(l)->calls += "R ";
  return 0;
}

TEST(KernelTreeExtension, MethodsTakeTheLockInTheirModes) {
  for (int32_t kind : {kAvlKeysDouble, kAvlKeysByCallbacks}) {
    SCOPED_TRACE(kind);
    avl_tree* t = make(kind);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->header.lock, nullptr);
    recording_lock rec{{nullptr, nullptr, nullptr, &record_acquire, &record_release}, {}};
    // The header's pointer is the test's one hold on the tree's own lock, so it is saved before
    // the swap and put back before destroy.
    avl_lock_object* own = t->header.lock;
    t->header.lock = &rec.base;
    std::string key = "abcd";
    key_node a, b;
    a.value = 1;
    b.value = 2;
    // key shares its word with value, so these lines replace the numbers 1 and 2. abcd orders
    // before abce as 1 does before 2, and the same steps fit both kinds.
    if (kind == kAvlKeysByCallbacks) {
      a.key = reinterpret_cast<const uint8_t*>(key.data());
      b.key = reinterpret_cast<const uint8_t*>("abce");
    }
    struct step {
      const char* name;
      void* (*run)(avl_tree* t, key_node* a, key_node* b);
      bool gives_b;  // the step answers b (else a; empty answers nothing)
      const char* calls;
    };
    // The steps build on each other: next needs both nodes in the tree, and empty comes last.
    // Calls that change the tree take mode 1 and those that read it mode 0, with one acquire and
    // one release each.
    const step steps[] = {
        {"add", [](avl_tree* t, key_node* a, key_node*) { return t->add(t, a); }, false, "A1.1 R "},
        {"add a second", [](avl_tree* t, key_node*, key_node* b) { return t->add(t, b); }, true, "A1.1 R "},
        {"first", [](avl_tree* t, key_node*, key_node*) { return t->first(t); }, false, "A0.1 R "},
        {"next", [](avl_tree* t, key_node* a, key_node*) { return t->next(t, a); }, true, "A0.1 R "},
        {"empty",
         [](avl_tree* t, key_node* a, key_node*) -> void* {
           t->empty(t);
           return a;
         },
         false, "A1.1 R "},
    };
    for (const step& s : steps) {
      SCOPED_TRACE(s.name);
      rec.calls.clear();
      EXPECT_EQ(s.run(t, &a, &b), s.gives_b ? &b : &a);
      EXPECT_EQ(rec.calls, s.calls);
    }
    EXPECT_EQ(t->header.root, nullptr);
    EXPECT_EQ(t->first(t), nullptr);
    // The extension's own lock is usable in both modes after all this.
    t->header.lock = own;
    // The nodes belong to the test and outlast empty, so a can be linked again.
    EXPECT_EQ(t->add(t, &a), &a);
    EXPECT_EQ(t->first(t), &a);
    t->destroy(t);
  }
}

TEST(KernelTreeExtension, EmptyTreesAndTreesWithoutALock) {
  avl_tree* t = make(kAvlKeysDouble, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->header.lock, nullptr);
  // With no lock in the header the methods must not call through it; these calls would crash if
  // they did.
  EXPECT_EQ(t->first(t), nullptr);
  t->empty(t);
  key_node n;
  n.value = -3;
  EXPECT_EQ(t->add(t, &n), &n);
  // A lone node has no neighbours, so each word is the thread bit 2 with a null address.
  EXPECT_EQ(n.left, 2u);
  EXPECT_EQ(n.right, 2u);
  EXPECT_EQ(t->next(t, &n), nullptr);
  t->empty(t);
  EXPECT_EQ(t->first(t), nullptr);
  t->destroy(t);
}

TEST(KernelTreeExtension, LoaderAndConstructorRefuseWhatTheyDoNotKeep) {
  qen::host::start();
  // The length decides how much of the name counts: 5 cuts it to rqeav, which does not match. The
  // second name has the right length but another last letter.
  EXPECT_EQ(qen::host::global()->kernel->load_extension(u"rqeavl", 5, 0), nullptr);
  EXPECT_EQ(qen::host::global()->kernel->load_extension(u"rqeavx", 6, 0), nullptr);
  avl_extension* e = extension();
  struct bad_case {
    const char* name;
    avl_tree_params params;
  };
  // Each case breaks one rule. In the last, offset 4 falls inside the left link word, which fills
  // bytes 0 to 7 when pointers have 8 bytes, so a key there would overwrite the links.
  const bad_case cases[] = {
      {"double keys longer than one", {8, kKeyOffset, kAvlKeysDouble, 1, nullptr}},
      {"whole-number keys longer than one", {8, kKeyOffset, kAvlKeysInteger, 1, nullptr}},
      {"callbacks missing", {4, kKeyOffset, kAvlKeysByCallbacks, 1, nullptr}},
      {"no key bytes", {0, kKeyOffset, kAvlKeysByCallbacks, 1, &avl_charp}},
      {"an unknown kind", {1, kKeyOffset, 3, 1, nullptr}},
      {"the key word over the links", {1, 4, kAvlKeysDouble, 1, nullptr}},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(e->make_tree(e, &c.params, nullptr, "treekeeper"), nullptr);
  }
  EXPECT_EQ(e->make_tree(e, nullptr, nullptr, "treekeeper"), nullptr);
}

}  // namespace
