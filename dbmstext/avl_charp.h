// The character-key callbacks of the host kernel's balanced-tree extension: keys are
// fixed-length byte strings held by pointer (records/avl_tree.h has the tree header).
#pragma once
#include "records/avl_tree.h"

void* avl_charp_adder(avl_tree_header* tree, void* node);
void* avl_charp_finder(avl_tree_header* tree, const void* key_pointer_address);
void* avl_charp_fuzzier(avl_tree_header* tree, const void* key_pointer_address, void** lower, void** higher);
void* avl_charp_killer(avl_tree_header* tree, const void* key_pointer_address);
void* avl_charp_safe_adder(avl_tree_header* tree, void* node);
void* avl_charp_safe_finder(avl_tree_header* tree, const void* key_pointer_address);
void* avl_charp_safe_fuzzier(avl_tree_header* tree, const void* key_pointer_address, void** lower, void** higher);
void* avl_charp_safe_killer(avl_tree_header* tree, const void* key_pointer_address);

extern const avl_callbacks avl_charp;
