// The tree header of the host kernel's balanced-tree extension and the callback table a
// caller hands it for keys the extension does not know itself. The extension owns the
// header; the callbacks (for instance the utility module's `avl_charp`) work on it.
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
