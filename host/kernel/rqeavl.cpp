// The kernel's balanced-tree extension "rqeavl": makes trees of the caller's nodes and
// keeps them in key order. A node is two link words and a key word; a link holds the
// child's address, or with bit 1 set a thread to the in-order neighbour on that side (0:
// none), and bit 0 marks that side's subtree as the taller one. Keys of kind 0 are kept
// through the caller's callback table (its safe routines, which take the tree's lock);
// keys of kind 6 are signed 64-bit whole numbers and keys of kind 7 doubles, which the
// extension compares itself (doubles in the host's numeric order, the order of
// `wzcsdbl`). A tree object may keep its nodes under roots of the caller's (insert and
// find with a root word). Walking in order follows the threads, so no stack is needed.
#include <cstring>
#include <mutex>
#include <new>
#include <shared_mutex>

#include "host/kernel/rqeavl.h"

namespace qen::host {
namespace {

constexpr uintptr_t kThread = 0x2;
constexpr uintptr_t kTaller = 0x1;
constexpr uintptr_t kMarks = kThread | kTaller;
constexpr int kMaxDepth = 96;  // an AVL tree of 2^32 nodes is less than 48 levels deep
enum : int { kLeft = 0, kRight = 1 };

// The tree's lock: shared for readers, exclusive for writers; release knows which.
struct tree_lock {
  avl_lock_object base;
  std::shared_mutex mutex;
  bool exclusive = false;
};

int32_t lock_acquire(avl_lock_object* object, int32_t mode, int32_t wait) {
  auto* l = reinterpret_cast<tree_lock*>(object);
  if (mode == 1) {
    if (wait != 0) l->mutex.lock();
    else if (!l->mutex.try_lock()) return 1;
    l->exclusive = true;
    return 0;
  }
  if (wait != 0) l->mutex.lock_shared();
  else if (!l->mutex.try_lock_shared()) return 1;
  return 0;
}

int32_t lock_release(avl_lock_object* object) {
  auto* l = reinterpret_cast<tree_lock*>(object);
  if (l->exclusive) {
    l->exclusive = false;
    l->mutex.unlock();
  } else {
    l->mutex.unlock_shared();
  }
  return 0;
}

struct held {
  avl_lock_object* lock;
  held(avl_tree* tree, int32_t mode) : lock(tree->header.lock) {
    if (lock != nullptr) lock->acquire(lock, mode, 1);
  }
  ~held() {
    if (lock != nullptr) lock->release(lock);
  }
  held(const held&) = delete;
  held& operator=(const held&) = delete;
};

struct tree_object {
  avl_tree tree;  // first: the caller sees only this
  avl_tree_params params;
  tree_lock lock;
};

tree_object* object_of(avl_tree* t) { return reinterpret_cast<tree_object*>(t); }

uintptr_t* link(void* node, int side) { return static_cast<uintptr_t*>(node) + side; }
void* address(uintptr_t word) { return reinterpret_cast<void*>(word & ~kMarks); }
void* child(void* node, int side) {
  const uintptr_t w = *link(node, side);
  return (w & kThread) != 0 ? nullptr : address(w);
}
void set_child(void* node, int side, void* target) {
  uintptr_t* w = link(node, side);
  *w = reinterpret_cast<uintptr_t>(target) | (*w & kTaller);
}
void take_or_thread(void* node, int side, void* from, int from_side, void* owner) {
  uintptr_t* w = link(node, side);
  if (void* c = child(from, from_side)) *w = reinterpret_cast<uintptr_t>(c) | (*w & kTaller);
  else *w = reinterpret_cast<uintptr_t>(owner) | kThread | (*w & kTaller);
}
int balance(void* node) {
  return ((*link(node, kRight) & kTaller) != 0 ? 1 : 0) - ((*link(node, kLeft) & kTaller) != 0 ? 1 : 0);
}
void set_balance(void* node, int b) {
  *link(node, kLeft) = (*link(node, kLeft) & ~kTaller) | (b < 0 ? kTaller : 0);
  *link(node, kRight) = (*link(node, kRight) & ~kTaller) | (b > 0 ? kTaller : 0);
}
int toward(int side) { return side == kLeft ? -1 : 1; }

// A key word's place in the tree's order as an unsigned word. A double as `wzcsdbl` lays
// it out in bytes: numbers in value order, -0 with 0, missing values below numbers.
uint64_t double_order(const void* key) {
  double v;
  std::memcpy(&v, key, sizeof v);
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  if (v == 0.0) bits = 0;
  return (bits & 0x8000000000000000ull) != 0 ? ~bits : bits | 0x8000000000000000ull;
}
// A signed whole number: flipping the sign bit keeps the order in unsigned words.
uint64_t integer_order(const void* key) {
  uint64_t bits;
  std::memcpy(&bits, key, sizeof bits);
  return bits ^ 0x8000000000000000ull;
}
using order_fn = uint64_t (*)(const void* key);
uint64_t order_word(const void* node, int32_t offset, order_fn order) {
  return order(static_cast<const char*>(node) + offset);
}

// Inserts a node holding a key word the extension compares: the threaded AVL insertion
// with the path kept on a fixed array and at most one (double) rotation.
void* add_ordered(void** root, void* node, int32_t offset, order_fn order) {
  if (*root == nullptr) {
    *link(node, kLeft) = kThread;
    *link(node, kRight) = kThread;
    *root = node;
    return node;
  }
  const uint64_t key = order_word(node, offset, order);
  void* path[kMaxDepth];
  int sides[kMaxDepth];
  int k = 0;
  void* p = *root;
  for (;;) {
    const uint64_t here = order_word(p, offset, order);
    if (key == here) return p;
    const int side = key < here ? kLeft : kRight;
    path[k] = p;
    sides[k] = side;
    if (child(p, side) == nullptr) break;
    p = child(p, side);
    if (++k >= kMaxDepth) return nullptr;  // never for a balanced tree
  }
  const int side = sides[k];
  *link(node, side) = *link(p, side) & ~kTaller;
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
      take_or_thread(p, s, c, 1 - s, c);
      set_child(c, 1 - s, p);
      set_balance(p, 0);
      set_balance(c, 0);
      top = c;
    } else {
      void* g = child(c, 1 - s);
      const int gb = balance(g);
      take_or_thread(c, 1 - s, g, s, g);
      take_or_thread(p, s, g, 1 - s, g);
      set_child(g, s, c);
      set_child(g, 1 - s, p);
      set_balance(p, gb == toward(s) ? -toward(s) : 0);
      set_balance(c, gb == -toward(s) ? toward(s) : 0);
      set_balance(g, 0);
      top = g;
    }
    if (k == 0) *root = top;
    else set_child(path[k - 1], sides[k - 1], top);
    break;
  }
  return node;
}

