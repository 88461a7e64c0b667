// The character-key tree callbacks: tables of insert, find, neighbour and delete cases,
// each followed by a check of the whole tree (order, AVL balance and its marks, threads
// to the in-order neighbours), a long mixed run against a reference set, and the lock
// the safe routines take.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "dbmstext/avl_charp.h"

namespace {

// Nodes hold eight bytes but only the first four are compared.
constexpr int kKeyLength = 4;

// The two link words carry flags in their low bits: 1 marks the taller side, 2 marks a thread to a
// neighbour instead of a child. The address is what remains after masking both off.
struct key_node {
  uintptr_t left = 0, right = 0;
  const uint8_t* key = nullptr;
  char bytes[8] = {};
};

class Tree {
 public:
  // The header tells the callbacks where in a node the key pointer lies and how many bytes to
  // compare. It starts with no root and no lock.
  Tree() { header = {nullptr, static_cast<int32_t>(offsetof(key_node, key)), kKeyLength, nullptr}; }
  key_node* make(const std::string& k) { return fill(nodes, k); }
  key_node* add(const std::string& k) { return static_cast<key_node*>(avl_charp.adder(&header, make(k))); }
  // The callbacks take the address of a key pointer, not the key itself, so a probe node is built
  // to hold one. Probes live in their own store and are never linked into the tree.
  key_node* find(const std::string& k) { return static_cast<key_node*>(avl_charp.finder(&header, &probe(k)->key)); }
  key_node* kill(const std::string& k) { return static_cast<key_node*>(avl_charp.killer(&header, &probe(k)->key)); }
  key_node* fuzzy(const std::string& k, key_node** lower, key_node** higher) {
    return static_cast<key_node*>(avl_charp.fuzzier(&header, &probe(k)->key, reinterpret_cast<void**>(lower), reinterpret_cast<void**>(higher)));
  }
  key_node* probe(const std::string& k) { return fill(probes, k); }
  // A new node of `store` holding the key blank-padded.
  static key_node* fill(std::deque<key_node>& store, const std::string& k) {
    // Growing a deque at its end leaves existing elements where they are, so links and key
    // pointers to older nodes stay valid. A vector could move them.
    store.emplace_back();
    key_node* n = &store.back();
    std::memset(n->bytes, ' ', sizeof n->bytes);
    std::memcpy(n->bytes, k.data(), k.size() < 8 ? k.size() : 8);
    // The key points into the node's own bytes, so a copied node would still refer to the
    // original's key.
    n->key = reinterpret_cast<const uint8_t*>(n->bytes);
    return n;
  }
  static std::string key(const key_node* n) { return n ? std::string(n->bytes, kKeyLength) : "(none)"; }

  // Walks the whole tree and checks every invariant; returns the keys in order.
  std::vector<std::string> check() {
    std::vector<key_node*> order;
    int height = walk(static_cast<key_node*>(header.root), order);
    (void)height;
    std::vector<std::string> keys;
    for (size_t i = 0; i < order.size(); ++i) {
      key_node* n = order[i];
      keys.push_back(key(n));
      if (i > 0) {
        // Strictly less, so a duplicate key fails here as well as a wrong order.
        EXPECT_LT(std::memcmp(order[i - 1]->key, n->key, kKeyLength), 0);
      }
      // A left thread must lead to the node just before in key order, and for the first node it
      // must be null. The right side mirrors this with the node after.
      if (n->left & 2) {
        EXPECT_EQ(reinterpret_cast<key_node*>(n->left & ~uintptr_t{3}), i > 0 ? order[i - 1] : nullptr) << key(n);
      }
      if (n->right & 2) {
        EXPECT_EQ(reinterpret_cast<key_node*>(n->right & ~uintptr_t{3}), i + 1 < order.size() ? order[i + 1] : nullptr) << key(n);
      }
    }
    return keys;
  }

  avl_tree_header header{};
  std::deque<key_node> nodes, probes;

