// `avl_charp`: the callbacks through which the host kernel's balanced-tree extension keeps
// keys that are fixed-length byte strings held by pointer (the character keys of DBKEY
// key lists). The tree is a threaded AVL tree: a link without a child holds a thread to
// the in-order neighbour, and each link carries the mark of a taller subtree on its side.
// There are no parent pointers and no recursion: each routine remembers its way down on a
// fixed path array. Keys compare bytewise as unsigned values over the header's key length.
#include "dbmstext/avl_charp.h"

#include <cstring>

namespace {

constexpr uintptr_t kThread = 0x2;
constexpr uintptr_t kTaller = 0x1;
constexpr uintptr_t kMarks = kThread | kTaller;
constexpr int kMaxDepth = 96;  // an AVL tree of 2^32 nodes is less than 48 levels deep
enum : int { kLeft = 0, kRight = 1 };

uintptr_t* link(void* node, int side) { return static_cast<uintptr_t*>(node) + side; }
void* address(uintptr_t word) { return reinterpret_cast<void*>(word & ~kMarks); }
bool thread(uintptr_t word) { return (word & kThread) != 0; }
void* child(void* node, int side) {
  const uintptr_t w = *link(node, side);
  return thread(w) ? nullptr : address(w);
}
void set_child(void* node, int side, void* target) {
  uintptr_t* w = link(node, side);
  *w = reinterpret_cast<uintptr_t>(target) | (*w & kTaller);
}
void set_thread(void* node, int side, void* target) {
  uintptr_t* w = link(node, side);
  *w = reinterpret_cast<uintptr_t>(target) | kThread | (*w & kTaller);
}
// The side's child, else a thread to `owner` (it becomes the neighbour on that side).
void take_or_thread(void* node, int side, void* from, int from_side, void* owner) {
  if (void* c = child(from, from_side)) set_child(node, side, c);
  else set_thread(node, side, owner);
}
// -1 left taller, 0 balanced, +1 right taller.
int balance(void* node) {
  return (*link(node, kRight) & kTaller ? 1 : 0) - (*link(node, kLeft) & kTaller ? 1 : 0);
}
void set_balance(void* node, int b) {
  *link(node, kLeft) = (*link(node, kLeft) & ~kTaller) | (b < 0 ? kTaller : 0);
  *link(node, kRight) = (*link(node, kRight) & ~kTaller) | (b > 0 ? kTaller : 0);
}
int toward(int side) { return side == kLeft ? -1 : 1; }

const uint8_t* key_of(const avl_tree_header* tree, const void* node) {
  const uint8_t* p;
  std::memcpy(&p, static_cast<const char*>(node) + tree->key_offset, sizeof p);
  return p;
}
const uint8_t* probe_key(const void* key_pointer_address) {
  const uint8_t* p;
  std::memcpy(&p, key_pointer_address, sizeof p);
  return p;
}
int compare(const avl_tree_header* tree, const uint8_t* key, const void* node) {
  return std::memcmp(key, key_of(tree, node), static_cast<size_t>(tree->key_length));
}

// Hangs `subtree` where the node at path[k] hung: on path[k-1]'s side, or as the root.
void rehang(avl_tree_header* tree, void** path, const int* sides, int k, void* subtree) {
  if (k == 0) tree->root = subtree;
  else set_child(path[k - 1], sides[k - 1], subtree);
}

// Rotates the child of `p` on `side` up; returns the new subtree root.
void* rotate_single(void* p, int side) {
  void* c = child(p, side);
  take_or_thread(p, side, c, 1 - side, c);
  set_child(c, 1 - side, p);
  return c;
}
// Rotates the inner grandchild of `p` (through its child on `side`) up; returns it.
void* rotate_double(void* p, int side) {
  void* c = child(p, side);
  void* g = child(c, 1 - side);
  take_or_thread(c, 1 - side, g, side, g);
  take_or_thread(p, side, g, 1 - side, g);
  set_child(g, side, c);
  set_child(g, 1 - side, p);
  return g;
}
// Balances after a double rotation through `g` whose taller side was `g_balance`.
void balance_double(void* p, void* c, void* g, int side, int g_balance) {
  set_balance(p, g_balance == toward(side) ? -toward(side) : 0);
  set_balance(c, g_balance == -toward(side) ? toward(side) : 0);
  set_balance(g, 0);
}

void* extreme(void* node, int side) {
  while (void* c = child(node, side)) node = c;
  return node;
}
// The in-order neighbour of a node on `side`.
void* neighbour(void* node, int side) {
  const uintptr_t w = *link(node, side);
  return thread(w) ? address(w) : extreme(address(w), 1 - side);
}

struct locked {
  avl_lock_object* lock;
  locked(avl_tree_header* tree, int32_t mode) : lock(tree->lock) {
    if (lock != nullptr && lock->acquire != nullptr) lock->acquire(lock, mode, 1);
  }
  ~locked() {
    if (lock != nullptr && lock->release != nullptr) lock->release(lock);
  }
  locked(const locked&) = delete;
  locked& operator=(const locked&) = delete;
};

}  // namespace

