// The host kernel's balanced-tree extension "rqeavl" (written by the host, read by the
// modules that keep trees through it): its tree header, the callback table a caller hands
// it for keys the extension does not know itself, the parameters of a new tree and the
// tree object. The extension owns the header; the callbacks (for instance the utility
// module's `avl_charp`) work on it.
#pragma once
#include <cstdint>

// The lock a tree may carry: entry 3 acquires (mode 1 exclusive, 0 shared; wait), entry 4
// releases.
struct avl_lock_object {
  void* entry0;
  void* entry1;
  void* entry2;
  int32_t (*acquire)(avl_lock_object* lock, int32_t mode, int32_t wait);
  int32_t (*release)(avl_lock_object* lock);
};

// A node starts with its left and right link words; the word at `key_offset` points at
// the node's key. A link word holds the child's address, or with bit 1 set a thread to
// the in-order neighbour on that side (0: none); bit 0 marks that side's subtree as the
// taller one.
struct avl_tree_header {
  void* root;
  int32_t key_offset;
  int32_t key_length;
  avl_lock_object* lock;
};

// The eight callbacks, in the order the extension calls them.
using avl_add_fn = void* (*)(avl_tree_header* tree, void* node);
using avl_find_fn = void* (*)(avl_tree_header* tree, const void* key_pointer_address);
using avl_fuzzy_fn = void* (*)(avl_tree_header* tree, const void* key_pointer_address, void** lower, void** higher);
using avl_kill_fn = void* (*)(avl_tree_header* tree, const void* key_pointer_address);
struct avl_callbacks {
  avl_add_fn adder;
  avl_find_fn finder;
  avl_fuzzy_fn fuzzier;
  avl_kill_fn killer;
  avl_add_fn safe_adder;
  avl_find_fn safe_finder;
  avl_fuzzy_fn safe_fuzzier;
  avl_kill_fn safe_killer;
};

// The key kinds of a tree: 0 compares keys through the caller's callback table; 6 keeps
// whole numbers itself (the key word of a node is a signed 64-bit value, compared as
// such); 7 keeps doubles itself (the key word of a node is the double), in the host's
// numeric order: -0 and 0 are one key, missing values sort below every number.
enum : int32_t { kAvlKeysByCallbacks = 0, kAvlKeysInteger = 6, kAvlKeysDouble = 7 };

// What a new tree is made with.
struct avl_tree_params {
  int32_t key_length;              // kind 0: key bytes compared; kinds 6 and 7: 1 (one word)
  int32_t key_offset;              // byte offset of the key word in a node (after the links)
  int32_t key_kind;                // kAvlKeysByCallbacks, kAvlKeysInteger or kAvlKeysDouble
  int32_t locked;                  // 1: the tree carries a lock object (readers share it)
  const avl_callbacks* callbacks;  // kind 0 only
};

// A tree of the extension. Nodes are the caller's (two link words and the key word); the
// tree only links them. Every method takes the tree's lock when it has one: add and empty
// exclusively, first, next and find shared.
struct avl_tree {
  avl_tree_header header;  // first: the callbacks take the tree as their header
  // Links the node in and returns it, or returns the node already holding an equal key
  // (the tree and the new node are then unchanged).
  void* (*add)(avl_tree* tree, void* node);
  void* (*first)(avl_tree* tree);             // the smallest node, null for an empty tree
  void* (*next)(avl_tree* tree, void* node);  // the node after `node` in key order, or null
  void (*empty)(avl_tree* tree);              // forgets every node (they stay the caller's)
  void (*destroy)(avl_tree* tree);            // frees the tree object
  // `add` and a search on a tree whose root the caller keeps in `*root` (one tree object
  // may serve many roots, say the buckets of a hash table). The key of `find` is the
  // address of the key word (kinds 6 and 7) or of the key pointer (kind 0, as the
  // callbacks' finder takes it); null when no node holds it.
  void* (*insert)(avl_tree* tree, void** root, void* node);
  void* (*find)(avl_tree* tree, void* const* root, const void* key);
};

// The extension's record, returned by the kernel's extension loader for "rqeavl".
// Slot 9 makes a tree: (extension, &parameters, 0, instance name) -> the tree, or null
// when the parameters are not a kind it keeps or memory is short.
struct avl_extension {
  char name[8];  // "rqeavl"
  void* reserved[8];
  avl_tree* (*make_tree)(avl_extension* self, const avl_tree_params* params, void* reserved_zero,
                         const char* instance_name);
};