 private:
  // Returns the height of the subtree and appends its nodes in key order. A thread counts as no
  // child; following it as one would lead back up the tree and the walk would not end.
  int walk(key_node* n, std::vector<key_node*>& order) {
    if (n == nullptr) return 0;
    EXPECT_FALSE((n->left & 1) && (n->right & 1)) << key(n);
    key_node* l = (n->left & 2) ? nullptr : reinterpret_cast<key_node*>(n->left & ~uintptr_t{3});
    key_node* r = (n->right & 2) ? nullptr : reinterpret_cast<key_node*>(n->right & ~uintptr_t{3});
    const int hl = walk(l, order);
    order.push_back(n);
    const int hr = walk(r, order);
    // The marks give -1, 0 or 1, and the real height difference must equal that. With a right
    // height of 2 and a left height of 1, only the right mark may be set. As no other values are
    // possible, this also proves the AVL height limit.
    const int want = (n->right & 1 ? 1 : 0) - (n->left & 1 ? 1 : 0);
    EXPECT_EQ(hr - hl, want) << "balance marks of " << key(n);
    return 1 + (hl > hr ? hl : hr);
  }
};

std::vector<std::string> sorted(std::set<std::string> s) { return {s.begin(), s.end()}; }

// Each case: keys inserted in order, then keys removed, and the keys left.
struct shape_case {
  const char* name;
  std::vector<std::string> insert;
  std::vector<std::string> remove;
};
// The insertion order forces the shape: after c, b, a the root c would have a left height of 2 and
// a right height of 0, so the third insert must rotate. The whole tree is checked after each
// single step, not just at the end.
const shape_case kShapes[] = {
    {"single left rotation", {"c", "b", "a"}, {}},
    {"single right rotation", {"a", "b", "c"}, {}},
    {"double rotation left-right", {"c", "a", "b"}, {}},
    {"double rotation right-left", {"a", "c", "b"}, {}},
    {"remove the only node", {"m"}, {"m"}},
    {"remove a leaf", {"b", "a", "c"}, {"a"}},
    {"remove a node with one child", {"b", "a", "c", "d"}, {"c"}},
    {"remove the root with two children", {"d", "b", "f", "a", "c", "e", "g"}, {"d"}},
    {"remove the successor's parent", {"d", "b", "h", "a", "f", "j", "e", "g"}, {"d", "h"}},
    {"removal rotates", {"d", "b", "f", "a", "c", "e", "g", "h"}, {"a", "c", "b"}},
    {"removal double-rotates", {"e", "b", "h", "a", "d", "g", "i", "c", "f"}, {"i", "g", "h"}},
    {"remove everything", {"a", "b", "c", "d", "e"}, {"c", "a", "e", "b", "d"}},
    {"remove what is not there", {"a", "b"}, {"z", "0"}},
};

TEST(AvlCharp, InsertAndDeleteKeepTheTreeSound) {
  for (const shape_case& c : kShapes) {
    SCOPED_TRACE(c.name);
    Tree t;
    std::set<std::string> want;
    for (const std::string& k : c.insert) {
      key_node* n = t.add(k);
      EXPECT_EQ(Tree::key(n).substr(0, k.size()), k);
      want.insert(Tree::key(n));
      EXPECT_EQ(t.check(), sorted(want));
    }
    for (const std::string& k : c.remove) {
      key_node* gone = t.kill(k);
      // Padded to the form Tree::key returns, so "a" becomes "a" and three blanks and matches the
      // entry in the reference set.
      const std::string padded = (k + "    ").substr(0, kKeyLength);
      if (want.erase(padded) == 1) {
        ASSERT_NE(gone, nullptr);
        // A removed node must come back with both link words cleared, flags included.
        EXPECT_EQ(gone->left, 0u);
        EXPECT_EQ(gone->right, 0u);
      } else {
        EXPECT_EQ(gone, nullptr);
      }
      EXPECT_EQ(t.check(), sorted(want));
      EXPECT_EQ(t.find(k), nullptr);
    }
    if (want.empty()) {
      EXPECT_EQ(t.header.root, nullptr);
    }
  }
}

TEST(AvlCharp, AddingAKeyThatIsThereReturnsTheNodeHeld) {
  Tree t;
  key_node* first = t.add("O'Br");
  t.add("x\\' ");
  const std::vector<std::string> before = t.check();
  // A second node with the same key: the adder must hand back the node already in the tree and
  // leave this one unlinked, which the unchanged key list confirms.
  key_node* second = t.make("O'Br");
  EXPECT_EQ(avl_charp.adder(&t.header, second), first);
  EXPECT_EQ(t.check(), before);
  // Keys that differ only after the key length are the same key.
  EXPECT_EQ(t.find("O'Brien"), first);
}

TEST(AvlCharp, NeighboursOfPresentAndMissingKeys) {
  Tree t;
  for (const char* k : {"b", "d", "f", "h"}) t.add(k);
  // The neighbours are strict: probing for d finds d and still gives b and f, while the missing c
  // gives b and d. Past either end the neighbour on that side is null.
  const struct {
    const char* probe;
    const char* found;
    const char* lower;
    const char* higher;
  } cases[] = {
      {"a", "(none)", "(none)", "b   "}, {"b", "b   ", "(none)", "d   "}, {"c", "(none)", "b   ", "d   "},
      {"d", "d   ", "b   ", "f   "},    {"g", "(none)", "f   ", "h   "}, {"h", "h   ", "f   ", "(none)"},
      {"z", "(none)", "h   ", "(none)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.probe);
    key_node* lower = nullptr;
    key_node* higher = nullptr;
    EXPECT_EQ(Tree::key(t.fuzzy(c.probe, &lower, &higher)), c.found);
    EXPECT_EQ(Tree::key(lower), c.lower);
    EXPECT_EQ(Tree::key(higher), c.higher);
  }
  Tree empty;
  // Both start out non-null, so the null checks below prove that the call writes them even for an
  // empty tree.
  key_node* lower = empty.make("q");
  key_node* higher = empty.make("q");
  EXPECT_EQ(empty.fuzzy("q", &lower, &higher), nullptr);
  EXPECT_EQ(lower, nullptr);
  EXPECT_EQ(higher, nullptr);
}

// Bytes compare as unsigned values: a byte of 200 sorts after every ASCII byte.
TEST(AvlCharp, BytesCompareUnsigned) {
  Tree t;
  t.add("\xc8zzz");
  t.add("zzzz");
  t.add("AAAA");
  EXPECT_EQ(t.check(), (std::vector<std::string>{"AAAA", "zzzz", "\xc8zzz"}));
}

TEST(AvlCharp, LongMixedRunMatchesAReferenceSet) {
  Tree t;
  std::set<std::string> want;
  // A fixed seed makes each run repeat the same sequence; the unsigned arithmetic wraps by
  // definition.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int i = 0; i < 3000; ++i) {
    char k[5];
    // The low bits of such a generator repeat after short periods, so they are shifted out. Four
    // digits fill the key exactly, and with only 700 possible keys both repeated adds and removals
    // of missing keys occur often.
    std::snprintf(k, sizeof k, "%04u", (next() >> 8) % 700);
    if (next() % 3 == 0) {
      key_node* gone = t.kill(k);
      EXPECT_EQ(gone != nullptr, want.erase(k) == 1) << k;
    } else {
      t.add(k);
      want.insert(k);
    }
    // Walking the whole tree at each step would be slow, so it is checked at steps 0, 97, 194 and
    // so on, and once more after the loop.
    if (i % 97 == 0) {
      ASSERT_EQ(t.check(), sorted(want));
    }
  }
  EXPECT_EQ(t.check(), sorted(want));
}

// The lock object must stay the first member, because acquire and release cast its address back to
// the whole struct.
struct counting_lock {
  avl_lock_object object{};
  std::vector<std::string> calls;
  int held = 0;
};
int32_t acquire(avl_lock_object* lock, int32_t mode, int32_t wait) {
  auto* l = reinterpret_cast<counting_lock*>(lock);
  l->calls.push_back("acquire " + std::to_string(mode) + " " + std::to_string(wait));
  ++l->held;
  return 0;
}
int32_t release(avl_lock_object* lock) {
  auto* l = reinterpret_cast<counting_lock*>(lock);
  l->calls.push_back("release");
  --l->held;
  return 0;
}

// Adding and killing take the lock in mode 1, finding and fuzzy finding in mode 0, and each call
// waits with 1. A search that finds nothing must release too, and the fuzzy call accepts null for
// both neighbours.
TEST(AvlCharp, SafeRoutinesHoldTheLockForEachCall) {
  Tree t;
  counting_lock lock;
  lock.object.acquire = &acquire;
  lock.object.release = &release;
  t.header.lock = &lock.object;
  key_node* a = t.make("a");
  EXPECT_EQ(avl_charp.safe_adder(&t.header, a), a);
  EXPECT_EQ(avl_charp.safe_finder(&t.header, &t.probe("a")->key), a);
  EXPECT_EQ(avl_charp.safe_finder(&t.header, &t.probe("b")->key), nullptr);
  EXPECT_EQ(avl_charp.safe_fuzzier(&t.header, &t.probe("a")->key, nullptr, nullptr), a);
  EXPECT_EQ(avl_charp.safe_killer(&t.header, &t.probe("a")->key), a);
  EXPECT_EQ(lock.calls, (std::vector<std::string>{"acquire 1 1", "release", "acquire 0 1", "release", "acquire 0 1",
                                                  "release", "acquire 0 1", "release", "acquire 1 1", "release"}));
  EXPECT_EQ(lock.held, 0);
  EXPECT_EQ(t.header.root, nullptr);
}

}  // namespace