void* avl_charp_adder(avl_tree_header* tree, void* node) {
  if (tree->root == nullptr) {
    *link(node, kLeft) = kThread;
    *link(node, kRight) = kThread;
    tree->root = node;
    return node;
  }
  const uint8_t* key = key_of(tree, node);
  void* path[kMaxDepth];
  int sides[kMaxDepth];
  int k = 0;
  void* p = tree->root;
  for (;;) {
    const int cmp = compare(tree, key, p);
    if (cmp == 0) return p;
    const int side = cmp < 0 ? kLeft : kRight;
    path[k] = p;
    sides[k] = side;
    if (child(p, side) == nullptr) break;
    p = child(p, side);
    if (++k >= kMaxDepth) return nullptr;  // never for a balanced tree
  }
  const int side = sides[k];
  *link(node, side) = *link(p, side) & ~kTaller;      // the thread P had on that side
  *link(node, 1 - side) = reinterpret_cast<uintptr_t>(p) | kThread;
  set_child(p, side, node);
  for (; k >= 0; --k) {
    p = path[k];
    const int s = sides[k];
    const int b = balance(p);
    if (b == 0) {
      set_balance(p, toward(s));
      continue;
    }
    if (b == -toward(s)) {
      set_balance(p, 0);
      break;
    }
    void* c = child(p, s);
    void* top;
    if (balance(c) == toward(s)) {
      top = rotate_single(p, s);
      set_balance(p, 0);
      set_balance(c, 0);
    } else {
      void* g = child(c, 1 - s);
      const int gb = balance(g);
      top = rotate_double(p, s);
      balance_double(p, c, g, s, gb);
    }
    rehang(tree, path, sides, k, top);
    break;
  }
  return node;
}

void* avl_charp_finder(avl_tree_header* tree, const void* key_pointer_address) {
  const uint8_t* key = probe_key(key_pointer_address);
  void* p = tree->root;
  while (p != nullptr) {
    const int cmp = compare(tree, key, p);
    if (cmp == 0) return p;
    p = child(p, cmp < 0 ? kLeft : kRight);
  }
  return nullptr;
}

void* avl_charp_fuzzier(avl_tree_header* tree, const void* key_pointer_address, void** lower, void** higher) {
  void* below = nullptr;
  void* above = nullptr;
  void* found = nullptr;
  const uint8_t* key = probe_key(key_pointer_address);
  void* p = tree->root;
  while (p != nullptr) {
    const int cmp = compare(tree, key, p);
    if (cmp == 0) {
      found = p;
      below = neighbour(p, kLeft);
      above = neighbour(p, kRight);
      break;
    }
    const int side = cmp < 0 ? kLeft : kRight;
    if (void* c = child(p, side)) {
      p = c;
      continue;
    }
    below = side == kLeft ? address(*link(p, kLeft)) : p;
    above = side == kLeft ? p : address(*link(p, kRight));
    break;
  }
  if (lower != nullptr) *lower = below;
  if (higher != nullptr) *higher = above;
  return found;
}