void* leftmost(void* node) {
  while (void* c = child(node, kLeft)) node = c;
  return node;
}

void* find_ordered(void* root, const void* key_word, int32_t offset, order_fn order) {
  const uint64_t key = order(key_word);
  for (void* p = root; p != nullptr;) {
    const uint64_t here = order_word(p, offset, order);
    if (key == here) return p;
    p = child(p, key < here ? kLeft : kRight);
  }
  return nullptr;
}

order_fn order_of(const tree_object* o) {
  return o->params.key_kind == kAvlKeysInteger ? &integer_order : &double_order;
}

void* tree_insert(avl_tree* t, void** root, void* node) {
  tree_object* o = object_of(t);
  if (root == nullptr || node == nullptr) return nullptr;
  if (o->params.key_kind == kAvlKeysByCallbacks) {
    // The callbacks work on a header: one over the caller's root (the lock is the tree's).
    avl_tree_header h = t->header;
    h.root = *root;
    void* held_node = o->params.callbacks->safe_adder(&h, node);  // takes the lock itself
    *root = h.root;
    return held_node;
  }
  held h(t, 1);
  return add_ordered(root, node, o->params.key_offset, order_of(o));
}

void* tree_find(avl_tree* t, void* const* root, const void* key) {
  tree_object* o = object_of(t);
  if (root == nullptr || key == nullptr) return nullptr;
  if (o->params.key_kind == kAvlKeysByCallbacks) {
    if (o->params.callbacks->safe_finder == nullptr) return nullptr;
    avl_tree_header h = t->header;
    h.root = *root;
    return o->params.callbacks->safe_finder(&h, key);
  }
  held h(t, 0);
  return find_ordered(*root, key, o->params.key_offset, order_of(o));
}

void* tree_add(avl_tree* t, void* node) { return tree_insert(t, &t->header.root, node); }

void* tree_first(avl_tree* t) {
  held h(t, 0);
  return t->header.root == nullptr ? nullptr : leftmost(t->header.root);
}

void* tree_next(avl_tree* t, void* node) {
  held h(t, 0);
  const uintptr_t w = *link(node, kRight);
  return (w & kThread) != 0 ? address(w) : leftmost(address(w));
}

void tree_empty(avl_tree* t) {
  held h(t, 1);
  t->header.root = nullptr;
}

void tree_destroy(avl_tree* t) { delete object_of(t); }

bool acceptable(const avl_tree_params& p) {
  if (p.key_offset < static_cast<int32_t>(2 * sizeof(uintptr_t)) || p.key_offset % alignof(uintptr_t) != 0)
    return false;
  if (p.key_kind == kAvlKeysDouble || p.key_kind == kAvlKeysInteger) return p.key_length == 1;
  return p.key_kind == kAvlKeysByCallbacks && p.key_length > 0 && p.callbacks != nullptr &&
         p.callbacks->safe_adder != nullptr;
}

avl_tree* make_tree(avl_extension*, const avl_tree_params* params, void*, const char*) {
  if (params == nullptr || !acceptable(*params)) return nullptr;
  auto* o = new (std::nothrow) tree_object{};
  if (o == nullptr) return nullptr;
  o->params = *params;
  o->lock.base.acquire = &lock_acquire;
  o->lock.base.release = &lock_release;
  o->tree.header = {nullptr, params->key_offset, params->key_length, params->locked != 0 ? &o->lock.base : nullptr};
  o->tree.add = &tree_add;
  o->tree.first = &tree_first;
  o->tree.next = &tree_next;
  o->tree.empty = &tree_empty;
  o->tree.destroy = &tree_destroy;
  o->tree.insert = &tree_insert;
  o->tree.find = &tree_find;
  return &o->tree;
}

avl_extension g_rqeavl = {{'r', 'q', 'e', 'a', 'v', 'l', 0, 0}, {}, &make_tree};

}  // namespace

avl_extension* rqeavl_extension() { return &g_rqeavl; }

}  // namespace qen::host