void* avl_charp_killer(avl_tree_header* tree, const void* key_pointer_address) {
  const uint8_t* key = probe_key(key_pointer_address);
  void* path[kMaxDepth];
  int sides[kMaxDepth];
  int k = 0;
  void* n = tree->root;
  while (n != nullptr) {
    const int cmp = compare(tree, key, n);
    if (cmp == 0) break;
    if (k >= kMaxDepth - 1) return nullptr;
    path[k] = n;
    sides[k] = cmp < 0 ? kLeft : kRight;
    n = child(n, sides[k]);
    ++k;
  }
  if (n == nullptr) return nullptr;
  void* left = child(n, kLeft);
  void* right = child(n, kRight);
  if (left != nullptr && right != nullptr) {
    // The replacement: the predecessor when N is balanced or left-heavy, else the successor.
    const int e = balance(n) <= 0 ? kLeft : kRight;
    const int at = k;
    path[k] = n;
    sides[k] = e;
    ++k;
    void* r = child(n, e);
    while (child(r, 1 - e) != nullptr) {
      if (k >= kMaxDepth - 1) return nullptr;
      path[k] = r;
      sides[k] = 1 - e;
      ++k;
      r = child(r, 1 - e);
    }
    // The node at the other extreme of N's other subtree threads to N: now to R.
    set_thread(extreme(child(n, 1 - e), e), e, r);
    void* q = path[k - 1];
    if (q != n) take_or_thread(q, 1 - e, r, e, r);
    else *link(n, e) = (*link(r, e) & ~kTaller) | (*link(n, e) & kTaller);
    *link(r, kLeft) = *link(n, kLeft);
    *link(r, kRight) = *link(n, kRight);
    path[at] = r;
    rehang(tree, path, sides, at, r);
  } else if (left != nullptr || right != nullptr) {
    const int c_side = left != nullptr ? kLeft : kRight;
    void* c = left != nullptr ? left : right;
    // C's extreme toward N threads to N; it takes N's thread on that side.
    void* edge = extreme(c, 1 - c_side);
    *link(edge, 1 - c_side) = (*link(n, 1 - c_side) & ~kTaller) | (*link(edge, 1 - c_side) & kTaller);
    rehang(tree, path, sides, k, c);
  } else if (k == 0) {
    tree->root = nullptr;
  } else {
    void* parent = path[k - 1];
    const int s = sides[k - 1];
    *link(parent, s) = (*link(n, s) & ~kTaller) | (*link(parent, s) & kTaller);
  }
  // The side recorded on the path got shorter: rebalance upward.
  for (--k; k >= 0; --k) {
    void* p = path[k];
    const int s = sides[k];
    const int b = balance(p);
    if (b == 0) {
      set_balance(p, -toward(s));
      break;
    }
    if (b == toward(s)) {
      set_balance(p, 0);
      continue;
    }
    void* sib = child(p, 1 - s);
    const int sb = balance(sib);
    void* top;
    bool stop = false;
    if (sb != toward(s)) {
      top = rotate_single(p, 1 - s);
      if (sb == 0) {
        set_balance(p, -toward(s));
        set_balance(sib, toward(s));
        stop = true;
      } else {
        set_balance(p, 0);
        set_balance(sib, 0);
      }
    } else {
      void* g = child(sib, s);
      const int gb = balance(g);
      top = rotate_double(p, 1 - s);
      balance_double(p, sib, g, 1 - s, gb);
    }
    rehang(tree, path, sides, k, top);
    if (stop) break;
  }
  *link(n, kLeft) = 0;
  *link(n, kRight) = 0;
  return n;
}

void* avl_charp_safe_adder(avl_tree_header* tree, void* node) {
  locked guard(tree, 1);
  return avl_charp_adder(tree, node);
}
void* avl_charp_safe_finder(avl_tree_header* tree, const void* key_pointer_address) {
  locked guard(tree, 0);
  return avl_charp_finder(tree, key_pointer_address);
}
void* avl_charp_safe_fuzzier(avl_tree_header* tree, const void* key_pointer_address, void** lower, void** higher) {
  locked guard(tree, 0);
  return avl_charp_fuzzier(tree, key_pointer_address, lower, higher);
}
void* avl_charp_safe_killer(avl_tree_header* tree, const void* key_pointer_address) {
  locked guard(tree, 1);
  return avl_charp_killer(tree, key_pointer_address);
}

const avl_callbacks avl_charp = {
    avl_charp_adder,      avl_charp_finder,      avl_charp_fuzzier,      avl_charp_killer,
    avl_charp_safe_adder, avl_charp_safe_finder, avl_charp_safe_fuzzier, avl_charp_safe_killer,
};
